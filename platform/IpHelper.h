// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SocketOwnerSource.h"
#include "platform/SystemTables.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvale {

// Records of the system's tables. Addresses are IPv4 in network byte order; ports are in network
// byte order in the low 16 bits of a 32-bit field.
struct MibTcpRow
{
    uint32_t dwState = 0; // 1 CLOSED .. 12 DELETE_TCB
    uint32_t dwLocalAddr = 0;
    uint32_t dwLocalPort = 0;
    uint32_t dwRemoteAddr = 0;
    uint32_t dwRemotePort = 0;
};

struct MibUdpRow
{
    uint32_t dwLocalAddr = 0;
    uint32_t dwLocalPort = 0;
};

// Records of the IPv6 tables, which hold the IPv6 sockets that carry no IPv4 (IPv4-mapped sockets
// and dual-stack wildcards are in the IPv4 tables). Addresses are 16 bytes in network byte order;
// ports as in the IPv4 records; a scope id is the interface the socket is bound to (what a
// link-local address needs to be reached, shown by ss after a "%"), 0 when it is bound to none.
struct MibTcp6Row
{
    uint32_t dwState = 0; // as in MibTcpRow
    uint8_t ucLocalAddr[16] = {};
    uint32_t dwLocalScopeId = 0;
    uint32_t dwLocalPort = 0;
    uint8_t ucRemoteAddr[16] = {};
    uint32_t dwRemoteScopeId = 0;
    uint32_t dwRemotePort = 0;
};

struct MibUdp6Row
{
    uint8_t ucLocalAddr[16] = {};
    uint32_t dwLocalScopeId = 0;
    uint32_t dwLocalPort = 0;
};

// What the kernel tells about a socket besides its endpoints: its inode (the N of the "socket:[N]"
// that its descriptors link to; 0 for a socket that no descriptor holds, such as a time-wait one)
// and the uid of the user who opened it.
struct SocketOwnerFields
{
    uint64_t inode = 0;
    uint32_t uid = 0;
};

// A TCP socket's bytes: sent and acknowledged by the peer (the kernel counts a connecting socket's
// SYN, and a FIN, as a byte each, as ss -ti shows), and received. hasTraffic is
// false when the read did not ask for them or the kernel keeps none for the socket (time-wait and
// half-open sockets).
struct TcpTrafficFields
{
    uint64_t bytesAcked = 0;
    uint64_t bytesReceived = 0;
    bool hasTraffic = false;
};

// The rows with what the kernel tells besides the endpoints, for the reads that ask for it.
struct MibTcpRowEx : MibTcpRow, SocketOwnerFields, TcpTrafficFields
{
};
struct MibUdpRowEx : MibUdpRow, SocketOwnerFields
{
};
struct MibTcp6RowEx : MibTcp6Row, SocketOwnerFields, TcpTrafficFields
{
};
struct MibUdp6RowEx : MibUdp6Row, SocketOwnerFields
{
};

using MibTcpTable = std::vector<MibTcpRow>;
using MibUdpTable = std::vector<MibUdpRow>;
using MibTcp6Table = std::vector<MibTcp6Row>;
using MibUdp6Table = std::vector<MibUdp6Row>;
using MibTcpTableEx = std::vector<MibTcpRowEx>;
using MibUdpTableEx = std::vector<MibUdpRowEx>;
using MibTcp6TableEx = std::vector<MibTcp6RowEx>;
using MibUdp6TableEx = std::vector<MibUdp6RowEx>;

// What a read of the tables with the inodes and uids asks for besides them.
enum TableReadFlags : uint32_t
{
    kReadTraffic = 1u << 0, // the TCP rows' byte counts (the kernel adds its TCP information)
};

enum MibTcpState : uint32_t
{
    MIB_TCP_STATE_CLOSED = 1,
    MIB_TCP_STATE_LISTEN = 2,
    MIB_TCP_STATE_SYN_SENT = 3,
    MIB_TCP_STATE_SYN_RCVD = 4,
    MIB_TCP_STATE_ESTAB = 5,
    MIB_TCP_STATE_FIN_WAIT1 = 6,
    MIB_TCP_STATE_FIN_WAIT2 = 7,
    MIB_TCP_STATE_CLOSE_WAIT = 8,
    MIB_TCP_STATE_CLOSING = 9,
    MIB_TCP_STATE_LAST_ACK = 10,
    MIB_TCP_STATE_TIME_WAIT = 11,
    MIB_TCP_STATE_DELETE_TCB = 12,
};

