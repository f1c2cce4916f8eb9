// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxIpHelper.h"
#include "platform/NlError.h"
#include "platform/RtnlChange.h"
#include "platform/RtnlDump.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/rtnetlink.h>
#include <memory>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>

namespace corvale {

namespace {

constexpr size_t kIpv4Size = 4;
constexpr size_t kIpv6Size = 16;
constexpr uint32_t kMaxTos = 0xFF;

struct RouteFree
{
    void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
using Route = std::unique_ptr<rtnl_route, RouteFree>;

struct AddrFree
{
    void operator()(nl_addr* addr) const { nl_addr_put(addr); }
};
using Addr = std::unique_ptr<nl_addr, AddrFree>;

// What a route change names: the destination's bytes in network order, and a next hop that is
// either a gateway (nullptr for none) or an interface or both.
struct RouteSpec
{
    int family = AF_INET;
    const void* dest = nullptr;
    int prefixLength = 0;
    const void* gateway = nullptr;
    uint32_t ifIndex = 0;
    uint32_t metric = 0;
    uint32_t tos = 0;
};

size_t AddressSize(int family)
{
    return family == AF_INET ? kIpv4Size : kIpv6Size;
}

// The prefix length of a mask in network order, or -1 for a mask with a gap (255.0.255.0).
int PrefixOfMask(uint32_t mask)
{
    const uint32_t inverted = ~ntohl(mask);
    if ((inverted & (inverted + 1)) != 0)
        return -1;
    return std::popcount(ntohl(mask));
}

bool IsZero(const uint8_t (&address)[16])
{
    return std::all_of(std::begin(address), std::end(address), [](uint8_t b) { return b == 0; });
}

int Build(const RouteSpec& spec, Route& route)
{
    if (spec.tos > kMaxTos)
        return EINVAL;
    route.reset(rtnl_route_alloc());
    const Addr dest(nl_addr_build(spec.family, spec.dest, AddressSize(spec.family)));
    if (!route || !dest)
        return ENOMEM;
    nl_addr_set_prefixlen(dest.get(), spec.prefixLength);
    rtnl_route_set_family(route.get(), static_cast<uint8_t>(spec.family));
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    if (int error = rtnl_route_set_dst(route.get(), dest.get()))
        return ErrnoFromNl(error);
    rtnl_route_set_priority(route.get(), spec.metric);
    rtnl_route_set_tos(route.get(), static_cast<uint8_t>(spec.tos));
    if (!spec.gateway && spec.ifIndex == 0)
        return 0;
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    if (!hop)
        return ENOMEM;
    // The route owns the hop from here on.
    rtnl_route_add_nexthop(route.get(), hop);
    if (spec.ifIndex != 0)
        rtnl_route_nh_set_ifindex(hop, static_cast<int>(spec.ifIndex));
    if (spec.gateway) {
        const Addr gateway(nl_addr_build(spec.family, spec.gateway, AddressSize(spec.family)));
        if (!gateway)
            return ENOMEM;
        rtnl_route_nh_set_gateway(hop, gateway.get());
    }
    return 0;
}

int Send(int (*build)(rtnl_route*, int, nl_msg**), rtnl_route* route, int flags)
{
    nl_msg* raw = nullptr;
    if (int error = build(route, flags, &raw))
        return ErrnoFromNl(error);
    const rtnl::Message msg(raw);
    return rtnl::Change(msg.get());
}

// A route that only an administrator's command would make: static, its scope from its next hop.
int Add(const RouteSpec& spec)
{
    Route route;
    if (int error = Build(spec, route))
        return error;
    rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
    return Send(rtnl_route_build_add_request, route.get(), NLM_F_EXCL);
}

// The kernel deletes the first route that matches what the request names, whoever made it and
// whatever its scope or type; the caller has made sure there is one that matches exactly.
int Delete(const RouteSpec& spec)
{
    Route route;
    if (int error = Build(spec, route))
        return error;
    rtnl_route_set_protocol(route.get(), RTPROT_UNSPEC);
    rtnl_route_set_scope(route.get(), RT_SCOPE_NOWHERE);
    if (int error = rtnl_route_set_type(route.get(), RTN_UNSPEC))
        return ErrnoFromNl(error);
    return Send(rtnl_route_build_del_request, route.get(), 0);
}

bool Matches(const MibIpForwardRow& row, const MibIpForwardRow& want)
{
    return row.dwForwardDest == want.dwForwardDest && row.dwForwardMask == want.dwForwardMask &&
           row.dwForwardPolicy == want.dwForwardPolicy && row.dwForwardMetric1 == want.dwForwardMetric1 &&
           (want.dwForwardNextHop == 0 || row.dwForwardNextHop == want.dwForwardNextHop) &&
           (want.dwForwardIfIndex == 0 || row.dwForwardIfIndex == want.dwForwardIfIndex);
}

bool Matches(const MibIpForward6Row& row, const MibIpForward6Row& want)
{
    return std::memcmp(row.dest, want.dest, sizeof row.dest) == 0 && row.prefixLength == want.prefixLength &&
           row.metric == want.metric &&
           (IsZero(want.nextHop) || std::memcmp(row.nextHop, want.nextHop, sizeof row.nextHop) == 0) &&
           (want.ifIndex == 0 || row.ifIndex == want.ifIndex);
}

// A request with a metric of 0 (IPv4) leaves the kernel free to delete a route of any metric, and
// one without a next hop a route through any: the table is read first, so that only a route that
// is there as the row says is ever deleted.
template <class Table, class Row> int FindRoute(int readError, const Table& table, const Row& want)
{
    if (readError != 0)
        return readError;
    const bool found =
        std::any_of(table.begin(), table.end(), [&](const Row& row) { return Matches(row, want); });
    return found ? 0 : ESRCH;
}

RouteSpec Spec(const MibIpForwardRow& route, int prefixLength)
{
    RouteSpec spec;
    spec.family = AF_INET;
    spec.dest = &route.dwForwardDest;
    spec.prefixLength = prefixLength;
    spec.gateway = route.dwForwardNextHop != 0 ? &route.dwForwardNextHop : nullptr;
    spec.ifIndex = route.dwForwardIfIndex;
    spec.metric = route.dwForwardMetric1;
    spec.tos = route.dwForwardPolicy;
    return spec;
}

int Spec(const MibIpForward6Row& route, RouteSpec& spec)
{
    if (route.prefixLength > kIpv6Size * 8)
        return EINVAL;
    spec.family = AF_INET6;
    spec.dest = route.dest;
    spec.prefixLength = static_cast<int>(route.prefixLength);
    spec.gateway = IsZero(route.nextHop) ? nullptr : route.nextHop;
    spec.ifIndex = route.ifIndex;
    spec.metric = route.metric;
    return 0;
}

} // namespace

int LinuxIpHelper::SetIpForwardEntry(const MibIpForwardRow& route)
{
    const int prefixLength = PrefixOfMask(route.dwForwardMask);
    if (prefixLength < 0)
        return EINVAL;
    return Add(Spec(route, prefixLength));
}

int LinuxIpHelper::DeleteIpForwardEntry(const MibIpForwardRow& route)
{
    const int prefixLength = PrefixOfMask(route.dwForwardMask);
    if (prefixLength < 0)
        return EINVAL;
    MibIpForwardTable table;
    if (int error = FindRoute(GetIpForwardTable(table, false), table, route))
        return error;
    return Delete(Spec(route, prefixLength));
}

int LinuxIpHelper::SetIpForward6Entry(const MibIpForward6Row& route)
{
    RouteSpec spec;
    if (int error = Spec(route, spec))
        return error;
    return Add(spec);
}

int LinuxIpHelper::DeleteIpForward6Entry(const MibIpForward6Row& route)
{
    RouteSpec spec;
    if (int error = Spec(route, spec))
        return error;
    MibIpForward6Table table;
    if (int error = FindRoute(GetIpForward6Table(table, false), table, route))
        return error;
    return Delete(spec);
}

} // namespace corvale
