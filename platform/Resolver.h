// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvale {

// Thin, thread-safe wrappers over the C library's address conversion, services database and host
// resolver. Addresses are IPv4 in network byte order or 16 IPv6 bytes, ports in network byte order.

// inet_addr: the all-ones value for text that is no dotted address.
uint32_t ParseDottedAddress(const char* text);
// inet_aton: false for text that is no dotted address, which inet_addr cannot tell from
// "255.255.255.255". It stops at the first blank, as inet_addr does.
bool ParseDottedAddress(const char* text, uint32_t& addr);

// Protocol names match without regard to case ("TCP" finds the "tcp" entries). By port the answer
// comes from the services file read once into a table (ServicesFile::System), as getservbyport
// would give it; by name from the C library.
bool LookupServiceByPort(uint16_t netPort, const std::string& protocol, std::string& name);
bool LookupServiceByName(const std::string& name, const std::string& protocol, uint16_t& netPort);

// An address of either family, as the resolver answers it: IPv4 in the first four bytes (network
// order) and zeros after them.
struct HostAddress
{
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};
};

// The official name of the address's reverse entry.
bool LookupHostByAddress(uint32_t addr, std::string& name);
// The same for an IPv6 address; false, as for IPv4, when no entry names it.
bool LookupHostByAddress(const std::array<uint8_t, 16>& addr, std::string& name);
// The first IPv4 address of a host name.
bool LookupHostByName(const std::string& name, uint32_t& addr);
// The first address of either family, in the resolver's order of preference.
bool LookupHostByName(const std::string& name, HostAddress& addr);
bool GetLocalHostName(std::string& name);

} // namespace corvale
