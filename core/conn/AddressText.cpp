// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AddressText.h"

#include "core/conn/InterfaceNameCache.h"
#include "core/conn/PortNameCache.h"
#include "core/conn/TextFormat.h"
#include "core/shared/TextCatalogs.h"
#include "platform/Resolver.h"

#include <cstdlib>
#include <cstring>

namespace corvale {
namespace {

// Turns connection data into the text shown to the user, and such text back into addresses, ports
// and states. Lookups try what can be answered locally first, such as numeric forms and fixed
// names, and ask the resolver only after that. Property texts come in two steps, so that a caller
// can show something before a slow name lookup is done. Ports are in host order where a parameter
// says hostPort and in network order in connection keys and lookups.
constexpr uint32_t kAddrNone = 0xFFFFFFFFu;
constexpr uint32_t kLastState = 12;

// The connections catalog's state names run in state order from CLOSED.
ConnText StateText(uint32_t state)
{
    // State 1 maps to StateClosed itself. The caller must keep state within 1 to kLastState, as 0
    // or a larger value would index some other text.
    return ConnText(size_t(ConnText::StateClosed) + state - 1);
}

std::string Decimal(uint32_t value)
{
    char text[kDecimalTextSize];
    return std::string(text, DecimalText(value, text));
}

bool IsLoopback(uint32_t addr)
{
    const unsigned char loopback[4] = {127, 0, 0, 1};
    uint32_t value = 0;
    std::memcpy(&value, loopback, sizeof value);
    return addr == value;
}

constexpr Ip6Bytes kUnspecified6{};
constexpr Ip6Bytes kLoopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

std::string LocalHostNameOrEmpty()
{
    std::string name;
    GetLocalHostName(name);
    return name;
}

// HostName of the unspecified and loopback addresses, which asks no resolver; false for any other.
bool FixedHostName(bool resolveLocal, const IpAddress& addr, std::string& name)
{
    const bool unspecified = addr.IsV6() ? addr.bytes == kUnspecified6 : addr.V4Value() == 0;
    const bool loopback = addr.IsV6() ? addr.bytes == kLoopback6 : IsLoopback(addr.V4Value());
    if (!unspecified && !loopback)
        return false;
    // With resolveLocal both kinds of address get this machine's name; without it the unspecified
    // address stays numeric and loopback becomes "localhost".
    if (resolveLocal)
        name = LocalHostNameOrEmpty();
    else
        name = unspecified ? AddressText(addr) : std::string("localhost");
    return true;
}

std::string Bracketed(const std::string& name, const std::string& addressText)
{
    return name + " [" + addressText + "]";
}

} // namespace

// Sockets need no process-wide start on Linux, so this succeeds without doing anything.
bool StartSockets()
{
    return true;
}

const std::string& ProtocolText(bool udp)
{
    return CommonTexts()[udp ? CommonText::Udp : CommonText::Tcp];
}

const std::string& ProtocolText(bool udp, bool v6)
{
    if (!v6)
        return ProtocolText(udp);
    // Built on the first IPv6 call and kept, since the function returns a reference. Both keep the
    // catalog's wording from that moment.
    static const std::string tcp6 = ProtocolText(false) + "v6";
    static const std::string udp6 = ProtocolText(true) + "v6";
    return udp ? udp6 : tcp6;
}

const std::string& NotApplicableText()
{
    return ConnTexts()[ConnText::NotApplicable];
}

uint32_t InetAddr(const std::string& text)
{
    return ParseDottedAddress(text.c_str());
}

std::string AddressText(uint32_t addr)
{
    char text[kDottedTextSize];
    return std::string(text, DottedText(addr, text));
}

std::string AddressText(const IpAddress& addr)
{
    return addr.IsV6() ? Ip6Text(addr.bytes) : AddressText(addr.V4Value());
}

// Has no way to report failure: text that is not valid IPv6 goes through InetAddr, and whatever
// that gives becomes an IPv4 address. ResolveAddress is the one to use where failure matters.
IpAddress AddressFromText(const std::string& text)
{
    Ip6Bytes bytes;
    if (text.find(':') != std::string::npos && ParseIp6(text, bytes))
        return IpAddress::V6(bytes);
    return IpAddress::V4(InetAddr(text));
}

// Falls back to the decimal number when the port has no service name for this protocol.
std::string PortName(uint16_t hostPort, const std::string& protocol)
{
    std::string name;
    if (LookupServiceByPort(NetPort(hostPort), protocol, name))
        return name;
    return Decimal(hostPort);
}

std::string PortText(uint16_t hostPort, const std::string& protocol, bool convert)
{
    return convert ? PortName(hostPort, protocol) : Decimal(hostPort);
}

std::string StateName(uint32_t state)
{
    // State numbers start at 1, so 0 and anything above 12 read as not applicable.
    if (state >= 1 && state <= kLastState)
        return ConnTexts()[StateText(state)];
    return NotApplicableText();
}

// The reverse of StateName, by comparing with the current catalog texts. Unknown text gives 0,
// which StateName in turn shows as not applicable.
uint32_t StateNumber(const std::string& text)
{
    for (uint32_t state = 1; state <= kLastState; ++state) {
        if (ConnTexts()[StateText(state)] == text)
            return state;
    }
    return 0;
}

std::string HostName(bool resolveLocal, uint32_t addr)
{
    return HostName(resolveLocal, IpAddress::V4(addr));
}

std::string HostName(bool resolveLocal, const IpAddress& addr)
{
    std::string name;
    // The order matters: the fixed addresses are answered without a resolver call, which may
    // block. The numeric text is the last resort.
    if (FixedHostName(resolveLocal, addr, name) || LookupHostName(addr, name))
        return name;
    return AddressText(addr);
}

bool LookupHostName(const IpAddress& addr, std::string& name)
{
    return addr.IsV6() ? LookupHostByAddress(addr.bytes, name) : LookupHostByAddress(addr.V4Value(), name);
}

bool ResolveAddress(const std::string& text, uint32_t& addr)
{
    const uint32_t value = InetAddr(text);
    // kAddrNone marks text that is not a dotted address; only then is the resolver asked.
    if (value != kAddrNone) {
        addr = value;
        return true;
    }
    return LookupHostByName(text, addr);
}

bool ResolveAddress(const std::string& text, IpAddress& addr)
{
    Ip6Bytes bytes;
    // Numeric forms of both families are tried before the name lookup. If all three fail, addr is
    // left as it was.
    if (ParseIp6(text, bytes)) {
        addr = IpAddress::V6(bytes);
        return true;
    }
    if (const uint32_t value = InetAddr(text); value != kAddrNone) {
        addr = IpAddress::V4(value);
        return true;
    }
    HostAddress found;
    if (!LookupHostByName(text, found))
        return false;
    // The resolver keeps an IPv4 address as IpAddress does: four bytes and zeros after them.
    addr = IpAddress{found.v6 ? IpFamily::V6 : IpFamily::V4, found.bytes};
    return true;
}

// The result is in network order: on a little-endian machine "80" comes back as 20480. The
// not-applicable text gives 0, as does text that is neither a tcp service nor a number, because
// atoi returns 0 for it.
uint32_t PortFromText(const std::string& text)
{
    if (text == NotApplicableText())
        return 0;
    uint16_t netPort = 0;
    if (LookupServiceByName(text, "tcp", netPort))
        return netPort;
    return NetPort(uint16_t(std::atoi(text.c_str())));
}

// The blocking form of the two steps below. The lookup's result needs no check, because an empty
// name makes NamedPropertyAddress use the address.
std::string PropertyAddressText(const std::string& addressText, bool resolveLocal)
{
    const PropertyAddressStart start = StartPropertyAddress(addressText, resolveLocal);
    if (!start.lookUp)
        return start.text;
    std::string name;
    LookupHostName(start.address, name);
    return NamedPropertyAddress(addressText, start.address, name);
}

PropertyAddressStart StartPropertyAddress(const std::string& addressText, bool resolveLocal)
{
    PropertyAddressStart start;
    // The list names a link-local address's interface after "%"; the address alone resolves.
    start.address = AddressFromText(addressText.substr(0, addressText.find('%')));
    std::string name;
    // When FixedHostName returns false it leaves name empty, which is what makes the text below
    // fall back to the address.
    start.lookUp = !FixedHostName(resolveLocal, start.address, name);
    start.text =
        start.lookUp ? NamedPropertyAddress(addressText, start.address, name) : Bracketed(name, addressText);
    return start;
}

std::string NamedPropertyAddress(const std::string& addressText, const IpAddress& address,
                                 const std::string& name)
{
    return Bracketed(name.empty() ? AddressText(address) : name, addressText);
}

// Accepts a port shown either way. Where the services list http as 80, both "http" and "80" give
// "http [80]". The name is tried first, since atoi would turn it into 0. Text that matches no
// service comes back unchanged.
std::string PropertyPortText(const std::string& portText, const std::string& protocol)
{
    uint16_t netPort = 0;
    if (LookupServiceByName(portText, protocol, netPort))
        return portText + " [" + Decimal(HostPort(netPort)) + "]";
    std::string name;
    if (LookupServiceByPort(NetPort(uint16_t(std::atoi(portText.c_str()))), protocol, name))
        return name + " [" + portText + "]";
    return portText;
}

// Both caches may be null; the texts are then looked up afresh for each call. Passing them pays
// off when many rows are formatted.
std::string ConnColumnText(const ConnKey& key, int column, bool convertPorts, PortNameCache* names,
                           InterfaceNameCache* zones)
{
    const std::string& protocol = ProtocolText(key.udp);
    const bool noRemote = HasNoRemote(key);
    const bool v6 = key.IsV6();
    const auto portText = [&](uint32_t netPort) {
        const uint16_t port = HostPort(netPort);
        // The cache is used only for converted ports; plain numbers need no lookup.
        return convertPorts && names ? names->Name(port, key.udp) : PortText(port, protocol, convertPorts);
    };
    // Both ends of a socket bound to an interface are on that interface's link.
    const auto addressText = [&](uint32_t addr, const Ip6Bytes& addr6) {
        if (!v6)
            return AddressText(addr);
        // Scope 0 means the socket is bound to no interface, so no zone is added.
        if (key.scopeId == 0)
            return Ip6Text(addr6);
        if (zones)
            return ScopedIp6Text(addr6, key.scopeId, *zones);
        // Without a shared cache, one that lives for this single call serves the lookup.
        InterfaceNameCache once;
        return ScopedIp6Text(addr6, key.scopeId, once);
    };
    switch (column) {
    case ColProtocol:
        return v6 ? ProtocolText(key.udp, true) : protocol;
    case ColLocalAddress:
        return addressText(key.localAddr, key.localAddr6);
    case ColLocalPort:
        return portText(key.localPort);
    case ColRemoteAddress:
        if (noRemote)
            return NotApplicableText();
        return addressText(key.remoteAddr, key.remoteAddr6);
    case ColRemotePort:
        return noRemote ? NotApplicableText() : portText(key.remotePort);
    case ColStatus:
        return StateName(key.state);
    // An unknown column gives an empty text, not an error.
    default:
        return std::string();
    }
}

} // namespace corvale
