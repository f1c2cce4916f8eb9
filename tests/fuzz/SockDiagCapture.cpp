// SPDX-License-Identifier: GPL-3.0-or-later
// Records real sock_diag replies as the seed corpus of the sockdiag harness: in a network namespace
// of its own (root only), a few sockets of every kind the tables show, then the dumps and lookups
// the program sends, each datagram of the kernel's answers written to a file of its own.
//   sockdiag_capture DIR
#include "platform/NetlinkSocket.h"
#include "platform/SockDiag.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <span>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace corvale;

namespace {

// Reads errno, so it must run straight after the failed call, and a caller holding an error code
// as a return value has to put it into errno first. It exits the process and never returns, so the
// code after a check can rely on success.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "sockdiag_capture: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void BringUpLoopback()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // The structure is zeroed and at most its size less one is copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, "lo", sizeof request.ifr_name - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        Fail("reading lo");
    // The flags just read are kept and IFF_UP is added, because SIOCSIFFLAGS sets the whole word.
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        Fail("bringing lo up");
    close(fd);
}

// Takes the port in host order and stores it in network order: 8080 (0x1F90) lies in memory as 1F
// 90.
sockaddr_in V4(const char* address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

sockaddr_in6 V6(const char* address, uint16_t port)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, address, &a.sin6_addr);
    return a;
}

int Socket(int family, int type)
{
    const int fd = socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("socket");
    return fd;
}

void Bind(int fd, const void* address, socklen_t length)
{
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, static_cast<const sockaddr*>(address), length) != 0)
        Fail("bind");
}

int Listener(int family, const void* address, socklen_t length, bool v6only)
{
    const int fd = Socket(family, SOCK_STREAM);
    if (family == AF_INET6) {
        // Set in both directions rather than left to the system's default, and before the bind,
        // since Linux refuses the change on a bound socket.
        const int only = v6only;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    Bind(fd, address, length);
    if (listen(fd, 8) != 0)
        Fail("listen");
    return fd;
}

// A connection to the address, and its accepted end.
std::pair<int, int> Connect(int listener, int family, const void* address, socklen_t length)
{
    const int client = Socket(family, SOCK_STREAM);
    // The kernel completes the handshake through the listen queue, so this blocking connect
    // returns before anyone accepts and one thread can play both ends. Each call takes its
    // connection off the queue at once, so the accept below gets the one just made. Neither end is
    // closed here: a caller that drops the pair leaves both open until the process exits.
    if (connect(client, static_cast<const sockaddr*>(address), length) != 0)
        Fail("connect");
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (server < 0)
        Fail("accept");
    return {client, server};
}

// The connection's own end as a row, ports and addresses in network order.
MibTcpRow RowOf(int fd)
{
    sockaddr_in local{}, remote{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    // getsockname overwrote the length, which is both input and output, so it is set again for the
    // second call.
    length = sizeof remote;
    getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &length);
    // The state is filled in, not queried, so the descriptor must be an established IPv4
    // connection.
    return {MIB_TCP_STATE_ESTAB, local.sin_addr.s_addr, local.sin_port, remote.sin_addr.s_addr,
            remote.sin_port};
}

// Set by main before the first recording; Save puts the slash after it.
std::string g_dir;

void Save(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = g_dir + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::printf("%s: %zu bytes\n", path.c_str(), size);
}

// Sends the request and saves every datagram of the answer until the reader says it has ended.
template <class Parse>
void Record(const std::string& name, const void* request, size_t length, uint16_t replyType, Parse parse)
{
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG)) {
        errno = error;
        Fail("netlink socket");
    }
    // The request's number is the socket's first.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(request),
                               static_cast<const uint8_t*>(request) + length);
    // The header is copied out, changed and copied back, so the byte buffer is never accessed
    // through a struct pointer. This replaces whatever number the request was built with, and the
    // caller's own bytes stay as they were.
    nlmsghdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.nlmsg_seq = sock.NextSequence();
    std::memcpy(bytes.data(), &header, sizeof header);
    if (int error = sock.Send(bytes.data(), bytes.size())) {
        errno = error;
        Fail("send");
    }
    // Built from the number actually sent and this socket's port, so that the parser can tell
    // replies to this request from others.
    const sockdiag::ReplyMatch match{header.nlmsg_seq, sock.PortId(), replyType};
    std::vector<uint8_t> buffer(64 * 1024);
    for (int n = 1;; ++n) {
        size_t got = 0;
        if (int error = sock.Receive(buffer, got)) {
            errno = error;
            Fail("receive");
        }
        // Saved before it is parsed, so the datagram that ends the answer, or reports an error, is
        // kept as well. Numbering starts at 1: a dump in two datagrams gives tcp-v4-1 and
        // tcp-v4-2. Only the bytes received are written, not the whole reused buffer.
        Save(name + "-" + std::to_string(n), buffer.data(), got);
        if (parse(std::span<const uint8_t>(buffer.data(), got), match).done)
            return;
    }
}

void RecordDump(const std::string& name, uint8_t family, uint8_t protocol)
{
    const std::vector<uint8_t> request = sockdiag::MakeDumpRequest(family, protocol, sockdiag::kAllStates, 1);
    Record(name, request.data(), request.size(), sockdiag::DumpReplyType(family),
           [protocol](std::span<const uint8_t> datagram, const sockdiag::ReplyMatch& match) {
               // The tables are new for each datagram and thrown away; parsing serves only to
               // learn whether the dump is done.
               MibTcpTable tcp;
               MibUdpTable udp;
               return protocol == IPPROTO_TCP ? sockdiag::ParseTcpChunk(datagram, match, tcp)
                                              : sockdiag::ParseUdpChunk(datagram, match, udp);
           });
}

