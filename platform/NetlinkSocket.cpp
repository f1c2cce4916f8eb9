// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetlinkSocket.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {

namespace {

// Sequence numbers differ between sockets, so that a stray reply can never pass for another's.
uint32_t FirstSequence()
{
    static std::atomic<uint32_t> next{
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    // Sockets start 65536 numbers apart: after a start of 1000 the next is 66536, and NextSequence
    // hands out 1001 first.
    return next.fetch_add(0x10000);
}

} // namespace

NetlinkSocket::~NetlinkSocket()
{
    // Also closes the descriptor that Open leaves set when bind or getsockname fails.
    if (m_fd >= 0)
        close(m_fd);
}

int NetlinkSocket::Open(int protocol)
{
    m_fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (m_fd < 0)
        return errno;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // The zero nl_pid lets the kernel choose a unique port id, which getsockname then reads back.
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return errno;
    socklen_t length = sizeof local;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return errno;
    m_portId = local.nl_pid;
    m_seq = FirstSequence();
    return 0;
}

int NetlinkSocket::SetOption(int name, int value)
{
    return setsockopt(m_fd, SOL_NETLINK, name, &value, sizeof value) == 0 ? 0 : errno;
}

int NetlinkSocket::Send(const void* message, size_t length)
{
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t sent =
            sendto(m_fd, message, length, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        if (sent >= 0)
            return static_cast<size_t>(sent) == length ? 0 : EMSGSIZE;
        if (errno != EINTR)
            return errno;
    }
}

int NetlinkSocket::Receive(std::vector<uint8_t>& buffer, size_t& length)
{
    for (;;) {
        // Peek at the size first, so that no datagram is ever cut short.
        const ssize_t size = recv(m_fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // The buffer never shrinks, so a reused one may hold old bytes past length.
        if (static_cast<size_t>(size) > buffer.size())
            buffer.resize(static_cast<size_t>(size));

        sockaddr_nl sender{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &sender;
        msg.msg_namelen = sizeof sender;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        const ssize_t received = recvmsg(m_fd, &msg, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (msg.msg_flags & MSG_TRUNC)
            return EMSGSIZE;
        // The foreign datagram is already consumed, so the loop goes on to wait for the next one.
        if (sender.nl_pid != 0) // not from the kernel
            continue;
        if (received == 0)
            return EBADMSG;
        length = static_cast<size_t>(received);
        return 0;
    }
}

} // namespace corvale
