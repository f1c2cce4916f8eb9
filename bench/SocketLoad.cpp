// SPDX-License-Identifier: GPL-3.0-or-later
#include "SocketLoad.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::bench {

namespace {

constexpr uint16_t kPort = 5000;
constexpr size_t kSpareFds = 64;

// The most sockets one helper can hold once it has raised its descriptor limit to the hard limit.
size_t SocketsPerHelper()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t hard = limit.rlim_max == RLIM_INFINITY ? 1 << 20 : limit.rlim_max;
    return static_cast<size_t>(hard) > 2 * kSpareFds ? static_cast<size_t>(hard) - kSpareFds : 1;
}

// What one helper opens.
struct Plan
{
    size_t udp = 0;       // bound UDP sockets, half of them connected
    size_t listeners = 0; // idle TCP listeners besides the one that accepts
    bool ipv6 = false;    // a pure IPv6 listener with 4 pairs and a dual-stack one with 4 mapped pairs
    size_t pureIpv6 = 0;  // sockets without IPv4
    size_t pairs6 = 0;    // pure IPv6 pairs to a listener of their own, besides the IPv4 pairs
};

constexpr size_t kMixedFrom = 64;
constexpr size_t kIpv6Pairs = 4;
constexpr size_t kIdleListeners = 4;

bool IsMixed(SocketLoad::Kind kind)
{
    return kind == SocketLoad::Kind::Mixed || kind == SocketLoad::Kind::MixedIpv6;
}

Plan PlanFor(SocketLoad::Kind kind, size_t index, size_t sockets)
{
    Plan plan;
    if (IsMixed(kind) && sockets >= kMixedFrom) {
        plan.udp = sockets * 2 / 100 / 2 * 2;
        plan.listeners = kIdleListeners;
        plan.ipv6 = index == 0;
        plan.pureIpv6 = plan.ipv6 ? 1 + 2 * kIpv6Pairs : 0;
    }
    size_t tcp = sockets - plan.udp - plan.listeners - (plan.ipv6 ? 2 * (1 + 2 * kIpv6Pairs) : 0);
    if (kind == SocketLoad::Kind::MixedIpv6 && tcp >= kMixedFrom) {
        // Of the rest, a listener on ::1 and half of the pairs.
        plan.pairs6 = (tcp - 2) / 4;
        plan.pureIpv6 += 1 + 2 * plan.pairs6;
        tcp -= 1 + 2 * plan.pairs6;
    }
    // The accepting listener and pairs: an even rest gets one more idle listener.
    if (tcp % 2 == 0)
        ++plan.listeners;
    return plan;
}

in_addr_t Loopback(uint32_t second, uint32_t third, uint32_t fourth)
{
    return htonl(0x7f000000u | second << 16 | third << 8 | fourth);
}

// A socket address of either family.
struct Endpoint
{
    sockaddr_storage sa{};
    socklen_t length = 0;
    int family = AF_INET;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&sa); }
};

Endpoint V4(in_addr_t addr, uint16_t port)
{
    Endpoint e;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = addr;
    sin.sin_port = htons(port);
    std::memcpy(&e.sa, &sin, sizeof sin);
    e.length = sizeof sin;
    return e;
}

// An IPv6 address from text ("::1", "::ffff:127.0.0.1", "::").
Endpoint V6(const char* text, uint16_t port)
{
    Endpoint e;
    sockaddr_in6 sin6{};
    sin6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &sin6.sin6_addr);
    sin6.sin6_port = htons(port);
    std::memcpy(&e.sa, &sin6, sizeof sin6);
    e.length = sizeof sin6;
    e.family = AF_INET6;
    return e;
}

// IPv6 listeners take IPv4 connections too.
int Listener(const Endpoint& at)
{
    const int fd = socket(at.family, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Connections of an earlier load may linger in TIME_WAIT on the same address.
    const int on = 1;
    const int off = 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (at.family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    if (bind(fd, at.Get(), at.length) != 0 || listen(fd, 4096) != 0)
        return -1;
    return fd;
}

// Connects `pairs` clients to the listener at `to` and accepts them; 0 or errno.
int Pairs(int listener, const Endpoint& to, size_t pairs)
{
    for (size_t i = 0; i < pairs; ++i) {
        const int client = socket(to.family, SOCK_STREAM, 0);
        if (client < 0 || connect(client, to.Get(), to.length) != 0)
            return errno;
        if (accept(listener, nullptr, nullptr) < 0)
            return errno;
    }
    return 0;
}

// UDP sockets bound on addr, every second one connected to the first; 0 or errno.
int UdpSockets(in_addr_t addr, size_t count)
{
    sockaddr_in first{};
    for (size_t i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const Endpoint at = V4(addr, 0);
        if (fd < 0 || bind(fd, at.Get(), at.length) != 0)
            return errno;
        if (i == 0) {
            socklen_t length = sizeof first;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&first), &length) != 0)
                return errno;
        } else if (i % 2 == 1 && connect(fd, reinterpret_cast<const sockaddr*>(&first), sizeof first) != 0) {
            return errno;
        }
    }
    return 0;
}

