// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The message log texts of the three manager dialogs. A "%s" or "%x" stands where the filled text
// goes (FillText).

namespace corvale::manage_text {

// Route manager.
inline constexpr const char* kBadDestination = "Bad destination IP address";
inline constexpr const char* kBadMask = "Bad network mask address";
inline constexpr const char* kBadGateway = "Bad gateway address";
inline constexpr const char* kInvalidMask = "Invalid network mask:";
inline constexpr const char* kNoBestInterface = "Can't detect interface:";
inline constexpr const char* kNoAddressTable =
    "Can't get interface-to-IP address mapping table. Failed with error:";
inline constexpr const char* kNoInterface = "Can't find interface %s.";
inline constexpr const char* kNotSameSubnet = "Gateway %s and Interface %s are not in the same subnet.";
inline constexpr const char* kRouteAdded = "Add a route entry:";
inline constexpr const char* kNoRoutes = "No entries in route table.";
inline constexpr const char* kRouteReadFailed = "Failed with error:";
inline constexpr const char* kRouteDeleteFailed = "Couldn't delete:";
inline constexpr const char* kRouteDeleted = "The route (interface index: 0x%x) is successfully deleted.";
inline constexpr const char* kRouteNotFound = "The route specified was not found";

// ARP cache manager.
inline constexpr const char* kBadIpAddress = "Bad IP address";
inline constexpr const char* kNoMacAddress = "Bad MAC address";
inline constexpr const char* kBadMacAddress = "Bad MAC address: %s";
inline constexpr const char* kArpAddFailed = "Adding an ARP entry is failed with error:";
inline constexpr const char* kArpAdded = "Add an ARP entry:";
inline constexpr const char* kArpDeleteFailed = "Deleting an ARP entry is failed with error:";
inline constexpr const char* kArpDeleted = "Delete an ARP entry:";
inline constexpr const char* kDetectFailed = "Detecting MAC address is failed with error:";
inline constexpr const char* kDetected = "Detect MAC address:";

// IP configuration manager.
inline constexpr const char* kAdaptersFailed = "Reading adapters information are failed with error:";
inline constexpr const char* kInterfacesFailed =
    "Getting a list of the network interface adapters is failed with error:";
inline constexpr const char* kAllAdapters = "All adapters";
inline constexpr const char* kRenewFailedStart = "Renew IP address of ";
inline constexpr const char* kReleaseFailedStart = "Release IP address of ";
inline constexpr const char* kLeaseFailedEnd = " is failed with error:";

} // namespace corvale::manage_text

namespace corvale {

// The format with each "%s" replaced by the next of values, in order. The values are put in as they
// are (a typed field may hold a "%" of its own).
std::string FillText(const char* format, const std::vector<std::string>& values);
// The format with its "%x" replaced by the number in lower-case hexadecimal.
std::string FillHex(const char* format, uint32_t number);

} // namespace corvale
