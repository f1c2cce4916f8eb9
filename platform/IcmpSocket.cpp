// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IcmpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {

namespace {

constexpr const char* kPingGroupRangeFile = "/proc/sys/net/ipv4/ping_group_range";
// Room for the error report's control messages (one sock_extended_err and its offender).
constexpr size_t kControlSize = 512;

std::vector<uint32_t> ProcessGroups()
{
    // The effective group comes first and is left out below, because getgroups may or may not list
    // it too.
    std::vector<uint32_t> groups{static_cast<uint32_t>(getegid())};
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> extra(static_cast<size_t>(count));
        // Should this call fail, got is -1 and the loop adds nothing.
        const int got = getgroups(count, extra.data());
        for (int i = 0; i < got; ++i)
            if (extra[static_cast<size_t>(i)] != getegid())
                groups.push_back(static_cast<uint32_t>(extra[static_cast<size_t>(i)]));
    }
    return groups;
}

// Expects a failure already cleared, as Open does: when the file cannot be opened, rangeKnown
// stays false. A range of 1 0 has its low end above its high one and so holds no group.
void ReadPingGroupRange(IcmpOpenFailure& failure)
{
    FILE* file = std::fopen(kPingGroupRangeFile, "re");
    if (!file)
        return;
    unsigned long low = 0, high = 0;
    failure.rangeKnown = std::fscanf(file, "%lu %lu", &low, &high) == 2;
    std::fclose(file);
    failure.rangeLow = static_cast<uint32_t>(low);
    failure.rangeHigh = static_cast<uint32_t>(high);
}

int Domain(IcmpFamily family)
{
    return family == IcmpFamily::V6 ? AF_INET6 : AF_INET;
}

int MakeSocket(IcmpFamily family, int type)
{
    const int protocol = family == IcmpFamily::V6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
    const int fd = socket(Domain(family), type | SOCK_CLOEXEC, protocol);
    return fd >= 0 ? fd : -errno;
}

// A raw ICMPv6 socket sees every ICMPv6 message of the host (neighbour discovery, router adverts,
// our own requests on loopback): the kernel passes on only echo replies and the error reports.
int FilterRawIcmp6(int fd)
{
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    for (const int type :
         {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG, ICMP6_TIME_EXCEEDED, ICMP6_PARAM_PROB})
        ICMP6_FILTER_SETPASS(type, &filter);
    return setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0 ? 0 : errno;
}

// Without the error queue the datagram socket would never see unreachable or time-exceeded
// reports.
int RecvErrors(int fd, IcmpFamily family)
{
    const int on = 1;
    const int rc = family == IcmpFamily::V6 ? setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on)
                                            : setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    return rc == 0 ? 0 : errno;
}

// The socket address of to, sized for its family.
socklen_t SocketAddress(const IcmpAddress& to, sockaddr_storage& storage)
{
    storage = {};
    if (to.family == IcmpFamily::V6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, to.bytes, sizeof in6->sin6_addr);
        in6->sin6_scope_id = to.scopeId;
        return sizeof(sockaddr_in6);
    }
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, to.bytes, sizeof in->sin_addr);
    return sizeof(sockaddr_in);
}

// The address in a socket address of either family; an unknown family gives an empty IPv4 one.
IcmpAddress FromSocketAddress(const sockaddr_storage& storage)
{
    IcmpAddress address;
    if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        address.family = IcmpFamily::V6;
        std::memcpy(address.bytes, &in6->sin6_addr, sizeof in6->sin6_addr);
        address.scopeId = in6->sin6_scope_id;
    } else if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        std::memcpy(address.bytes, &in->sin_addr, sizeof in->sin_addr);
    }
    return address;
}

