#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// Thin, thread-safe wrappers over the C library's address conversion, services database and host
// resolver. Addresses are IPv4 in network byte order, ports in network byte order.

// inet_addr: the all-ones value for text that is no dotted address.
uint32_t ParseDottedAddress(const char* text);

// Protocol names match without regard to case ("TCP" finds the "tcp" entries). By port the answer
// comes from the services file read once into a table (ServicesFile::System), as getservbyport
// would give it; by name from the C library.
bool LookupServiceByPort(uint16_t netPort, const std::string& protocol, std::string& name);
bool LookupServiceByName(const std::string& name, const std::string& protocol, uint16_t& netPort);

// The official name of the address's reverse entry.
bool LookupHostByAddress(uint32_t addr, std::string& name);
// The first IPv4 address of a host name.
bool LookupHostByName(const std::string& name, uint32_t& addr);
bool GetLocalHostName(std::string& name);

} // namespace corvale
