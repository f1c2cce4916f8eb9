// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxIpHelper.h"

#include "platform/NetlinkSocket.h"
#include "platform/SockDiag.h"
#include "platform/SocketOwners.h"
#include "platform/TableSort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace corvale {

namespace {

// A dump that the kernel marks inconsistent is read again, but not for ever.
constexpr int kDumpAttempts = 4;

// Size hints start unknown.
constexpr size_t kUnknownSize = SIZE_MAX;

// Dump datagrams are at most 32 KiB; the buffer grows when the kernel says a datagram is larger.
constexpr size_t kReceiveBuffer = 64 * 1024;

constexpr uint8_t kFamilies[] = {AF_INET, AF_INET6};

// The rows of one dump: the IPv4 table, and the IPv6 table when the read asks for it.
template <class Table, class Table6> struct Parts
{
    Table v4;
    Table6 v6;
};

// The last sizes of a protocol's tables, so that the next read reserves once instead of growing.
struct SizeHints
{
    std::atomic<size_t> v4{kUnknownSize};
    std::atomic<size_t> v6{kUnknownSize};
};

void Sort(MibTcpTable& table)
{
    SortTcpTable(table);
}
void Sort(MibUdpTable& table)
{
    SortUdpTable(table);
}
void Sort(MibTcp6Table& table)
{
    SortTcp6Table(table);
}
void Sort(MibUdp6Table& table)
{
    SortUdp6Table(table);
}
bool Before(const MibTcpRow& a, const MibTcpRow& b)
{
    return TcpRowBefore(a, b);
}
bool Before(const MibUdpRow& a, const MibUdpRow& b)
{
    return UdpRowBefore(a, b);
}
bool Before(const MibTcp6Row& a, const MibTcp6Row& b)
{
    return Tcp6RowBefore(a, b);
}
bool Before(const MibUdp6Row& a, const MibUdp6Row& b)
{
    return Udp6RowBefore(a, b);
}
// The rows with the inodes sort as their endpoints do (the fields before them).
template <class Row> void Sort(std::vector<Row>& table)
{
    std::sort(table.begin(), table.end(), [](const Row& a, const Row& b) { return Before(a, b); });
}

template <class Table> void Reserve(Table& table, const std::atomic<size_t>& hint)
{
    if (const size_t rows = hint.load(std::memory_order_relaxed); rows != kUnknownSize)
        table.reserve(rows + rows / 8);
}

// Appends part to table; with sorted, both are sorted and so is the result.
template <class Table> void Merge(Table& table, const Table& part, bool sorted)
{
    if (part.empty())
        return;
    const auto middle = static_cast<std::ptrdiff_t>(table.size());
    table.insert(table.end(), part.begin(), part.end());
    if (sorted)
        std::inplace_merge(table.begin(), table.begin() + middle, table.end(),
                           [](const auto& a, const auto& b) { return Before(a, b); });
}

// Reads one dump of a family (AF_UNSPEC: both, TCP only) to its end, on a socket of its own,
// appending rows to parts; interrupted tells whether the kernel flagged the dump as inconsistent.
template <class Out, class Parse>
int ReadDump(uint8_t family, uint8_t protocol, uint8_t extensions, Out& parts, bool& interrupted, Parse parse)
{
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG))
        return error;
    const uint32_t seq = sock.NextSequence();
    const std::vector<uint8_t> request =
        sockdiag::MakeDumpRequest(family, protocol, sockdiag::kAllStates, seq, extensions);
    if (int error = sock.Send(request.data(), request.size()))
        return error;
    const sockdiag::ReplyMatch match{seq, sock.PortId(), sockdiag::DumpReplyType(family)};
    std::vector<uint8_t> buffer(kReceiveBuffer);
    for (;;) {
        size_t length = 0;
        if (int error = sock.Receive(buffer, length))
            return error;
        const sockdiag::ChunkResult chunk =
            parse(std::span<const uint8_t>(buffer.data(), length), match, parts);
        interrupted = interrupted || chunk.interrupted;
        if (chunk.done)
            return chunk.error;
    }
}

