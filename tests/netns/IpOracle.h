// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/NetnsFixture.h"
#include "platform/SystemTables.h"

#include <cstdint>
#include <string>

namespace corvale::test {

// The configuration tables as `ip -j` lists them inside a namespace, the oracle for the rtnetlink
// reads: each table's rows built from ip's JSON with this file's own reading of every field, sorted
// here in the tables' order (addresses in host order). ok is false when ip failed or printed
// something that could not be read.
//
// Links come from `ip -s -s link` and `cat /sys/class/net/NAME/speed` run inside the namespace (where
// ip mounts its sysfs); routes from `ip route show table main`; neighbours from `ip neigh show nud all`.
MibIfTable IpLinks(const NetnsFixture& ns, bool& ok);
MibIpAddrTable IpAddresses(const NetnsFixture& ns, bool& ok);
MibIpAddr6Table IpAddresses6(const NetnsFixture& ns, bool& ok);
MibIpForwardTable IpRoutes(const NetnsFixture& ns, bool& ok);
MibIpForward6Table IpRoutes6(const NetnsFixture& ns, bool& ok);
MibIpNetTable IpNeighbours(const NetnsFixture& ns, bool& ok);
MibIpNet6Table IpNeighbours6(const NetnsFixture& ns, bool& ok);

// The same order, for tables read unsorted.
void SortLikeTheTable(MibIfTable& table);
void SortLikeTheTable(MibIpAddrTable& table);
void SortLikeTheTable(MibIpAddr6Table& table);
void SortLikeTheTable(MibIpForwardTable& table);
void SortLikeTheTable(MibIpForward6Table& table);
void SortLikeTheTable(MibIpNetTable& table);
void SortLikeTheTable(MibIpNet6Table& table);

// Every field of a row on one line; for links, Text leaves out the traffic counters, which
// Counters gives.
std::string Text(const MibIfRow& row);
std::string Counters(const MibIfRow& row);
std::string Text(const MibIpAddrRow& row);
std::string Text(const MibIpAddr6Row& row);
std::string Text(const MibIpForwardRow& row);
std::string Text(const MibIpForward6Row& row);
std::string Text(const MibIpNetRow& row);
std::string Text(const MibIpNet6Row& row);

// Whether every traffic counter of row lies between those of before and after (counters only grow).
bool CountersBetween(const MibIfRow& before, const MibIfRow& row, const MibIfRow& after);

} // namespace corvale::test