// The port of a socket address of either family, as its two bytes lie in memory.
uint8_t* PortBytes(sockaddr_storage& storage)
{
    if (storage.ss_family == AF_INET6)
        return reinterpret_cast<uint8_t*>(&reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// The ICMP error report among an error-queue read's control messages, if any.
bool TakeErrorReport(msghdr& msg, IcmpFamily family, IcmpReceived& received)
{
    const int level = family == IcmpFamily::V6 ? SOL_IPV6 : SOL_IP;
    const int type = family == IcmpFamily::V6 ? IPV6_RECVERR : IP_RECVERR;
    const uint8_t origin = family == IcmpFamily::V6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
    const size_t offenderSize = family == IcmpFamily::V6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    bool found = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != level || c->cmsg_type != type ||
            c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + offenderSize))
            continue;
        sock_extended_err err;
        std::memcpy(&err, CMSG_DATA(c), sizeof err);
        if (err.ee_origin != origin)
            continue;
        sockaddr_storage offender{};
        std::memcpy(&offender, CMSG_DATA(c) + sizeof err, offenderSize);
        received.type = err.ee_type;
        received.code = err.ee_code;
        received.source = FromSocketAddress(offender);
        if (offender.ss_family != Domain(family))
            received.source = {family, {}, 0}; // no offender named
        found = true;
    }
    return found;
}

} // namespace

// Close leaves the stop descriptor open, so that it outlasts a reopening of the socket; only here
// is it closed.
IcmpSocket::~IcmpSocket()
{
    Close();
    if (m_stopFd >= 0)
        close(m_stopFd);
}

bool IcmpSocket::Open(IcmpFamily family, IcmpOpenFailure& failure)
{
    Close();
    failure = {};
    m_family = family;
    const int raw = MakeSocket(family, SOCK_RAW);
    if (raw >= 0) {
        if (family == IcmpFamily::V6 && FilterRawIcmp6(raw) != 0) {
            failure.rawError = errno;
            close(raw);
        } else {
            m_fd = raw;
            m_kind = IcmpSocketKind::Raw;
            return true;
        }
    } else {
        failure.rawError = -raw;
    }
    const int datagram = MakeSocket(family, SOCK_DGRAM);
    if (datagram >= 0) {
        if (const int error = RecvErrors(datagram, family); error != 0) {
            failure.datagramError = error;
            close(datagram);
        } else {
            m_fd = datagram;
            m_kind = IcmpSocketKind::Datagram;
            return true;
        }
    } else {
        failure.datagramError = -datagram;
    }
    failure.groups = ProcessGroups();
    ReadPingGroupRange(failure);
    return false;
}

void IcmpSocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_kind = IcmpSocketKind::None;
}

int IcmpSocket::SetTtl(int ttl)
{
    const int rc = m_family == IcmpFamily::V6
                       ? setsockopt(m_fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl)
                       : setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    return rc == 0 ? 0 : errno;
}

int IcmpSocket::SetDontFragment(bool on)
{
    if (m_family == IcmpFamily::V4) {
        const int mode = on ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
        return setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof mode) == 0 ? 0 : errno;
    }
    // IPv6 routers never fragment; the host itself would, unless told not to. Off keeps the
    // default path MTU discovery, so that a smaller path still gets fragmented requests.
    const int dontFragment = on ? 1 : 0;
    const int mode = on ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_WANT;
    if (setsockopt(m_fd, IPPROTO_IPV6, IPV6_DONTFRAG, &dontFragment, sizeof dontFragment) != 0 ||
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER, &mode, sizeof mode) != 0)
        return errno;
    return 0;
}

int IcmpSocket::UseIdentifier(uint16_t wanted, uint16_t& used)
{
    used = wanted;
    if (m_kind != IcmpSocketKind::Datagram)
        return 0;
    // The port's bytes go on the wire as they lie in memory.
    sockaddr_storage addr{};
    addr.ss_family = static_cast<sa_family_t>(Domain(m_family));
    const socklen_t size = m_family == IcmpFamily::V6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    uint8_t* port = PortBytes(addr);
    port[0] = static_cast<uint8_t>(wanted & 0xFF);
    port[1] = static_cast<uint8_t>(wanted >> 8);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0) {
        if (errno != EADDRINUSE && errno != EINVAL)
            return errno;
        // EINVAL: bound already by an earlier run's call; EADDRINUSE: another socket has the
        // identifier, so the kernel picks one (bound now, so that the name below is the one used).
        if (errno == EADDRINUSE) {
            port[0] = port[1] = 0;
            if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0)
                return errno;
        }
    }
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0)
        return errno;
    const uint8_t* got = PortBytes(bound);
    used = static_cast<uint16_t>(got[0] | (got[1] << 8));
    return 0;
}

