// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// The value texts of the system view's rows.

// Upper-case hexadecimal byte pairs joined by "-"; empty for length 0, "N/A" for a length above 7.
std::string HardwareAddressText(const uint8_t* bytes, uint32_t length);
// Seconds since 1970 as UTC, "Thu Jan 01 00:00:00 1970"; empty when it cannot be converted.
std::string UtcTimeText(int64_t seconds);
std::string YesNoText(bool on);
// The number's true unsigned value.
std::string NumberValueText(uint64_t value);
// "Error: " and the code.
std::string ErrorCodeText(int code);
// The text of an address list entry, "N/A" when it is empty.
const std::string& OrNotAvailable(const std::string& text);

// Names of the records' numbers.
const std::string& NodeTypeName(uint32_t type);
// Interfaces show "N/A" for a type without a name, adapters "Unknown value".
const std::string& InterfaceTypeName(uint32_t type);
const std::string& AdapterTypeName(uint32_t type);
const std::string& OperStatusName(uint32_t status);
const std::string& RouteTypeName(uint32_t type);
const std::string& RouteProtocolName(uint32_t protocol);
const std::string& ArpTypeName(uint32_t type);
// A metric of all ones means none: "Unused".
std::string MetricText(uint32_t metric);

} // namespace corvale
