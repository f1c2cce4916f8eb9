// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ConfigTableSort.h"
#include "platform/LinuxIpHelper.h"
#include "platform/RtnlDump.h"

#include <algorithm>
#include <cstdint>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/route/neighbour.h>

namespace corvale {

namespace {

enum MibNetType : uint32_t
{
    kNetOther = 1,
    kNetInvalid = 2,
    kNetDynamic = 3,
    kNetStatic = 4,
};

// Entries that hold an address the kernel uses are static or dynamic; those without one yet (or
// any more: incomplete, failed, none) invalid; entries on links without resolution other.
// libnl answers -1 for an entry that came without a state.
uint32_t NetType(int state)
{
    if (state < 0)
        return kNetInvalid;
    if (state & NUD_PERMANENT)
        return kNetStatic;
    if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE))
        return kNetDynamic;
    if (state & NUD_NOARP)
        return kNetOther;
    return kNetInvalid;
}

// The neighbour's address into the row of its family; false for one of another length.
bool CopyAddress(nl_addr* addr, MibIpNetRow& row)
{
    return rtnl::CopyAddress(addr, &row.dwAddr, sizeof row.dwAddr);
}
bool CopyAddress(nl_addr* addr, MibIpNet6Row& row)
{
    return rtnl::CopyAddress(addr, row.addr, sizeof row.addr);
}

template <class Table, class Sort> int ReadNeighbours(uint8_t family, Table& table, bool sorted, Sort sort)
{
    ndmsg header{};
    header.ndm_family = family;
    const rtnl::DumpRequest request{RTM_GETNEIGH, &header, sizeof header, RTM_NEWNEIGH};
    const int error = rtnl::DumpTable(request, table, [family](nl_object* object, Table& rows) {
        auto* neigh = reinterpret_cast<rtnl_neigh*>(object);
        typename Table::value_type row;
        if (rtnl_neigh_get_family(neigh) != family || !CopyAddress(rtnl_neigh_get_dst(neigh), row))
            return;
        row.dwIndex = static_cast<uint32_t>(rtnl_neigh_get_ifindex(neigh));
        const size_t length =
            rtnl::CopyAddressPrefix(rtnl_neigh_get_lladdr(neigh), row.bPhysAddr, kMaxPhysAddrLen);
        row.dwPhysAddrLen = static_cast<uint32_t>(std::min<size_t>(length, kMaxPhysAddrLen));
        row.dwType = NetType(rtnl_neigh_get_state(neigh));
        rows.push_back(row);
    });
    if (error != 0)
        return error;
    if (table.empty())
        return kNoDataError;
    if (sorted)
        sort(table);
    return 0;
}

} // namespace

int LinuxIpHelper::GetIpNetTable(MibIpNetTable& table, bool sorted)
{
    return ReadNeighbours(AF_INET, table, sorted, SortIpNetTable);
}

int LinuxIpHelper::GetIpNet6Table(MibIpNet6Table& table, bool sorted)
{
    return ReadNeighbours(AF_INET6, table, sorted, SortIpNet6Table);
}

} // namespace corvale