// Time-wait and half-open sockets are the kernel's own: it reports no inode and uid 0 for them,
// which names no owner.
inline bool HasOwningUser(const SocketOwnerFields& row, uint32_t state)
{
    return row.inode != 0 || (state != MIB_TCP_STATE_TIME_WAIT && state != MIB_TCP_STATE_SYN_RCVD);
}

// The seam through which the core reaches the system's networking. Every operation answers 0 on
// success or an errno value. Implementations are safe to call from several threads at once (the
// logging thread reads the connection tables beside the window's thread).
class IpHelper
{
public:
    virtual ~IpHelper() = default;

    // The table replaces the caller's contents. With sorted, rows are ordered by local address,
    // local port, remote address, remote port (compared in host order).
    virtual int GetTcpTable(MibTcpTable& table, bool sorted) = 0;
    virtual int GetUdpTable(MibUdpTable& table, bool sorted) = 0;

    // Both families at once, for the cost of the IPv4 read alone: each IPv6 socket is in exactly
    // one of the two tables. Both tables replace the caller's contents, and both are emptied on
    // failure. With sorted, the IPv4 table is ordered as above and the IPv6 table by local
    // address (bytes in network order), local port, remote address, remote port (host order).
    virtual int GetTcpTables(MibTcpTable& table, MibTcp6Table& table6, bool sorted) = 0;
    virtual int GetUdpTables(MibUdpTable& table, MibUdp6Table& table6, bool sorted) = 0;

    // The same with each socket's inode and uid, and for TCP with kReadTraffic in flags its byte
    // counts. Without flags a read costs what GetTcpTables costs. An implementation that keeps
    // no such information answers EOPNOTSUPP.
    virtual int GetTcpTablesEx(MibTcpTableEx& table, MibTcp6TableEx& table6, bool sorted, uint32_t flags)
    {
        (void)table, (void)table6, (void)sorted, (void)flags;
        return EOPNOTSUPP;
    }
    virtual int GetUdpTablesEx(MibUdpTableEx& table, MibUdp6TableEx& table6, bool sorted)
    {
        (void)table, (void)table6, (void)sorted;
        return EOPNOTSUPP;
    }

    // Who owns the sockets that the reads with inodes name, for one reading thread; nullptr from
    // an implementation that keeps no owners.
    virtual std::unique_ptr<SocketOwnerSource> NewOwnerSource() { return nullptr; }

    // True when a table read waits on the system long enough (a kernel dump of a large table) to
    // be made off the window's thread; an implementation that answers at once says false.
    virtual bool ReadsMayBlock() const { return false; }

    // Only state MIB_TCP_STATE_DELETE_TCB is supported: it closes the connection with exactly the
    // row's endpoints. ENOENT when there is none; a listener is never closed.
    virtual int SetTcpEntry(const MibTcpRow& row) = 0;
    // The same for a row of the IPv6 table, whose endpoints and scope ids name the connection. A
    // socket that carries IPv4 is closed through its row of the IPv4 table; here it is ENOENT.
    virtual int SetTcp6Entry(const MibTcp6Row& row) = 0;

    // The protocol counters of the process's network namespace. The counts that the MIB derives
    // from tables (connections, UDP entries, interfaces, addresses, routes) are counted from them.
    virtual int GetTcpStatistics(MibTcpStats& stats) = 0;
    virtual int GetUdpStatistics(MibUdpStats& stats) = 0;
    virtual int GetIpStatistics(MibIpStats& stats) = 0;
    virtual int GetIcmpStatistics(MibIcmp& stats) = 0;

    // The configuration tables; each replaces the caller's contents. With sorted, rows are ordered
    // by interface index (links), by address (addresses, neighbours) or by destination, mask and
    // next hop (routes), addresses compared in host order. GetIpNetTable and GetIpNet6Table answer
    // kNoDataError for an empty cache, GetAdaptersInfo for a host without adapters.
    virtual int GetIfTable(MibIfTable& table, bool sorted) = 0;
    virtual int GetIpAddrTable(MibIpAddrTable& table, bool sorted) = 0;
    virtual int GetIpAddr6Table(MibIpAddr6Table& table, bool sorted) = 0;
    virtual int GetIpForwardTable(MibIpForwardTable& table, bool sorted) = 0;
    virtual int GetIpForward6Table(MibIpForward6Table& table, bool sorted) = 0;
    virtual int GetIpNetTable(MibIpNetTable& table, bool sorted) = 0;
    virtual int GetIpNet6Table(MibIpNet6Table& table, bool sorted) = 0;
    virtual int GetAdaptersInfo(IpAdapterInfoList& adapters) = 0;
    virtual int GetNetworkParams(FixedInfo& info) = 0;