// Fills table with the IPv4 view of every socket of the protocol, and table6 (when given) with the
// IPv6 sockets that carry no IPv4, from one dump per family given. Linux keeps one socket table for
// every network namespace, and each dump walks all of it, other namespaces' sockets too: a read
// sends as few dumps as it can, and both families' rows come from the same dumps. Two dumps run
// side by side, the second on a thread of its own (new threads share the caller's network
// namespace); with sort, each sorts its own rows, which are merged at the end.
template <class Table, class Table6, class Parse>
int ReadTables(uint8_t protocol, std::initializer_list<uint8_t> families, Table& table, Table6* table6,
               bool sorted, SizeHints& hints, Parse parse, uint8_t extensions = 0)
{
    using Out = Parts<Table, Table6>;
    const std::vector<uint8_t> jobs(families);
    // The first dump fills the caller's tables (their storage lent to it), the others their own.
    std::vector<Out> parts(jobs.size());
    parts[0].v4.swap(table);
    if (table6)
        parts[0].v6.swap(*table6);
    const auto giveBack = [&](int result) {
        if (result != 0) {
            parts[0].v4.clear();
            parts[0].v6.clear();
        }
        table.swap(parts[0].v4);
        if (table6)
            table6->swap(parts[0].v6);
        return result;
    };

    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        std::vector<int> errors(jobs.size(), 0);
        std::vector<char> interrupted(jobs.size(), 0);
        for (Out& part : parts) {
            part.v4.clear();
            part.v6.clear();
        }
        Reserve(parts[0].v4, hints.v4);
        if (table6)
            Reserve(parts[0].v6, hints.v6);
        const auto run = [&](size_t i) {
            bool flagged = false;
            Out& part = parts[i];
            errors[i] = ReadDump(jobs[i], protocol, extensions, part, flagged, parse);
            interrupted[i] = flagged;
            if (sorted && errors[i] == 0 && !flagged) {
                Sort(part.v4);
                Sort(part.v6);
            }
        };

        std::vector<std::thread> threads;
        threads.reserve(jobs.size());
        size_t started = 1;
        try {
            for (; started < jobs.size(); ++started)
                threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            // Fewer threads to be had: the rest run here, one after the other.
        }
        run(0);
        for (size_t i = started; i < jobs.size(); ++i)
            run(i);
        for (std::thread& thread : threads)
            thread.join();

        for (int error : errors) {
            if (error != 0)
                return giveBack(error);
        }
        if (std::find(interrupted.begin(), interrupted.end(), 1) == interrupted.end()) {
            for (size_t i = 1; i < jobs.size(); ++i) {
                Merge(parts[0].v4, parts[i].v4, sorted);
                Merge(parts[0].v6, parts[i].v6, sorted);
            }
            hints.v4.store(parts[0].v4.size(), std::memory_order_relaxed);
            if (table6)
                hints.v6.store(parts[0].v6.size(), std::memory_order_relaxed);
            return giveBack(0);
        }
    }
    return giveBack(EAGAIN);
}

SizeHints g_tcpRows;
SizeHints g_udpRows;

// Whether the kernel answers the older request that dumps both families in one walk; unknown until
// the first TCP read asks.
enum class Support : int
{
    Unknown,
    Yes,
    No
};
std::atomic<Support> g_bothFamilies{Support::Unknown};

// What a kernel answers a request type it does not know.
bool IsUnknownRequest(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOENT;
}

// Sends one request about a single TCP socket and reads the kernel's answer.
int AskAboutSocket(NetlinkSocket& sock, std::vector<uint8_t>& buffer, const sockdiag::DiagRequest& request,
                   sockdiag::LookupAnswer& answer)
{
    if (int error = sock.Send(&request, sizeof request))
        return error;
    const sockdiag::ReplyMatch match{request.header.nlmsg_seq, sock.PortId()};
    for (;;) {
        size_t length = 0;
        if (int error = sock.Receive(buffer, length))
            return error;
        const sockdiag::ChunkResult chunk =
            sockdiag::ParseLookupReply(std::span<const uint8_t>(buffer.data(), length), match, answer);
        if (chunk.done)
            return chunk.error;
    }
}

