// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/SsRowTexts.h"

#include <arpa/inet.h>
#include <iterator>
#include <netinet/in.h>

namespace corvale::test {

namespace {

// Stands in for the remote columns of a row without a peer, and for state 0 or a state beyond the
// table.
constexpr const char* kNotApplicable = "N/A";

// Takes the address in network byte order, as inet_ntop reads its bytes in memory order.
std::string Dotted(uint32_t addr)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}

std::string Compressed(const uint8_t (&addr)[16])
{
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, addr, text, sizeof text);
    return text;
}

// The address, then "%" and the interface of a row bound to one.
std::string Scoped(const uint8_t (&addr)[16], uint32_t scopeId, const InterfaceNames& names)
{
    if (scopeId == 0)
        return Compressed(addr);
    // An index missing from the map stays visible in the text: fe80::1 with scope 7 becomes
    // "fe80::1%(no interface 7)".
    const auto found = names.find(scopeId);
    return Compressed(addr) + "%" +
           (found != names.end() ? found->second : "(no interface " + std::to_string(scopeId) + ")");
}

std::string PortText(uint32_t port)
{
    // The port sits in the low 16 bits in network byte order, so the cast must come before the
    // swap: on a little-endian machine port 80 arrives as 0x5000.
    return std::to_string(ntohs(static_cast<uint16_t>(port)));
}

// With noRemote set, the remote address and port passed in are ignored.
RowTexts Texts(const char* protocol, std::string local, uint32_t localPort, std::string remote,
               uint32_t remotePort, uint32_t state, bool noRemote)
{
    return {protocol,
            std::move(local),
            PortText(localPort),
            noRemote ? kNotApplicable : std::move(remote),
            noRemote ? kNotApplicable : PortText(remotePort),
            StateText(state)};
}

} // namespace

std::string StateText(uint32_t state)
{
    // Indexed by the state number, so the order of the names must follow the MIB_TCP_STATE values:
    // 2 gives LISTEN, while 13 is past the end and falls back to entry 0.
    static const char* const kStates[] = {kNotApplicable, "CLOSED",    "LISTEN",    "SYN_SENT",   "SYN_RCVD",
                                          "ESTABLISHED",  "FIN_WAIT1", "FIN_WAIT2", "CLOSE_WAIT", "CLOSING",
                                          "LAST_ACK",     "TIME_WAIT", "DELETE_TCB"};
    return kStates[state < std::size(kStates) ? state : 0];
}

RowTexts TextsOf(const MibTcpRow& row)
{
    return Texts("TCP", Dotted(row.dwLocalAddr), row.dwLocalPort, Dotted(row.dwRemoteAddr), row.dwRemotePort,
                 row.dwState, row.dwState == MIB_TCP_STATE_LISTEN);
}

RowTexts TextsOf(const MibTcp6Row& row, const InterfaceNames& names)
{
    return Texts("TCPv6", Scoped(row.ucLocalAddr, row.dwLocalScopeId, names), row.dwLocalPort,
                 Scoped(row.ucRemoteAddr, row.dwLocalScopeId, names), row.dwRemotePort, row.dwState,
                 row.dwState == MIB_TCP_STATE_LISTEN);
}

RowTexts TextsOf(const MibUdpRow& row)
{
    // UDP has no connection state; its rows read LISTEN, and the empty remote and port 0 are never
    // shown.
    return Texts("UDP", Dotted(row.dwLocalAddr), row.dwLocalPort, {}, 0, MIB_TCP_STATE_LISTEN, true);
}

RowTexts TextsOf(const MibUdp6Row& row, const InterfaceNames& names)
{
    return Texts("UDPv6", Scoped(row.ucLocalAddr, row.dwLocalScopeId, names), row.dwLocalPort, {}, 0,
                 MIB_TCP_STATE_LISTEN, true);
}

std::string Text(const RowTexts& texts)
{
    std::string line;
    // The separator depends on the text so far being non-empty, which holds after the first field
    // because that is the protocol.
    for (const std::string& field : texts)
        line += (line.empty() ? "" : " | ") + field;
    return line;
}

// Gives one indented line per row, and an empty string for no rows.
std::string Text(const std::vector<RowTexts>& rows)
{
    std::string text;
    for (const RowTexts& row : rows)
        text += "  " + Text(row) + "\n";
    return text;
}

} // namespace corvale::test
