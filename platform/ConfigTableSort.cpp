// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ConfigTableSort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <tuple>

namespace corvale {

namespace {

// An IPv6 address as two numbers that order as its bytes do.
std::tuple<uint64_t, uint64_t> Ipv6Key(const uint8_t (&addr)[16])
{
    uint64_t high = 0;
    uint64_t low = 0;
    // One pass fills both halves, bytes 0 to 7 into high and 8 to 15 into low. Each byte enters
    // from the right, so the first ends as the most significant.
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | addr[i];
        low = low << 8 | addr[8 + i];
    }
    return {high, low};
}

// The key's tuples compare field by field from the left. std::sort is not stable, so rows whose
// whole keys are equal may come out either way round; the trailing index and metric fields settle
// ties on address.
template <class Table, class Key> void SortBy(Table& table, Key key)
{
    std::sort(table.begin(), table.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

} // namespace

void SortIpAddrTable(MibIpAddrTable& table)
{
    SortBy(table, [](const MibIpAddrRow& r) { return std::tuple(ntohl(r.dwAddr), r.dwIndex); });
}

void SortIpAddr6Table(MibIpAddr6Table& table)
{
    SortBy(table, [](const MibIpAddr6Row& r) { return std::tuple(Ipv6Key(r.addr), r.dwIndex); });
}

void SortIpForwardTable(MibIpForwardTable& table)
{
    SortBy(table, [](const MibIpForwardRow& r) {
        return std::tuple(ntohl(r.dwForwardDest), ntohl(r.dwForwardMask), ntohl(r.dwForwardNextHop),
                          r.dwForwardIfIndex, r.dwForwardMetric1);
    });
}

void SortIpForward6Table(MibIpForward6Table& table)
{
    SortBy(table, [](const MibIpForward6Row& r) {
        return std::tuple(Ipv6Key(r.dest), r.prefixLength, Ipv6Key(r.nextHop), r.ifIndex, r.metric);
    });
}

void SortIpNetTable(MibIpNetTable& table)
{
    SortBy(table, [](const MibIpNetRow& r) { return std::tuple(ntohl(r.dwAddr), r.dwIndex); });
}

void SortIpNet6Table(MibIpNet6Table& table)
{
    SortBy(table, [](const MibIpNet6Row& r) { return std::tuple(Ipv6Key(r.addr), r.dwIndex); });
}

} // namespace corvale