sockdiag::LookupAnswer RecordLookup(const std::string& name, uint16_t type, uint16_t flags,
                                    const MibTcpRow& row, const uint32_t (&cookie)[2])
{
    const sockdiag::DiagRequest request =
        sockdiag::MakeTcpSocketRequest(type, flags, AF_INET, row, cookie, 1);
    sockdiag::LookupAnswer answer;
    // The lambda fills the local answer by reference, which holds because Record calls it only
    // before returning. The reply type stays SOCK_DIAG_BY_FAMILY even when the request is
    // SOCK_DESTROY.
    Record(name, &request, sizeof request, SOCK_DIAG_BY_FAMILY,
           [&answer](std::span<const uint8_t> datagram, const sockdiag::ReplyMatch& match) {
               return sockdiag::ParseLookupReply(datagram, match, answer);
           });
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sockdiag_capture DIR\n");
        return 2;
    }
    g_dir = argv[1];
    // Must come before any socket is created, since a socket belongs to the namespace current at
    // its creation. It also keeps the fixed ports below from clashing with the host's.
    if (unshare(CLONE_NEWNET) != 0)
        Fail("a network namespace of its own (run as root)");
    BringUpLoopback();

    const sockaddr_in v4Listen = V4("127.0.0.1", 8080);
    const sockaddr_in6 dualListen = V6("::", 8081);
    const sockaddr_in6 v6OnlyListen = V6("::", 8082);
    const int v4Listener = Listener(AF_INET, &v4Listen, sizeof v4Listen, false);
    const int dualListener = Listener(AF_INET6, &dualListen, sizeof dualListen, false);
    // Nothing connects here; the descriptor is left open so that the listener appears in the
    // dumps.
    Listener(AF_INET6, &v6OnlyListen, sizeof v6OnlyListen, true);

    // Established over IPv4, IPv4-mapped and pure IPv6; one closed by its client (FIN_WAIT2 and
    // CLOSE_WAIT), one closed by both ends (TIME_WAIT).
    const auto [v4Client, v4Server] = Connect(v4Listener, AF_INET, &v4Listen, sizeof v4Listen);
    const sockaddr_in6 mapped = V6("::ffff:127.0.0.1", 8081);
    Connect(dualListener, AF_INET6, &mapped, sizeof mapped);
    const sockaddr_in6 loopback6 = V6("::1", 8081);
    Connect(dualListener, AF_INET6, &loopback6, sizeof loopback6);
    const auto halfClosed = Connect(v4Listener, AF_INET, &v4Listen, sizeof v4Listen);
    // The accepted end stays open, which holds it in CLOSE_WAIT.
    close(halfClosed.first);
    const auto closed = Connect(v4Listener, AF_INET, &v4Listen, sizeof v4Listen);
    close(closed.first);
    // Gives the client's FIN time to arrive, so that the server end closes second and TIME_WAIT
    // falls to the client.
    usleep(100000);
    close(closed.second);

    const sockaddr_in udp4 = V4("127.0.0.1", 5353);
    const sockaddr_in6 udp6 = V6("::", 5354);
    const int udpServer = Socket(AF_INET, SOCK_DGRAM);
    Bind(udpServer, &udp4, sizeof udp4);
    Bind(Socket(AF_INET6, SOCK_DGRAM), &udp6, sizeof udp6);
    const int udpClient = Socket(AF_INET, SOCK_DGRAM);
    // For UDP this sends nothing: it fixes the peer and gives the socket a local port.
    if (connect(udpClient, reinterpret_cast<const sockaddr*>(&udp4), sizeof udp4) != 0)
        Fail("connect udp");
    usleep(100000);

    RecordDump("tcp-both", AF_UNSPEC, IPPROTO_TCP);
    RecordDump("tcp-v4", AF_INET, IPPROTO_TCP);
    RecordDump("tcp-v6", AF_INET6, IPPROTO_TCP);
    RecordDump("udp-v4", AF_INET, IPPROTO_UDP);
    RecordDump("udp-v6", AF_INET6, IPPROTO_UDP);

    // INET_DIAG_NOCOOKIE in both halves makes the kernel match by addresses and ports alone.
    const uint32_t anyCookie[2] = {INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE};
    const MibTcpRow connection = RowOf(v4Client);
    const sockdiag::LookupAnswer found =
        RecordLookup("lookup", SOCK_DIAG_BY_FAMILY, 0, connection, anyCookie);
    MibTcpRow gone = connection;
    // Only the remote port changes, from 8080 to 9, so no connection matches and the kernel's
    // error reply is recorded.
    gone.dwRemotePort = htons(9);
    RecordLookup("lookup-missing", SOCK_DIAG_BY_FAMILY, 0, gone, anyCookie);
    // Closing the helper's own connection, named by the cookie of the socket just found and only when
    // that is the connection asked about.
    if (!found.found || found.socket.localPort != connection.dwLocalPort ||
        found.socket.remotePort != connection.dwRemotePort) {
        std::fprintf(stderr, "sockdiag_capture: the lookup found another socket\n");
        return 1;
    }
    // Comes last because it removes the connection the lookups rely on. A successful destroy
    // returns no data, so without NLM_F_ACK there would be no datagram for Record to receive.
    RecordLookup("destroy-ack", SOCK_DESTROY, NLM_F_ACK, connection, found.cookie);
    (void)v4Server;
    return 0;
}
