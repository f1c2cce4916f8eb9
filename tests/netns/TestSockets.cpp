// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/TestSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvale::test {

namespace {

// Makes TCP and UDP sockets from textual IPv4 and IPv6 addresses and turns their endpoints into
// the rows and error numbers that tests compare. MakeAddr parses the text into a SockAddr, and
// Bound creates, configures and binds a socket from it; the listening, UDP and fixed-local-port
// helpers build on Bound. Ownership travels as an Fd, so an early return closes the descriptor
// through the destructor and the caller sees an invalid Fd. RowOf and Row6Of read the endpoints
// back from the kernel and leave addresses and ports in network byte order.
struct SockAddr
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

SockAddr MakeAddr(const std::string& addr, uint16_t port)
{
    SockAddr result;
    // A colon decides the family: IPv4 text has none, while IPv6 text has at least two, even "::".
    if (addr.find(':') == std::string::npos) {
        auto* in = reinterpret_cast<sockaddr_in*>(&result.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        inet_pton(AF_INET, addr.c_str(), &in->sin_addr);
        result.length = sizeof *in;
        result.family = AF_INET;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        // inet_pton takes no zone suffix, so it is split off first. In "fe80::1%veth0" percent is
        // 7, which leaves "fe80::1" to parse and "veth0" to look up. Without a suffix percent is
        // npos and substr returns the whole text.
        const size_t percent = addr.find('%');
        inet_pton(AF_INET6, addr.substr(0, percent).c_str(), &in6->sin6_addr);
        if (percent != std::string::npos)
            in6->sin6_scope_id = if_nametoindex(addr.substr(percent + 1).c_str());
        result.length = sizeof *in6;
        result.family = AF_INET6;
    }
    return result;
}

// The options are set before bind because the kernel consults them when it checks the port for
// conflicts. A failing step returns an empty Fd, and sock closes the half-made socket as it goes
// out of scope.
Fd Bound(int type, const std::string& addr, uint16_t port, bool v6only, bool reusePort = false)
{
    const SockAddr sa = MakeAddr(addr, port);
    Fd sock(socket(sa.family, type | SOCK_CLOEXEC, 0));
    if (!sock.Valid())
        return sock;
    const int on = 1;
    // Written out in both cases, so that a dual-stack or IPv6-only socket does not depend on the
    // system default (net.ipv6.bindv6only).
    const int v6 = v6only ? 1 : 0;
    setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (reusePort && setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        return Fd();
    if (sa.family == AF_INET6 && setsockopt(sock.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6, sizeof v6) != 0)
        return Fd();
    if (bind(sock.Get(), reinterpret_cast<const sockaddr*>(&sa.storage), sa.length) != 0)
        return Fd();
    return sock;
}

// The IPv4 address and port of a socket address; IPv4-mapped and wildcard IPv6 addresses unwrapped.
void Unwrap(const sockaddr_storage& ss, uint32_t& addr, uint32_t& port)
{
    if (ss.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
        addr = in->sin_addr.s_addr;
        port = in->sin_port;
    } else {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&ss);
        std::memcpy(&addr, in6->sin6_addr.s6_addr + 12, sizeof addr);
        port = in6->sin6_port;
    }
}

} // namespace

Fd::~Fd()
{
    if (m_fd >= 0)
        close(m_fd);
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    // On self-assignment the close below would hit the very descriptor that Release then hands
    // back.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

int Fd::Release()
{
    const int fd = m_fd;
    // With -1 left behind, the destructor no longer closes the descriptor; the caller of Release
    // has to.
    m_fd = -1;
    return fd;
}

Fd TcpListen(const std::string& addr, uint16_t port, bool v6only)
{
    Fd sock = Bound(SOCK_STREAM, addr, port, v6only);
    if (sock.Valid() && listen(sock.Get(), 4096) != 0)
        return Fd();
    return sock;
}

Fd TcpConnect(const std::string& addr, uint16_t port)
{
    const SockAddr sa = MakeAddr(addr, port);
    Fd sock(socket(sa.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.Valid() && connect(sock.Get(), reinterpret_cast<const sockaddr*>(&sa.storage), sa.length) != 0)
        return Fd();
    return sock;
}

// Binding before connecting fixes the source address and port; connect alone would let the kernel
// choose an ephemeral port.
Fd TcpConnectFrom(const std::string& localAddr, uint16_t localPort, const std::string& addr, uint16_t port)
{
    const SockAddr sa = MakeAddr(addr, port);
    Fd sock = Bound(SOCK_STREAM, localAddr, localPort, false);
    if (sock.Valid() && connect(sock.Get(), reinterpret_cast<const sockaddr*>(&sa.storage), sa.length) != 0)
        return Fd();
    return sock;
}

Fd TcpConnectNonBlocking(const std::string& addr, uint16_t port)
{
    const SockAddr sa = MakeAddr(addr, port);
    Fd sock(socket(sa.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // EINPROGRESS is the normal answer of a non-blocking connect whose handshake is still under
    // way, so it counts as success.
    if (sock.Valid() && connect(sock.Get(), reinterpret_cast<const sockaddr*>(&sa.storage), sa.length) != 0 &&
        errno != EINPROGRESS)
        return Fd();
    return sock;
}

Fd TcpAccept(const Fd& listener)
{
    // Close-on-exec is asked for again because an accepted socket does not inherit it from the
    // listener.
    return Fd(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

Fd UdpBind(const std::string& addr, uint16_t port, bool v6only)
{
    return Bound(SOCK_DGRAM, addr, port, v6only);
}

Fd TcpListenReusePort(const std::string& addr, uint16_t port, bool v6only)
{
    Fd sock = Bound(SOCK_STREAM, addr, port, v6only, true);
    if (sock.Valid() && listen(sock.Get(), 4096) != 0)
        return Fd();
    return sock;
}

Fd UdpBindReusePort(const std::string& addr, uint16_t port)
{
    return Bound(SOCK_DGRAM, addr, port, false, true);
}

// Sends no packet: connecting a UDP socket only fixes its peer, after which ICMP errors from that
// peer can be reported on it. The result is 0 or the errno value.
int UdpConnect(const Fd& sock, const std::string& addr, uint16_t port)
{
    const SockAddr sa = MakeAddr(addr, port);
    return connect(sock.Get(), reinterpret_cast<const sockaddr*>(&sa.storage), sa.length) == 0 ? 0 : errno;
}

MibTcpRow RowOf(const Fd& sock, uint32_t state)
{
    MibTcpRow row;
    row.dwState = state;
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t length = sizeof local;
    getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&local), &length);
    length = sizeof remote;
    if (getpeername(sock.Get(), reinterpret_cast<sockaddr*>(&remote), &length) != 0)
        remote.ss_family = local.ss_family;
    Unwrap(local, row.dwLocalAddr, row.dwLocalPort);
    Unwrap(remote, row.dwRemoteAddr, row.dwRemotePort);
    return row;
}

MibTcp6Row Row6Of(const Fd& sock, uint32_t state)
{
    MibTcp6Row row;
    row.dwState = state;
    sockaddr_in6 local{};
    sockaddr_in6 remote{};
    socklen_t length = sizeof local;
    getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&local), &length);
    length = sizeof remote;
    getpeername(sock.Get(), reinterpret_cast<sockaddr*>(&remote), &length);
    std::memcpy(row.ucLocalAddr, &local.sin6_addr, sizeof row.ucLocalAddr);
    std::memcpy(row.ucRemoteAddr, &remote.sin6_addr, sizeof row.ucRemoteAddr);
    row.dwLocalPort = local.sin6_port;
    row.dwRemotePort = remote.sin6_port;
    int ifindex = 0;
    length = sizeof ifindex;
    // The index stays 0 for a socket bound to no interface, and so do both scope ids.
    getsockopt(sock.Get(), SOL_SOCKET, SO_BINDTOIFINDEX, &ifindex, &length);
    row.dwLocalScopeId = row.dwRemoteScopeId = static_cast<uint32_t>(ifindex);
    return row;
}

MibTcp6Row Row6(uint32_t state, const std::string& local, uint16_t localPort, const std::string& remote,
                uint16_t remotePort, uint32_t scope)
{
    MibTcp6Row row;
    row.dwState = state;
    inet_pton(AF_INET6, local.c_str(), row.ucLocalAddr);
    inet_pton(AF_INET6, remote.c_str(), row.ucRemoteAddr);
    row.dwLocalPort = htons(localPort);
    row.dwRemotePort = htons(remotePort);
    row.dwLocalScopeId = row.dwRemoteScopeId = scope;
    return row;
}

uint32_t Ipv4(const std::string& dotted)
{
    in_addr addr{};
    inet_pton(AF_INET, dotted.c_str(), &addr);
    return addr.s_addr;
}

// Port 80 is 0x0050 and becomes 0x5000 on a little-endian machine, the same value RowOf copies out
// of sin_port.
uint32_t Port(uint16_t port)
{
    return htons(port);
}

int ReceiveError(const Fd& sock, int waitMs)
{
    // poll also reports POLLERR and POLLHUP, though only POLLIN is asked for, so a reset or an
    // ICMP error ends the wait as well.
    pollfd pfd{sock.Get(), POLLIN, 0};
    if (poll(&pfd, 1, waitMs) != 1)
        return ETIMEDOUT;
    char byte;
    // This takes the pending error off the socket, or consumes one byte of a stream or a whole
    // datagram, so a second call sees what comes next.
    return recv(sock.Get(), &byte, 1, MSG_DONTWAIT) < 0 ? errno : 0;
}

// Reads the thread's sets, changes one bit and writes them back, which leaves the other
// capabilities as they were. Switching on touches the effective set only, so it fails once the
// capability has left the permitted set.
bool SetNetAdmin(bool on, bool permanently)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Version 3 spreads the capabilities over two 32-bit words. CAP_NET_ADMIN is 12, so this is
    // bit 12 (0x1000) of word 0.
    const uint32_t bit = 1u << (CAP_NET_ADMIN % 32);
    __user_cap_data_struct& word = data[CAP_NET_ADMIN / 32];
    if (on) {
        word.effective |= bit;
    } else {
        word.effective &= ~bit;
        if (permanently) {
            word.permitted &= ~bit;
            word.inheritable &= ~bit;
        }
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace corvale::test
