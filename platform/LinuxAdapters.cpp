// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxAdapters.h"

#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>

namespace corvale {

namespace {

std::string Ipv4Text(uint32_t address)
{
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::string Ipv6Text(const uint8_t (&address)[16])
{
    char text[INET6_ADDRSTRLEN];
    return inet_ntop(AF_INET6, address, text, sizeof text);
}

bool IsZero(const uint8_t* bytes, size_t size)
{
    // An empty range counts as zero too.
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

bool HasHardwareAddress(const MibIfRow& link)
{
    // The length is capped before the bytes are scanned. A link with six zero bytes has a length
    // but no address, so both tests are needed.
    const uint32_t length = std::min(link.dwPhysAddrLen, kMaxPhysAddrLen);
    return length > 0 && !IsZero(link.bPhysAddr, length);
}

// A read of an IPv6 table, which a kernel without IPv6 does not have.
template <class Table> int ReadIpv6(int rc, Table& table)
{
    // A missing IPv6 table becomes an empty one and success, so a host with IPv4 alone still gets
    // its adapters; other errors pass through.
    if (rc == EAFNOSUPPORT) {
        table.clear();
        return 0;
    }
    return rc;
}

// Picks one link's rows out of the whole tables by interface index. Rows keep the order of their
// table, IPv4 before IPv6.
IpAdapterInfo AdapterOf(const MibIfRow& link, const MibIpAddrTable& addrs, const MibIpAddr6Table& addrs6,
                        const MibIpForwardTable& routes, const MibIpForward6Table& routes6,
                        const DhcpLeases& leases)
{
    IpAdapterInfo adapter;
    adapter.adapterName = link.description;
    adapter.description = link.description;
    adapter.addressLength = std::min(link.dwPhysAddrLen, kMaxPhysAddrLen);
    std::memcpy(adapter.address, link.bPhysAddr, adapter.addressLength);
    adapter.index = link.dwIndex;
    adapter.type = link.dwType;

    // Kept in binary beside the text, because the lease look-up matches on the addresses as well
    // as on the link's name and index.
    std::vector<uint32_t> ipv4;
    for (const MibIpAddrRow& row : addrs) {
        if (row.dwIndex != link.dwIndex)
            continue;
        ipv4.push_back(row.dwAddr);
        adapter.ipAddressList.push_back({Ipv4Text(row.dwAddr), Ipv4Text(row.dwMask)});
    }
    for (const MibIpAddr6Row& row : addrs6) {
        if (row.dwIndex == link.dwIndex)
            adapter.ipAddressList.push_back({Ipv6Text(row.addr), "/" + std::to_string(row.prefixLength)});
    }
    for (const MibIpForwardRow& route : routes) {
        if (route.dwForwardIfIndex == link.dwIndex && route.dwForwardDest == 0 && route.dwForwardMask == 0 &&
            route.dwForwardNextHop != 0)
            adapter.gatewayList.push_back({Ipv4Text(route.dwForwardNextHop), std::string()});
    }
    for (const MibIpForward6Row& route : routes6) {
        if (route.ifIndex == link.dwIndex && route.prefixLength == 0 && !IsZero(route.nextHop, 16))
            adapter.gatewayList.push_back({Ipv6Text(route.nextHop), std::string()});
    }

    DhcpLease lease;
    if (leases.Find(link.description, link.dwIndex, ipv4, lease)) {
        adapter.dhcpEnabled = true;
        // A lease without a server still marks DHCP as enabled; only the server's address stays
        // unset.
        if (lease.server != 0)
            adapter.dhcpServer.ipAddress = Ipv4Text(lease.server);
        adapter.leaseObtained = lease.obtained;
        adapter.leaseExpires = lease.expires;
    }
    return adapter;
}

} // namespace

int ReadAdaptersInfo(IpHelper& ip, const DhcpLeases& leases, IpAdapterInfoList& adapters)
{
    adapters.clear();
    MibIfTable links;
    MibIpAddrTable addrs;
    MibIpAddr6Table addrs6;
    MibIpForwardTable routes;
    MibIpForward6Table routes6;
    // Every read comes before the first adapter is added, so an error leaves the list empty, never
    // partial. The reads are not one snapshot: rows whose index is missing from links are dropped.
    if (int rc = ip.GetIfTable(links, true))
        return rc;
    if (int rc = ip.GetIpAddrTable(addrs, true))
        return rc;
    if (int rc = ReadIpv6(ip.GetIpAddr6Table(addrs6, true), addrs6))
        return rc;
    if (int rc = ip.GetIpForwardTable(routes, true))
        return rc;
    if (int rc = ReadIpv6(ip.GetIpForward6Table(routes6, true), routes6))
        return rc;

    for (const MibIfRow& link : links) {
        if (HasHardwareAddress(link))
            adapters.push_back(AdapterOf(link, addrs, addrs6, routes, routes6, leases));
    }
    return adapters.empty() ? kNoDataError : 0;
}

int LinuxIpHelper::GetInterfaceInfo(IpInterfaceInfo& interfaces)
{
    interfaces.clear();
    MibIfTable links;
    if (int rc = GetIfTable(links, true))
        return rc;
    for (const MibIfRow& link : links) {
        // The same test as in ReadAdaptersInfo, so both lists choose links alike.
        if (HasHardwareAddress(link))
            interfaces.push_back({link.dwIndex, link.description});
    }
    return interfaces.empty() ? kNoDataError : 0;
}

int LinuxIpHelper::GetAdaptersInfo(IpAdapterInfoList& adapters)
{
    // The leases are read anew on each call, and the temporary lives until ReadAdaptersInfo
    // returns.
    return ReadAdaptersInfo(*this, DhcpLeases::Read(DhcpLeaseDirs()), adapters);
}

} // namespace corvale
