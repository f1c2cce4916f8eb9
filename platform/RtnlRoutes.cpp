// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ConfigTableSort.h"
#include "platform/LinuxIpHelper.h"
#include "platform/RtnlDump.h"

#include <cstdint>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>

namespace corvale {

namespace {

enum MibRouteType : uint32_t
{
    kRouteOther = 1,
    kRouteDirect = 3,
    kRouteIndirect = 4,
};

enum MibRouteProto : uint32_t
{
    kProtoOther = 1,
    kProtoLocal = 2,
    kProtoNetMgmt = 3,
    kProtoIcmp = 4,
    kProtoRip = 8,
    kProtoIsIs = 9,
    kProtoOspf = 13,
    kProtoBgp = 14,
};

// Who put the route there. Redirects and router advertisements come by ICMP; the routing daemons'
// protocols have numbers of their own in the table.
uint32_t RouteProto(uint8_t protocol)
{
    switch (protocol) {
    case RTPROT_KERNEL:
        return kProtoLocal;
    case RTPROT_BOOT:
    case RTPROT_STATIC:
    case RTPROT_DHCP:
        return kProtoNetMgmt;
    case RTPROT_REDIRECT:
    case RTPROT_RA:
        return kProtoIcmp;
    case RTPROT_RIP:
        return kProtoRip;
    case RTPROT_ISIS:
        return kProtoIsIs;
    case RTPROT_OSPF:
        return kProtoOspf;
    case RTPROT_BGP:
        return kProtoBgp;
    default:
        return kProtoOther;
    }
}

bool HasGateway(rtnl_nexthop* hop)
{
    return hop && (rtnl_route_nh_get_gateway(hop) || rtnl_route_nh_get_via(hop));
}

// Routes that deliver (unicast) are direct or go through a gateway; those that refuse or drop
// (unreachable, prohibit, blackhole, throw) and the rare local or broadcast ones in the main table
// are of no type the table names.
uint32_t RouteType(rtnl_route* route, rtnl_nexthop* hop)
{
    if (rtnl_route_get_type(route) != RTN_UNICAST)
        return kRouteOther;
    return HasGateway(hop) ? kRouteIndirect : kRouteDirect;
}

// One row for each next hop of a route of the main table (a multipath route has several), one for a
// route without any; routes the kernel cloned for its own use are none of the table's.
template <class OnHop> void ForEachHop(rtnl_route* route, int family, OnHop&& onHop)
{
    if (rtnl_route_get_family(route) != family || rtnl_route_get_table(route) != RT_TABLE_MAIN ||
        (rtnl_route_get_flags(route) & RTM_F_CLONED))
        return;
    const int hops = rtnl_route_get_nnexthops(route);
    if (hops <= 0) {
        onHop(nullptr);
        return;
    }
    for (int i = 0; i < hops; ++i)
        onHop(rtnl_route_nexthop_n(route, i));
}

rtnl::DumpRequest RouteRequest(const rtmsg& header)
{
    return {RTM_GETROUTE, &header, sizeof header, RTM_NEWROUTE};
}

rtmsg MainTableHeader(uint8_t family)
{
    rtmsg header{};
    header.rtm_family = family;
    header.rtm_table = RT_TABLE_MAIN;
    return header;
}

int PrefixLength(nl_addr* dest)
{
    return dest ? static_cast<int>(nl_addr_get_prefixlen(dest)) : 0;
}

} // namespace

int LinuxIpHelper::GetIpForwardTable(MibIpForwardTable& table, bool sorted)
{
    const rtmsg header = MainTableHeader(AF_INET);
    const int error =
        rtnl::DumpTable(RouteRequest(header), table, [](nl_object* object, MibIpForwardTable& rows) {
            auto* route = reinterpret_cast<rtnl_route*>(object);
            ForEachHop(route, AF_INET, [&](rtnl_nexthop* hop) {
                MibIpForwardRow row;
                nl_addr* dest = rtnl_route_get_dst(route);
                rtnl::CopyAddress(dest, &row.dwForwardDest, sizeof row.dwForwardDest);
                row.dwForwardMask = rtnl::Ipv4Mask(PrefixLength(dest));
                // The kernel's type of service selects among routes to one destination.
                row.dwForwardPolicy = rtnl_route_get_tos(route);
                if (hop) {
                    // A gateway given as an IPv6 address has no place in the row: it stays 0.
                    rtnl::CopyAddress(rtnl_route_nh_get_gateway(hop), &row.dwForwardNextHop,
                                      sizeof row.dwForwardNextHop);
                    row.dwForwardIfIndex = static_cast<uint32_t>(rtnl_route_nh_get_ifindex(hop));
                }
                row.dwForwardType = RouteType(route, hop);
                row.dwForwardProto = RouteProto(rtnl_route_get_protocol(route));
                row.dwForwardMetric1 = rtnl_route_get_priority(route);
                rows.push_back(row);
            });
        });
    if (error == 0 && sorted)
        SortIpForwardTable(table);
    return error;
}

int LinuxIpHelper::GetIpForward6Table(MibIpForward6Table& table, bool sorted)
{
    const rtmsg header = MainTableHeader(AF_INET6);
    const int error =
        rtnl::DumpTable(RouteRequest(header), table, [](nl_object* object, MibIpForward6Table& rows) {
            auto* route = reinterpret_cast<rtnl_route*>(object);
            ForEachHop(route, AF_INET6, [&](rtnl_nexthop* hop) {
                MibIpForward6Row row;
                nl_addr* dest = rtnl_route_get_dst(route);
                rtnl::CopyAddress(dest, row.dest, sizeof row.dest);
                row.prefixLength = static_cast<uint32_t>(PrefixLength(dest));
                if (hop) {
                    rtnl::CopyAddress(rtnl_route_nh_get_gateway(hop), row.nextHop, sizeof row.nextHop);
                    row.ifIndex = static_cast<uint32_t>(rtnl_route_nh_get_ifindex(hop));
                }
                row.type = RouteType(route, hop);
                row.proto = RouteProto(rtnl_route_get_protocol(route));
                row.metric = rtnl_route_get_priority(route);
                rows.push_back(row);
            });
        });
    if (error == 0 && sorted)
        SortIpForward6Table(table);
    return error;
}

} // namespace corvale
