// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinkSpeed.h"
#include "platform/LinuxIpHelper.h"
#include "platform/RtnlDump.h"

#include <algorithm>
#include <cstdint>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/route/link.h>

namespace corvale {

namespace {

// The interface types of the table.
enum MibIfType : uint32_t
{
    kIfTypeOther = 1,
    kIfTypeTokenRing = 9,
    kIfTypeFddi = 15,
    kIfTypePpp = 23,
    kIfTypeLoopback = 24,
    kIfTypeSlip = 28,
    kIfTypeEthernet = 6,
};

enum MibAdminStatus : uint32_t
{
    kAdminUp = 1,
    kAdminDown = 2,
};

enum MibOperStatus : uint32_t
{
    kOperNonOperational = 0,
    kOperUnreachable = 1,
    kOperDisconnected = 2,
    kOperConnecting = 3,
    kOperConnected = 4,
    kOperOperational = 5,
};

uint32_t IfType(unsigned arpType)
{
    switch (arpType) {
    case ARPHRD_ETHER:
        return kIfTypeEthernet;
    case ARPHRD_LOOPBACK:
        return kIfTypeLoopback;
    case ARPHRD_PPP:
        return kIfTypePpp;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
        return kIfTypeSlip;
    case ARPHRD_FDDI:
        return kIfTypeFddi;
    case ARPHRD_IEEE802_TR:
        return kIfTypeTokenRing;
    default:
        return kIfTypeOther;
    }
}

// The kernel's RFC 2863 states in the table's terms. A link whose driver reports no state (loopback,
// tunnels, dummies say "unknown") passes traffic whenever the kernel calls it running, which it does
// for an unknown state exactly when the link is up: operational then, not operational otherwise.
// A link that waits for something outside (802.1X, a wireless association) is connecting; one in a
// test mode passes no traffic.
uint32_t OperStatus(uint8_t operState, unsigned flags)
{
    switch (operState) {
    case IF_OPER_UP:
        return kOperOperational;
    case IF_OPER_DORMANT:
        return kOperConnecting;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN:
        return kOperDisconnected;
    case IF_OPER_NOTPRESENT:
        return kOperUnreachable;
    case IF_OPER_UNKNOWN:
        return (flags & IFF_RUNNING) ? kOperOperational : kOperNonOperational;
    default:
        return kOperNonOperational;
    }
}

// An address of zeros stands for none: the loopback's, and a tunnel's without a local end.
void SetPhysAddr(nl_addr* addr, MibIfRow& row)
{
    if (!addr || nl_addr_iszero(addr))
        return;
    const size_t length = rtnl::CopyAddressPrefix(addr, row.bPhysAddr, kMaxPhysAddrLen);
    row.dwPhysAddrLen = static_cast<uint32_t>(std::min<size_t>(length, kMaxPhysAddrLen));
}

MibIfRow IfRow(rtnl_link* link)
{
    MibIfRow row;
    row.dwIndex = static_cast<uint32_t>(rtnl_link_get_ifindex(link));
    row.dwType = IfType(rtnl_link_get_arptype(link));
    row.dwMtu = rtnl_link_get_mtu(link);
    SetPhysAddr(rtnl_link_get_addr(link), row);
    const unsigned flags = rtnl_link_get_flags(link);
    row.dwAdminStatus = (flags & IFF_UP) ? kAdminUp : kAdminDown;
    row.dwOperStatus = OperStatus(rtnl_link_get_operstate(link), flags);

    // The kernel counts multicast only on receipt; every packet sent counts as unicast.
    const uint64_t inPackets = rtnl_link_get_stat(link, RTNL_LINK_RX_PACKETS);
    const uint64_t inMulticast = rtnl_link_get_stat(link, RTNL_LINK_MULTICAST);
    row.inOctets = rtnl_link_get_stat(link, RTNL_LINK_RX_BYTES);
    row.inNUcastPkts = inMulticast;
    row.inUcastPkts = inPackets >= inMulticast ? inPackets - inMulticast : 0;
    row.inDiscards = rtnl_link_get_stat(link, RTNL_LINK_RX_DROPPED);
    row.inErrors = rtnl_link_get_stat(link, RTNL_LINK_RX_ERRORS);
    row.inUnknownProtos = rtnl_link_get_stat(link, RTNL_LINK_RX_NOHANDLER);
    row.outOctets = rtnl_link_get_stat(link, RTNL_LINK_TX_BYTES);
    row.outUcastPkts = rtnl_link_get_stat(link, RTNL_LINK_TX_PACKETS);
    row.outDiscards = rtnl_link_get_stat(link, RTNL_LINK_TX_DROPPED);
    row.outErrors = rtnl_link_get_stat(link, RTNL_LINK_TX_ERRORS);
    row.outQLen = rtnl_link_get_txqlen(link);
    if (const char* name = rtnl_link_get_name(link))
        row.description = name;
    return row;
}

} // namespace

int LinuxIpHelper::GetIfTable(MibIfTable& table, bool sorted)
{
    // Made first: a process out of descriptors fails the read instead of showing no speeds.
    LinkSpeedReader speeds;
    if (int error = speeds.Open()) {
        table.clear();
        return error;
    }
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    const rtnl::DumpRequest request{RTM_GETLINK, &header, sizeof header, RTM_NEWLINK};
    const int error = rtnl::DumpTable(request, table, [](nl_object* object, MibIfTable& rows) {
        rows.push_back(IfRow(reinterpret_cast<rtnl_link*>(object)));
    });
    if (error != 0)
        return error;
    // As sysfs does, a link that is down has no speed.
    for (MibIfRow& row : table) {
        if (row.dwAdminStatus == kAdminUp)
            row.speed = speeds.BitsPerSecond(row.description);
    }
    if (sorted)
        std::sort(table.begin(), table.end(),
                  [](const MibIfRow& a, const MibIfRow& b) { return a.dwIndex < b.dwIndex; });
    return 0;
}

} // namespace corvale