int IcmpSocket::Send(const IcmpAddress& to, const uint8_t* bytes, size_t length, size_t& sent)
{
    sent = 0;
    if (to.family != m_family)
        return EAFNOSUPPORT;
    sockaddr_storage storage;
    const socklen_t size = SocketAddress(to, storage);
    for (;;) {
        const ssize_t n = sendto(m_fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&storage), size);
        if (n >= 0) {
            sent = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// Makes the eventfd on the first call. Later calls read it, which sets its counter back to 0, so a
// stop from an earlier run does not end the next Wait at once.
int IcmpSocket::ArmStop()
{
    if (m_stopFd < 0) {
        m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return m_stopFd >= 0 ? 0 : errno;
    }
    uint64_t count = 0;
    // The descriptor does not block: with no stop pending the read fails with EAGAIN, which ends
    // the loop.
    while (read(m_stopFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    return 0;
}

// A signal handler may read only lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free);

void IcmpSocket::SignalStop()
{
    const int fd = m_stopFd;
    if (fd < 0)
        return;
    // A signal handler must leave errno as it found it.
    const int savedErrno = errno;
    const uint64_t one = 1;
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

namespace {

// poll over fds until one is ready or timeoutMs has passed, EINTR (a signal such as the one that
// stops the run) taken as a reason to look again; 0 or errno.
int PollFor(pollfd* fds, nfds_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up: a wait cut to whole milliseconds below would end before its time.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = poll(fds, count, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n >= 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

} // namespace

int IcmpSocket::Wait(int timeoutMs, IcmpWait& result)
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (const int error = PollFor(fds, count, timeoutMs); error != 0)
        return error;
    // Queued messages before errors: on a raw socket a pending error comes with the report that
    // caused it, which is read as a message.
    if (count == 2 && (fds[1].revents & POLLIN))
        result = IcmpWait::Stopped;
    else if (fds[0].revents & POLLIN)
        result = IcmpWait::Readable;
    else if (fds[0].revents & POLLERR)
        result = IcmpWait::ErrorQueue;
    else if (fds[0].revents & POLLNVAL)
        return EBADF;
    else
        result = IcmpWait::TimedOut;
    return 0;
}

int IcmpSocket::WaitForStop(int timeoutMs, bool& stopped)
{
    // Without a stop signal made yet, nothing can end the wait early: it is a plain sleep.
    pollfd stop = {m_stopFd, POLLIN, 0};
    const int error = PollFor(&stop, stop.fd >= 0 ? 1 : 0, timeoutMs);
    stopped = error == 0 && (stop.revents & POLLIN) != 0;
    return error;
}

int IcmpSocket::Receive(uint8_t* buffer, size_t size, bool fromErrorQueue, IcmpReceived& received)
{
    received = {};
    sockaddr_storage from{};
    iovec iov{buffer, size};
    alignas(cmsghdr) uint8_t control[kControlSize];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = fromErrorQueue ? control : nullptr;
    msg.msg_controllen = fromErrorQueue ? sizeof control : 0;
    ssize_t n = 0;
    do
        n = recvmsg(m_fd, &msg, MSG_DONTWAIT | (fromErrorQueue ? MSG_ERRQUEUE : 0));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    // A datagram longer than the buffer is cut to it: the bytes there are all there is to read.
    received.length = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    received.source = FromSocketAddress(from);
    received.source.family = m_family;
    if (!fromErrorQueue) {
        // Only a raw IPv4 socket hands over the IP header; the IPv6 one strips it.
        const bool wholeDatagram = m_kind == IcmpSocketKind::Raw && m_family == IcmpFamily::V4;
        received.form = wholeDatagram ? IcmpReceived::Form::IpDatagram : IcmpReceived::Form::IcmpMessage;
        return 0;
    }
    received.form = TakeErrorReport(msg, m_family, received) ? IcmpReceived::Form::ErrorReport
                                                             : IcmpReceived::Form::LocalError;
    return 0;
}

// Reading SO_ERROR also clears it, so an error is reported once. 0 means none was pending; a
// failure of the call itself comes back as an errno value too.
int IcmpSocket::PendingError()
{
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

} // namespace corvale
