#include "platform/LinuxIpHelper.h"

#include "platform/NetlinkSocket.h"
#include "platform/SockDiag.h"
#include "platform/TableSort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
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

// Reads one dump of a family (AF_UNSPEC: both, TCP only) to its end, on a socket of its own,
// appending rows to table; interrupted tells whether the kernel flagged the dump as inconsistent.
template <class Table, class Parse>
int ReadDump(uint8_t family, uint8_t protocol, Table& table, bool& interrupted, Parse parse)
{
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG))
        return error;
    const uint32_t seq = sock.NextSequence();
    const std::vector<uint8_t> request =
        sockdiag::MakeDumpRequest(family, protocol, sockdiag::kAllStates, seq);
    if (int error = sock.Send(request.data(), request.size()))
        return error;
    const sockdiag::ReplyMatch match{seq, sock.PortId(), sockdiag::DumpReplyType(family)};
    std::vector<uint8_t> buffer(kReceiveBuffer);
    for (;;) {
        size_t length = 0;
        if (int error = sock.Receive(buffer, length))
            return error;
        const sockdiag::ChunkResult chunk =
            parse(std::span<const uint8_t>(buffer.data(), length), match, table);
        interrupted = interrupted || chunk.interrupted;
        if (chunk.done)
            return chunk.error;
    }
}

// Fills table with the IPv4 view of every socket of the protocol, from one dump per family given.
// Linux keeps one socket table for every network namespace, and each dump walks all of it, other
// namespaces' sockets too: a read sends as few dumps as it can. Two dumps run side by side, the
// second on a thread of its own (new threads share the caller's network namespace); with sort, each
// sorts its own rows, which are merged at the end. sizeHint remembers the last size, so that the
// next read reserves once instead of growing.
template <class Table, class Parse, class Sort, class Before>
int ReadTable(uint8_t protocol, std::initializer_list<uint8_t> families, Table& table, bool sorted,
              std::atomic<size_t>& sizeHint, Parse parse, Sort sort, Before before)
{
    const std::vector<uint8_t> jobs(families);
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        // The first dump fills the caller's table, the others tables of their own.
        std::vector<Table> rows(jobs.size());
        std::vector<int> errors(jobs.size(), 0);
        std::vector<char> interrupted(jobs.size(), 0);
        table.clear();
        if (const size_t hint = sizeHint.load(std::memory_order_relaxed); hint != kUnknownSize)
            table.reserve(hint + hint / 8);
        const auto run = [&](size_t i) {
            bool flagged = false;
            Table& part = i == 0 ? table : rows[i];
            errors[i] = ReadDump(jobs[i], protocol, part, flagged, parse);
            interrupted[i] = flagged;
            if (sorted && errors[i] == 0 && !flagged)
                sort(part);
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
            if (error != 0) {
                table.clear();
                return error;
            }
        }
        if (std::find(interrupted.begin(), interrupted.end(), 1) == interrupted.end()) {
            for (size_t i = 1; i < jobs.size(); ++i) {
                const auto middle = static_cast<std::ptrdiff_t>(table.size());
                table.insert(table.end(), rows[i].begin(), rows[i].end());
                if (sorted)
                    std::inplace_merge(table.begin(), table.begin() + middle, table.end(), before);
            }
            sizeHint.store(table.size(), std::memory_order_relaxed);
            return 0;
        }
    }
    table.clear();
    return EAGAIN;
}

std::atomic<size_t> g_tcpRows{kUnknownSize};
std::atomic<size_t> g_udpRows{kUnknownSize};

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
bool IsRowsConnection(const sockdiag::Ipv4Socket& s, const MibTcpRow& row)
{
    const uint32_t state = sockdiag::MibTcpState(s.state);
    return state != 0 && state != MIB_TCP_STATE_LISTEN && s.localAddr == row.dwLocalAddr &&
           s.localPort == row.dwLocalPort && s.remoteAddr == row.dwRemoteAddr &&
           s.remotePort == row.dwRemotePort;
}

// Closes the socket with the row's endpoints, looked up in one address family. The kernel's lookup
// falls back to a listener on the local port when the connection is gone, so the socket found is
// checked first and then named by its cookie: a connection that has just closed never takes its
// listener with it, and no request ever closes a listener.
int DestroyInFamily(NetlinkSocket& sock, std::vector<uint8_t>& buffer, uint8_t family, const MibTcpRow& row)
{
    const uint32_t anyCookie[2] = {INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE};
    sockdiag::LookupAnswer found;
    if (int error = AskAboutSocket(sock, buffer,
                                   sockdiag::MakeTcpSocketRequest(SOCK_DIAG_BY_FAMILY, 0, family, row,
                                                                  anyCookie, sock.NextSequence()),
                                   found))
        return error;
    if (!found.found || !IsRowsConnection(found.socket, row))
        return ENOENT;
    sockdiag::LookupAnswer ack;
    return AskAboutSocket(sock, buffer,
                          sockdiag::MakeTcpSocketRequest(SOCK_DESTROY, NLM_F_ACK, family, row, found.cookie,
                                                         sock.NextSequence()),
                          ack);
}

} // namespace

// TCP in one walk of the table for both families; the IPv6 walk alone would cost a fifth more. A
// kernel without the older request gets one dump per family.
int LinuxIpHelper::GetTcpTable(MibTcpTable& table, bool sorted)
{
    const Support support = g_bothFamilies.load(std::memory_order_relaxed);
    if (support != Support::No) {
        const int error = ReadTable(IPPROTO_TCP, {AF_UNSPEC}, table, sorted, g_tcpRows,
                                    sockdiag::ParseTcpChunk, SortTcpTable, TcpRowBefore);
        if (support == Support::Yes || !IsUnknownRequest(error)) {
            if (error == 0)
                g_bothFamilies.store(Support::Yes, std::memory_order_relaxed);
            return error;
        }
        g_bothFamilies.store(Support::No, std::memory_order_relaxed);
    }
    return ReadTable(IPPROTO_TCP, {AF_INET, AF_INET6}, table, sorted, g_tcpRows, sockdiag::ParseTcpChunk,
                     SortTcpTable, TcpRowBefore);
}

// UDP has no request for both families; its IPv6 walk costs little beside the TCP read.
int LinuxIpHelper::GetUdpTable(MibUdpTable& table, bool sorted)
{
    return ReadTable(IPPROTO_UDP, {AF_INET, AF_INET6}, table, sorted, g_udpRows, sockdiag::ParseUdpChunk,
                     SortUdpTable, UdpRowBefore);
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
        error = DestroyInFamily(sock, buffer, family, row);
        if (error != ENOENT)
            break;
    }
    return error;
}

} // namespace corvale
