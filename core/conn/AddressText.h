// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "core/conn/IpAddress.h"

#include <cstdint>
#include <string>

namespace corvale {

// The socket library needs no start-up here; kept so start-up reads as the design says.
bool StartSockets();

// inet_addr: the all-ones value for text that is no dotted address.
uint32_t InetAddr(const std::string& text);
std::string AddressText(uint32_t addr);
// Dotted decimal for IPv4, the compressed text for IPv6.
std::string AddressText(const IpAddress& addr);
// An IPv6 address when the text has a colon and reads as one; otherwise the IPv4 InetAddr of it,
// all-ones for a malformed text as for any other.
IpAddress AddressFromText(const std::string& text);
// Service name for the host-order port and protocol ("tcp", "TCP", "udp", ...), or its number.
std::string PortName(uint16_t hostPort, const std::string& protocol);
std::string PortText(uint16_t hostPort, const std::string& protocol, bool convert);
std::string StateName(uint32_t state);
uint32_t StateNumber(const std::string& text);
std::string HostName(bool resolveLocal, uint32_t addr);
// Either family: IPv6 treats :: and ::1 as IPv4 treats 0.0.0.0 and 127.0.0.1, and falls back to
// the compressed text when no reverse entry names the address.
std::string HostName(bool resolveLocal, const IpAddress& addr);
bool ResolveAddress(const std::string& text, uint32_t& addr);
// An IPv6 text, then an IPv4 one as inet_addr reads it, then a host name: its first address of
// either family in the resolver's order. False, addr untouched, when the name does not resolve.
bool ResolveAddress(const std::string& text, IpAddress& addr);
// Port in network order in the low 16 bits.
uint32_t PortFromText(const std::string& text);
// The host name of an IPv4 or IPv6 address text (AddressFromText, without a "%interface" after
// it), then the text in brackets.
std::string PropertyAddressText(const std::string& addressText, bool resolveLocal);
// The reverse look-up of either family: the official name of the address's entry; false when none
// names it. It may wait seconds for the resolver.
bool LookupHostName(const IpAddress& addr, std::string& name);
// PropertyAddressText in two steps, for a caller that runs the reverse look-up elsewhere: the text
// now (final when the address needs no look-up, else the numeric form that a failed look-up leaves),
// and the address to look up.
struct PropertyAddressStart
{
    std::string text;
    bool lookUp = false;
    IpAddress address;
};
PropertyAddressStart StartPropertyAddress(const std::string& addressText, bool resolveLocal);
// The text once the look-up has answered name; an empty name (none found) gives the numeric form.
std::string NamedPropertyAddress(const std::string& addressText, const IpAddress& address,
                                 const std::string& name);
std::string PropertyPortText(const std::string& portText, const std::string& protocol);

class InterfaceNameCache;
class PortNameCache;

// The text of one column of a connection row. With a cache, service names come from it. The IPv6
// addresses of a key bound to an interface read "fe80::1%eth0", the name from zones when given.
std::string ConnColumnText(const ConnKey& key, int column, bool convertPorts, PortNameCache* names = nullptr,
                           InterfaceNameCache* zones = nullptr);

// "TCP" or "UDP", and the "N/A" of rows without a remote end, from the catalogs.
const std::string& ProtocolText(bool udp);
// "TCPv6" or "UDPv6" for IPv6 rows, else as above.
const std::string& ProtocolText(bool udp, bool v6);
const std::string& NotApplicableText();
// UDP rows and TCP LISTEN rows have no remote end: their remote columns show "N/A".
inline bool HasNoRemote(const ConnKey& key)
{
    return key.udp || key.state == 2;
}

// Host-order port of a key's port field.
inline uint16_t HostPort(uint32_t netPort)
{
    const uint16_t p = uint16_t(netPort);
    return uint16_t((p >> 8) | (p << 8));
}
inline uint32_t NetPort(uint16_t hostPort)
{
    return HostPort(hostPort);
}

} // namespace corvale