// The socket found is the connection the row names: its four endpoints are exactly the row's, and it
// is a connection, not a listener (a listener's own endpoints, remote 0.0.0.0:0, name it exactly).
bool IsRowsConnection(const sockdiag::LookupAnswer& found, const MibTcpRow& row)
{
    const sockdiag::Ipv4Socket& s = found.socket;
    const uint32_t state = sockdiag::MibTcpState(s.state);
    return found.found && state != 0 && state != MIB_TCP_STATE_LISTEN && s.localAddr == row.dwLocalAddr &&
           s.localPort == row.dwLocalPort && s.remoteAddr == row.dwRemoteAddr &&
           s.remotePort == row.dwRemotePort;
}

// The same for an IPv6 row, whose scope ids are the interface the socket is bound to. A socket that
// carries IPv4 is never the row's: it is a row of the IPv4 table.
bool IsRowsConnection(const sockdiag::LookupAnswer& found, const MibTcp6Row& row)
{
    const sockdiag::Ipv6Socket& s = found.socket6;
    const uint32_t state = sockdiag::MibTcpState(s.state);
    return found.found6 && state != 0 && state != MIB_TCP_STATE_LISTEN &&
           std::memcmp(s.localAddr, row.ucLocalAddr, sizeof s.localAddr) == 0 &&
           s.localPort == row.dwLocalPort &&
           std::memcmp(s.remoteAddr, row.ucRemoteAddr, sizeof s.remoteAddr) == 0 &&
           s.remotePort == row.dwRemotePort && s.ifindex == row.dwLocalScopeId &&
           s.ifindex == row.dwRemoteScopeId;
}

// Closes the socket with the row's endpoints; request(type, flags, cookie, seq) names them in one
// address family. The kernel's lookup falls back to a listener on the local port when the
// connection is gone, so the socket found is checked first and then named by its cookie: a
// connection that has just closed never takes its listener with it, and no request ever closes a
// listener.
template <class Row, class Request>
int DestroyChecked(NetlinkSocket& sock, std::vector<uint8_t>& buffer, const Row& row, Request request)
{
    const uint32_t anyCookie[2] = {INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE};
    sockdiag::LookupAnswer found;
    if (int error = AskAboutSocket(sock, buffer,
                                   request(SOCK_DIAG_BY_FAMILY, 0, anyCookie, sock.NextSequence()), found))
        return error;
    if (!IsRowsConnection(found, row))
        return ENOENT;
    sockdiag::LookupAnswer ack;
    return AskAboutSocket(sock, buffer, request(SOCK_DESTROY, NLM_F_ACK, found.cookie, sock.NextSequence()),
                          ack);
}

// TCP in one walk of the table for both families; the IPv6 walk alone would cost a fifth more. A
// kernel without the older request gets one dump per family.
template <class Table, class Table6, class Parse>
int ReadTcp(Table& table, Table6* table6, bool sorted, Parse parse, uint8_t extensions = 0)
{
    const Support support = g_bothFamilies.load(std::memory_order_relaxed);
    if (support != Support::No) {
        const int error =
            ReadTables(IPPROTO_TCP, {AF_UNSPEC}, table, table6, sorted, g_tcpRows, parse, extensions);
        if (support == Support::Yes || !IsUnknownRequest(error)) {
            if (error == 0)
                g_bothFamilies.store(Support::Yes, std::memory_order_relaxed);
            return error;
        }
        g_bothFamilies.store(Support::No, std::memory_order_relaxed);
    }
    return ReadTables(IPPROTO_TCP, {AF_INET, AF_INET6}, table, table6, sorted, g_tcpRows, parse, extensions);
}

