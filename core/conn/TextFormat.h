// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

// Allocation-free number texts for the hot paths (reports of 100,000 rows).
inline constexpr size_t kDottedTextSize = 16; // "255.255.255.255" and its terminator
inline constexpr size_t kDecimalTextSize = 11;

// The dotted form of a network-order IPv4 address (inet_ntoa's); answers its length.
size_t DottedText(uint32_t addr, char* text);
// An unsigned decimal number ("%u"); answers its length.
size_t DecimalText(uint32_t value, char* text);

} // namespace corvale
