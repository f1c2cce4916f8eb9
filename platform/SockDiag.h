// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

#include <cstddef>
#include <cstdint>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <span>
#include <vector>

// The sock_diag netlink protocol as the connection tables use it: requests built here, replies
// decoded here. Pure code without system calls, so that tests can feed it generated messages.
namespace corvale::sockdiag {

// The kernel's TCP states (include/net/tcp_states.h); NEW_SYN_RECV is not exported to user space.
enum LinuxTcpState : uint8_t
{
    kTcpEstablished = 1,
    kTcpSynSent,
    kTcpSynRecv,
    kTcpFinWait1,
    kTcpFinWait2,
    kTcpTimeWait,
    kTcpClose,
    kTcpCloseWait,
    kTcpLastAck,
    kTcpListen,
    kTcpClosing,
    kTcpNewSynRecv,
};

// Every state from ESTABLISHED to NEW_SYN_RECV, the set `ss -a` asks for. UDP sockets use the same
// numbers: ESTABLISHED when connected, CLOSE otherwise.
inline constexpr uint32_t kAllStates = ((1u << (kTcpNewSynRecv + 1)) - 1) & ~1u;

// The table's state number (1..12) for a kernel TCP state, 0 for a state the table cannot show.
uint32_t MibTcpState(uint8_t linuxState);

// One socket seen as the IPv4 tables show it; addresses and ports in network byte order.
struct Ipv4Socket
{
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
    uint8_t state = 0;
};

// The IPv4 view of a diag message. IPv6 sockets carry IPv4 when both addresses are IPv4-mapped or
// are the wildcard of a socket that is not IPv6-only; other IPv6 sockets give false.
bool ToIpv4(const inet_diag_msg& msg, bool v6only, Ipv4Socket& out);

// One socket seen as the IPv6 tables show it; addresses and ports in network byte order.
struct Ipv6Socket
{
    uint8_t localAddr[16] = {};
    uint32_t localPort = 0;
    uint8_t remoteAddr[16] = {};
    uint32_t remotePort = 0;
    uint32_t ifindex = 0; // the interface the socket is bound to, 0 for none
    uint8_t state = 0;
};

// The IPv6 view of a diag message: the IPv6 sockets that have no IPv4 view, so that every socket
// is in exactly one of the two tables.
bool ToIpv6(const inet_diag_msg& msg, bool v6only, Ipv6Socket& out);

// Replies count only when they answer our request. Sockets come in messages of the request's type.
struct ReplyMatch
{
    uint32_t seq = 0;
    uint32_t portId = 0;
    uint16_t type = SOCK_DIAG_BY_FAMILY;
};

// What one datagram of a reply said besides its sockets.
struct ChunkResult
{
    bool done = false;        // the reply ended: NLMSG_DONE, NLMSG_ERROR or a malformed message
    int error = 0;            // errno carried by NLMSG_DONE or NLMSG_ERROR, EBADMSG for bad bytes
                              // (an error field that is no negated errno included)
    bool interrupted = false; // NLM_F_DUMP_INTR: the tables changed while the kernel dumped them
};

// Append the IPv4 rows of one datagram of a TCP or UDP dump to the table.
ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTable& rows);
ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTable& rows);
// The same, with the IPv6 rows that carry no IPv4 appended to rows6.
ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTable& rows,
                          MibTcp6Table& rows6);
ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTable& rows,
                          MibUdp6Table& rows6);
// The same into the records that also carry each socket's inode, uid and, for TCP when the dump
// asked for it (kTcpInfoExtension), its traffic.
ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTableEx& rows,
                          MibTcp6TableEx& rows6);
ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTableEx& rows,
                          MibUdp6TableEx& rows6);

// The byte counts of a TCP socket's INET_DIAG_INFO attribute (struct tcp_info): false when the
// attributes hold none or one too short to have them (kernels before 4.2, time-wait and half-open
// sockets).
bool TcpTraffic(std::span<const uint8_t> attrs, uint64_t& bytesAcked, uint64_t& bytesReceived);

// The socket an exact lookup found: its IPv4 view (found false when there is none, or it has no
// IPv4 view), its IPv6 view (found6 likewise) and its cookie.
struct LookupAnswer
{
    bool found = false;
    Ipv4Socket socket;
    bool found6 = false;
    Ipv6Socket socket6;
    uint32_t cookie[2] = {INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE};
};

// The answer to an exact lookup: one diag message, or an NLMSG_ERROR.
ChunkResult ParseLookupReply(std::span<const uint8_t> datagram, ReplyMatch match, LookupAnswer& answer);

// The request's extension bits that ask for each TCP socket's struct tcp_info.
inline constexpr uint8_t kTcpInfoExtension = 1u << (INET_DIAG_INFO - 1);

// A dump of every socket of one family and protocol in the given states. Family AF_UNSPEC asks for
// the sockets of both families in one walk of the kernel's table, which only the older request
// (TCPDIAG_GETSOCK) can do, and only for TCP; its socket messages come with that type
// (DumpReplyType). Extensions ask for attributes beside each message (kTcpInfoExtension).
std::vector<uint8_t> MakeDumpRequest(uint8_t family, uint8_t protocol, uint32_t states, uint32_t seq,
                                     uint8_t extensions = 0);

// The message type of a dump's socket messages: the request's own type.
uint16_t DumpReplyType(uint8_t family);

struct DiagRequest
{
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// A request about the one TCP socket with the row's endpoints (exact lookup or SOCK_DESTROY). For
// AF_INET6 the endpoints are written as IPv4-mapped addresses.
DiagRequest MakeTcpSocketRequest(uint16_t type, uint16_t flags, uint8_t family, const MibTcpRow& row,
                                 const uint32_t (&cookie)[2], uint32_t seq);

// The same for a row of the IPv6 table, in AF_INET6; the kernel's lookup takes the local scope id
// as the interface, which a socket bound to one must be asked with.
DiagRequest MakeTcp6SocketRequest(uint16_t type, uint16_t flags, const MibTcp6Row& row,
                                  const uint32_t (&cookie)[2], uint32_t seq);

} // namespace corvale::sockdiag