// The parsers of a read of the IPv4 table alone and of one of both tables.
constexpr auto kTcp4 = [](std::span<const uint8_t> datagram, sockdiag::ReplyMatch match, auto& out) {
    return sockdiag::ParseTcpChunk(datagram, match, out.v4);
};
constexpr auto kTcp46 = [](std::span<const uint8_t> datagram, sockdiag::ReplyMatch match, auto& out) {
    return sockdiag::ParseTcpChunk(datagram, match, out.v4, out.v6);
};
constexpr auto kUdp4 = [](std::span<const uint8_t> datagram, sockdiag::ReplyMatch match, auto& out) {
    return sockdiag::ParseUdpChunk(datagram, match, out.v4);
};
constexpr auto kUdp46 = [](std::span<const uint8_t> datagram, sockdiag::ReplyMatch match, auto& out) {
    return sockdiag::ParseUdpChunk(datagram, match, out.v4, out.v6);
};

} // namespace

int LinuxIpHelper::GetTcpTable(MibTcpTable& table, bool sorted)
{
    return ReadTcp(table, static_cast<MibTcp6Table*>(nullptr), sorted, kTcp4);
}

int LinuxIpHelper::GetTcpTables(MibTcpTable& table, MibTcp6Table& table6, bool sorted)
{
    return ReadTcp(table, &table6, sorted, kTcp46);
}

// UDP has no request for both families; its IPv6 walk costs little beside the TCP read.
int LinuxIpHelper::GetUdpTable(MibUdpTable& table, bool sorted)
{
    return ReadTables(IPPROTO_UDP, {AF_INET, AF_INET6}, table, static_cast<MibUdp6Table*>(nullptr), sorted,
                      g_udpRows, kUdp4);
}

int LinuxIpHelper::GetUdpTables(MibUdpTable& table, MibUdp6Table& table6, bool sorted)
{
    return ReadTables(IPPROTO_UDP, {AF_INET, AF_INET6}, table, &table6, sorted, g_udpRows, kUdp46);
}

int LinuxIpHelper::GetTcpTablesEx(MibTcpTableEx& table, MibTcp6TableEx& table6, bool sorted, uint32_t flags)
{
    const uint8_t extensions = (flags & kReadTraffic) ? sockdiag::kTcpInfoExtension : 0;
    return ReadTcp(table, &table6, sorted, kTcp46, extensions);
}

int LinuxIpHelper::GetUdpTablesEx(MibUdpTableEx& table, MibUdp6TableEx& table6, bool sorted)
{
    return ReadTables(IPPROTO_UDP, {AF_INET, AF_INET6}, table, &table6, sorted, g_udpRows, kUdp46);
}

std::unique_ptr<SocketOwnerSource> LinuxIpHelper::NewOwnerSource()
{
    return std::make_unique<ProcOwnerSource>();
}

int LinuxIpHelper::SetTcpEntry(const MibTcpRow& row)
{
    if (row.dwState != MIB_TCP_STATE_DELETE_TCB)
        return EINVAL;
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG))
        return error;
    std::vector<uint8_t> buffer(kReceiveBuffer);
    // The IPv4 lookup finds IPv6 sockets that carry the connection over IPv4 too, since the kernel
    // hashes those by their IPv4 addresses; their IPv4-mapped form is asked for as well, in case a
    // kernel does not.
    int error = ENOENT;
    for (uint8_t family : kFamilies) {
        error = DestroyChecked(
            sock, buffer, row, [&](uint16_t type, uint16_t flags, const uint32_t(&cookie)[2], uint32_t seq) {
                return sockdiag::MakeTcpSocketRequest(type, flags, family, row, cookie, seq);
            });
        if (error != ENOENT)
            break;
    }
    return error;
}

// Only pure IPv6 connections: an IPv6 socket that carries IPv4 is closed through its IPv4 row.
int LinuxIpHelper::SetTcp6Entry(const MibTcp6Row& row)
{
    if (row.dwState != MIB_TCP_STATE_DELETE_TCB)
        return EINVAL;
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG))
        return error;
    std::vector<uint8_t> buffer(kReceiveBuffer);
    return DestroyChecked(sock, buffer, row,
                          [&](uint16_t type, uint16_t flags, const uint32_t(&cookie)[2], uint32_t seq) {
                              return sockdiag::MakeTcp6SocketRequest(type, flags, row, cookie, seq);
                          });
}

} // namespace corvale
