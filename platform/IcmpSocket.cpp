/*
 * Opens an IPv4 ICMP socket, raw where the process may and datagram otherwise, and sends, waits
 * and reads on it. A usual round is Send, then Wait, then Receive, with Wait's result telling
 * whether to read the messages or the error queue. m_kind decides how the identifier is set and
 * what form a received message has. ArmStop has to come before Wait if SignalStop is to wake it.
 */
#include "platform/IcmpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/errqueue.h>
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

// Returns the descriptor or the negated errno, so the error is caught before another call can
// change errno.
int MakeSocket(int type)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    return fd >= 0 ? fd : -errno;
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

bool IcmpSocket::Open(IcmpOpenFailure& failure)
{
    Close();
    failure = {};
    const int raw = MakeSocket(SOCK_RAW);
    if (raw >= 0) {
        m_fd = raw;
        m_kind = IcmpSocketKind::Raw;
        return true;
    }
    // Stays set even when the datagram socket then opens, so a caller can see why the raw one was
    // not used.
    failure.rawError = -raw;
    const int datagram = MakeSocket(SOCK_DGRAM);
    if (datagram >= 0) {
        const int on = 1;
        // Without the error queue the datagram socket would never see unreachable or time-exceeded
        // reports.
        if (setsockopt(datagram, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
            // Saved first, as close may change errno.
            failure.datagramError = errno;
            close(datagram);
        } else {
            m_fd = datagram;
            m_kind = IcmpSocketKind::Datagram;
            return true;
        }
    } else {
        failure.datagramError = -datagram;
    }
    // Gathered only when both kinds failed, since these groups and the range decide who may open a
    // datagram ICMP socket.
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
    return setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 ? 0 : errno;
}

int IcmpSocket::SetDontFragment(bool on)
{
    // IP_PMTUDISC_DO sets the don't-fragment bit and makes sends larger than the known path MTU
    // fail with EMSGSIZE; IP_PMTUDISC_DONT leaves the bit clear.
    const int mode = on ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    return setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof mode) == 0 ? 0 : errno;
}

// On a raw socket the sender's own ICMP header carries the identifier, so wanted is what is used.
// On a datagram socket the kernel writes the bound port there, and used has to come from the
// socket itself.
int IcmpSocket::UseIdentifier(uint16_t wanted, uint16_t& used)
{
    used = wanted;
    if (m_kind != IcmpSocketKind::Datagram)
        return 0;
    // The port's bytes go on the wire as they lie in memory.
    const uint8_t wire[2] = {static_cast<uint8_t>(wanted & 0xFF), static_cast<uint8_t>(wanted >> 8)};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    std::memcpy(&addr.sin_port, wire, sizeof wire);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE && errno != EINVAL)
            return errno;
        // EINVAL: bound already by an earlier run's call; EADDRINUSE: another socket has the
        // identifier, so the kernel picks one (bound now, so that the name below is the one used).
        if (errno == EADDRINUSE) {
            addr.sin_port = 0;
            if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
                return errno;
        }
    }
    // Asked for on every path: the socket may still have the identifier of an earlier bind, or one
    // the kernel picked.
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return errno;
    uint8_t got[2];
    std::memcpy(got, &bound.sin_port, sizeof got);
    used = static_cast<uint16_t>(got[0] | (got[1] << 8));
    return 0;
}

int IcmpSocket::Send(uint32_t address, const uint8_t* bytes, size_t length, size_t& sent)
{
    sent = 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    for (;;) {
        const ssize_t n = sendto(m_fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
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

void IcmpSocket::SignalStop()
{
    if (m_stopFd < 0)
        return;
    // The counter stays above 0 until ArmStop reads it, so a stop signalled before Wait begins is
    // still seen there, as are repeated ones.
    const uint64_t one = 1;
    while (write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int IcmpSocket::Wait(int timeoutMs, IcmpWait& result)
{
    using Clock = std::chrono::steady_clock;
    // A fixed end time keeps signals from stretching the wait, because each retry polls only for
    // what is left. A negative timeout polls once without waiting; it does not mean for ever.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    const nfds_t count = m_stopFd >= 0 ? 2 : 1;
    for (;;) {
        // The cast drops part milliseconds, so 2.7 ms left polls for 2.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = poll(fds, count, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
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
}

// Reads one message or one error report. With the error queue the bytes are those of the packet
// that was sent, and the control data says what became of it.
int IcmpSocket::Receive(uint8_t* buffer, size_t size, bool fromErrorQueue, IcmpReceived& received)
{
    received = {};
    sockaddr_in from{};
    iovec iov{buffer, size};
    alignas(cmsghdr) uint8_t control[kControlSize];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Only the error queue's control messages are used, so an ordinary read gives them no room.
    msg.msg_control = fromErrorQueue ? control : nullptr;
    msg.msg_controllen = fromErrorQueue ? sizeof control : 0;
    ssize_t n = 0;
    // MSG_DONTWAIT makes a read with nothing queued return EAGAIN rather than hang where
    // SignalStop could not end it.
    do
        n = recvmsg(m_fd, &msg, MSG_DONTWAIT | (fromErrorQueue ? MSG_ERRQUEUE : 0));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    // A datagram longer than the buffer is cut to it: the bytes there are all there is to read.
    received.length = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    // For an ordinary message this is the sender. The error queue gives the packet's destination
    // here, which an ICMP report below replaces with the host that sent it.
    received.source = from.sin_addr.s_addr;
    if (!fromErrorQueue) {
        received.form =
            m_kind == IcmpSocketKind::Raw ? IcmpReceived::Form::IpDatagram : IcmpReceived::Form::IcmpMessage;
        return 0;
    }
    // Holds unless a record of ICMP origin turns up below; an error raised on this machine, such
    // as EMSGSIZE, has none.
    received.form = IcmpReceived::Form::LocalError;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        // The length is tested before the copies below, which need both the error record and the
        // address behind it.
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR ||
            c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in)))
            continue;
        sock_extended_err err;
        std::memcpy(&err, CMSG_DATA(c), sizeof err);
        if (err.ee_origin != SO_EE_ORIGIN_ICMP)
            continue;
        sockaddr_in offender{};
        std::memcpy(&offender, CMSG_DATA(c) + sizeof err, sizeof offender);
        received.form = IcmpReceived::Form::ErrorReport;
        received.type = err.ee_type;
        received.code = err.ee_code;
        // Without an IPv4 address for the reporting host the source is 0, not the destination set
        // above.
        received.source = offender.sin_family == AF_INET ? offender.sin_addr.s_addr : 0;
    }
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