    // Changes to routes, neighbours and leases. Each needs CAP_NET_ADMIN: without it the system's
    // own EPERM is answered. Errors are the kernel's own (EEXIST, ESRCH, ENETUNREACH, ...).

    // The interface through which the system would send to the address (network order), as the
    // kernel's route look-up finds it; the kernel's reason (ENETUNREACH, EHOSTUNREACH, ...) when it
    // has no route there. Needs no privilege. The IPv6 form takes the interface a link-local
    // address is scoped to (0 for none).
    virtual int GetBestInterface(uint32_t dwDestAddr, uint32_t& dwBestIfIndex) = 0;
    virtual int GetBestInterface6(const uint8_t (&dest)[16], uint32_t scopeId, uint32_t& bestIfIndex) = 0;

    // Creates a route in the main table; it never changes one that is there (EEXIST). It takes the
    // destination and mask (a contiguous mask, EINVAL otherwise), the next hop (0: on the link),
    // the interface index (0: the kernel picks it from the next hop), the policy as the type of
    // service, and dwForwardMetric1 as the kernel's one metric. A next hop that no route reaches
    // answers ENETUNREACH.
    virtual int SetIpForwardEntry(const MibIpForwardRow& route) = 0;
    // Deletes the route of the main table with the row's destination, mask, policy and metric1,
    // through its next hop and interface where the row names them (non-zero); ESRCH when none.
    virtual int DeleteIpForwardEntry(const MibIpForwardRow& route) = 0;
    // The same for IPv6 routes (dest, prefixLength, nextHop (all zeros: on the link), ifIndex,
    // metric; the kernel gives a metric of 0 its default).
    virtual int SetIpForward6Entry(const MibIpForward6Row& route) = 0;
    virtual int DeleteIpForward6Entry(const MibIpForward6Row& route) = 0;

    // Adds or replaces the neighbour entry of dwAddr on interface dwIndex with the row's hardware
    // address: dwType 4 (static) makes it permanent, 3 (dynamic) reachable until the kernel ages
    // it; other types, and an address of another length than the link's, are EINVAL.
    virtual int SetIpNetEntry(const MibIpNetRow& row) = 0;
    // Deletes the entry of dwAddr on dwIndex (the other fields play no part); ENOENT when none.
    virtual int DeleteIpNetEntry(const MibIpNetRow& row) = 0;
    virtual int SetIpNet6Entry(const MibIpNet6Row& row) = 0;
    virtual int DeleteIpNet6Entry(const MibIpNet6Row& row) = 0;

    // Asks the link for the hardware address of destIp (network order) with ARP requests on the
    // interface that routes to it, from srcIp (0: the address the route prefers), and waits at most
    // kSendArpTimeoutMs for the answer. physAddrLen is the size of macAddr going in and the length of
    // the address coming out. ETIMEDOUT when nobody answers; EOPNOTSUPP on a link without ARP;
    // ENOBUFS for a buffer too small (physAddrLen says the size needed); EPERM without
    // CAP_NET_RAW. Safe on any thread: it blocks only the caller.
    virtual int SendARP(uint32_t destIp, uint32_t srcIp, uint8_t* macAddr, uint32_t& physAddrLen) = 0;

    // The interfaces that DHCP release and renew can act on (the adapters of GetAdaptersInfo), in
    // index order; kNoDataError when there are none.
    virtual int GetInterfaceInfo(IpInterfaceInfo& interfaces) = 0;
    // Releases or renews the IPv4 lease of the interface through the DHCP client that manages it
    // in the caller's namespace (dhclient, dhcpcd, NetworkManager, systemd-networkd), waiting at
    // most kDhcpTimeoutMs for the client. EOPNOTSUPP when no such client manages the interface or
    // the client has no such command (systemd-networkd keeps no release), EINVAL for a name that
    // is no link's name, ENODEV when no link has the name and index, ETIMEDOUT when the client did
    // not finish in time (it is killed), EIO when it reported a failure.
    virtual int IpReleaseAddress(const IpAdapterIndexMap& adapter) = 0;
    virtual int IpRenewAddress(const IpAdapterIndexMap& adapter) = 0;
};

// How long SendARP waits for an answer, and how long a DHCP client may take to release or renew.
inline constexpr int kSendArpTimeoutMs = 3000;
inline constexpr int kDhcpTimeoutMs = 30000;

} // namespace corvale
