// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/NetnsFixture.h"
#include "netns/SsRowTexts.h"
#include "platform/IpHelper.h"

#include <string>
#include <string_view>

namespace corvale::test {

// The connection tables as `ss -an` lists them inside a namespace, the oracle for the table reads:
// every IPv4 socket (ss -4) and the IPv6 sockets that carry IPv4 (ss -6 rows whose addresses are
// IPv4-mapped or "*", the dual-stack wildcard), in ss's order. ok is false when ss failed or
// printed a line that could not be read.
MibTcpTable SsTcpTable(const NetnsFixture& ns, bool& ok);
MibUdpTable SsUdpTable(const NetnsFixture& ns, bool& ok);

// Both families at once from one run of `ss -tan` (`ss -uan`): each socket goes to the IPv4 table
// as above or, an IPv6 socket that carries no IPv4, to the IPv6 table, with the interface ss names
// after "%" as both scope ids (ss names it on the local address only). Rows in ss's order; false
// when ss failed or printed a line that could not be read.
bool SsTcpTables(const NetnsFixture& ns, MibTcpTable& table, MibTcp6Table& table6);
bool SsUdpTables(const NetnsFixture& ns, MibUdpTable& table, MibUdp6Table& table6);

// The namespace's interface names by index, as `ip -o link` lists them there.
InterfaceNames NamespaceInterfaceNames(const NetnsFixture& ns);

// One "address:port" field of ss output as IPv4 row fields; false when it is an IPv6 endpoint that
// carries no IPv4, or not an endpoint at all.
bool ParseSsEndpoint(std::string_view text, uint32_t& addr, uint32_t& port);

// One "[address]%interface:port" field of ss output as IPv6 row fields ("*", the dual-stack
// wildcard, as ::); ifname is empty when ss names no interface. False when it is no IPv6 endpoint.
bool ParseSsEndpoint6(std::string_view text, uint8_t (&addr)[16], std::string& ifname, uint32_t& port);

// The table's state number for ss's state name, 0 when unknown.
uint32_t SsStateNumber(std::string_view name);

} // namespace corvale::test
