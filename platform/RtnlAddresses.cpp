// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ConfigTableSort.h"
#include "platform/LinuxIpHelper.h"
#include "platform/RtnlDump.h"

#include <cstdint>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/route/addr.h>

namespace corvale {

namespace {

// The largest datagram IPv4 reassembles.
constexpr uint32_t kReasmSize = 65535;

// The request holds a pointer to header, not a copy, so the header must outlive the dump.
rtnl::DumpRequest AddressRequest(const ifaddrmsg& header)
{
    return {RTM_GETADDR, &header, sizeof header, RTM_NEWADDR};
}

} // namespace

int LinuxIpHelper::GetIpAddrTable(MibIpAddrTable& table, bool sorted)
{
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    const int error =
        rtnl::DumpTable(AddressRequest(header), table, [](nl_object* object, MibIpAddrTable& rows) {
            auto* addr = reinterpret_cast<rtnl_addr*>(object);
            MibIpAddrRow row;
            // The local address: on a point-to-point link the other one is the peer's.
            if (rtnl_addr_get_family(addr) != AF_INET ||
                !rtnl::CopyAddress(rtnl_addr_get_local(addr), &row.dwAddr, sizeof row.dwAddr))
                return;
            row.dwIndex = static_cast<uint32_t>(rtnl_addr_get_ifindex(addr));
            row.dwMask = rtnl::Ipv4Mask(rtnl_addr_get_prefixlen(addr));
            // A flag for whether a broadcast address is set, not the address itself.
            row.dwBCastAddr = rtnl_addr_get_broadcast(addr) ? 1 : 0;
            row.dwReasmSize = kReasmSize;
            rows.push_back(row);
        });
    if (error == 0 && sorted)
        SortIpAddrTable(table);
    return error;
}

int LinuxIpHelper::GetIpAddr6Table(MibIpAddr6Table& table, bool sorted)
{
    ifaddrmsg header{};
    header.ifa_family = AF_INET6;
    const int error =
        rtnl::DumpTable(AddressRequest(header), table, [](nl_object* object, MibIpAddr6Table& rows) {
            auto* addr = reinterpret_cast<rtnl_addr*>(object);
            MibIpAddr6Row row;
            // An object of another family, or without a local address of exactly the row's size,
            // adds no row.
            if (rtnl_addr_get_family(addr) != AF_INET6 ||
                !rtnl::CopyAddress(rtnl_addr_get_local(addr), row.addr, sizeof row.addr))
                return;
            row.dwIndex = static_cast<uint32_t>(rtnl_addr_get_ifindex(addr));
            row.prefixLength = static_cast<uint32_t>(rtnl_addr_get_prefixlen(addr));
            row.scope = static_cast<uint32_t>(rtnl_addr_get_scope(addr));
            rows.push_back(row);
        });
    if (error == 0 && sorted)
        SortIpAddr6Table(table);
    // Finding no addresses is still success: 0 with an empty table.
    return error;
}

} // namespace corvale