// Opens the helper's share of the load: a listener on its own loopback address and pairs connected
// to it, plus what the plan adds. 0 or errno.
int OpenSockets(SocketLoad::Kind kind, size_t index, size_t sockets)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const Plan plan = PlanFor(kind, index, sockets);
    // 127.0.1.x keeps each helper's connections in a port space of their own.
    const in_addr_t addr = Loopback(0, 1, static_cast<uint32_t>(index % 250) + 1);
    const uint16_t port = static_cast<uint16_t>(kPort + index / 250);
    const Endpoint accepting = V4(addr, port);
    const int listener = Listener(accepting);
    if (listener < 0)
        return errno;
    size_t open = 1;
    // Idle listeners, each on another 127.0.x.1 address.
    for (size_t i = 0; i < plan.listeners; ++i, ++open) {
        const in_addr_t idle = IsMixed(kind) ? Loopback(0, uint32_t(2 + i), 1) : addr;
        const uint16_t idlePort = static_cast<uint16_t>(IsMixed(kind) ? kPort + 1000 + index : port + 1000);
        if (Listener(V4(idle, idlePort)) < 0)
            return errno;
    }
    if (plan.udp > 0) {
        if (int error = UdpSockets(addr, plan.udp))
            return error;
        open += plan.udp;
    }
    if (plan.ipv6) {
        const Endpoint pure = V6("::1", kPort + 2000);
        const Endpoint dual = V6("::", kPort + 2001);
        const int pureListener = Listener(pure);
        const int dualListener = Listener(dual);
        if (pureListener < 0 || dualListener < 0)
            return errno;
        if (int error = Pairs(pureListener, pure, kIpv6Pairs))
            return error;
        // Both ends IPv6 sockets that carry IPv4.
        if (int error = Pairs(dualListener, V6("::ffff:127.0.0.1", kPort + 2001), kIpv6Pairs))
            return error;
        open += 2 * (1 + 2 * kIpv6Pairs);
    }
    if (plan.pairs6 > 0) {
        // Each helper's own port on ::1 gives its connections a port space of their own.
        const Endpoint pure = V6("::1", static_cast<uint16_t>(kPort + 3000 + index));
        const int pureListener = Listener(pure);
        if (pureListener < 0)
            return errno;
        if (int error = Pairs(pureListener, pure, plan.pairs6))
            return error;
        open += 1 + 2 * plan.pairs6;
    }
    return open <= sockets ? Pairs(listener, accepting, (sockets - open) / 2) : EINVAL;
}

[[noreturn]] void RunHelper(SocketLoad::Kind kind, size_t index, size_t sockets, int readyFd, int holdFd)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int error = OpenSockets(kind, index, sockets);
    (void)!write(readyFd, &error, sizeof error);
    close(readyFd);
    char byte;
    while (read(holdFd, &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

} // namespace

SocketLoad::~SocketLoad()
{
    Stop();
}

int SocketLoad::GrowTo(size_t sockets)
{
    // All new helpers open their sockets at the same time; each then reports its result.
    const size_t perHelper = SocketsPerHelper();
    std::vector<int> readyFds;
    int error = 0;
    size_t planned = m_sockets;
    size_t udp = m_udp;
    size_t pureIpv6 = m_pureIpv6;
    while (planned < sockets && error == 0) {
        const size_t count = std::min(perHelper, sockets - planned);
        int ready[2];
        int hold[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return errno;
        if (pipe2(hold, O_CLOEXEC) != 0) {
            error = errno;
            close(ready[0]);
            close(ready[1]);
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(hold[1]);
            for (const Helper& other : m_helpers)
                close(other.holdFd);
            for (int fd : readyFds)
                close(fd);
            RunHelper(m_kind, m_helpers.size(), count, ready[1], hold[0]);
        }
        const int forkError = errno;
        close(ready[1]);
        close(hold[0]);
        if (pid < 0) {
            error = forkError;
            close(ready[0]);
            close(hold[1]);
            break;
        }
        const Plan plan = PlanFor(m_kind, m_helpers.size(), count);
        m_helpers.push_back({pid, hold[1]});
        readyFds.push_back(ready[0]);
        planned += count;
        udp += plan.udp;
        pureIpv6 += plan.pureIpv6;
    }
    for (int fd : readyFds) {
        int result = EPIPE;
        while (read(fd, &result, sizeof result) < 0 && errno == EINTR) {
        }
        close(fd);
        if (error == 0)
            error = result;
    }
    if (error == 0) {
        m_sockets = planned;
        m_udp = udp;
        m_pureIpv6 = pureIpv6;
    }
    return error;
}

void SocketLoad::Stop()
{
    for (const Helper& helper : m_helpers)
        close(helper.holdFd);
    for (const Helper& helper : m_helpers) {
        while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_helpers.clear();
    m_sockets = 0;
    m_udp = 0;
    m_pureIpv6 = 0;
}

} // namespace corvale::bench
