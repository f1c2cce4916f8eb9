// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemTables.h"

namespace corvale {

// The configuration tables' sorted order. IPv4 addresses compare in host byte order, IPv6 ones as
// their bytes (network order, which is their numeric order). Addresses and neighbours are ordered by
// address, routes by destination, mask (or prefix length) and next hop; rows that tie there follow
// by interface index (then, for routes, metric), so that every read orders them alike.
void SortIpAddrTable(MibIpAddrTable& table);
void SortIpAddr6Table(MibIpAddr6Table& table);
void SortIpForwardTable(MibIpForwardTable& table);
void SortIpForward6Table(MibIpForward6Table& table);
void SortIpNetTable(MibIpNetTable& table);
void SortIpNet6Table(MibIpNet6Table& table);

} // namespace corvale
