// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ArpRequest.h"

#include "platform/LinuxIpHelper.h"
#include "platform/RouteLookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kEthernetLength = ETH_ALEN;
constexpr uint32_t kIpv4Length = 4;
constexpr auto kRetransmit = std::chrono::seconds(1);

// An ARP message for IPv4 over Ethernet as it goes on the wire.
struct [[gnu::packed]] ArpMessage
{
    arphdr header;
    uint8_t senderMac[kEthernetLength];
    uint32_t senderIp;
    uint8_t targetMac[kEthernetLength];
    uint32_t targetIp;
};

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The link's own hardware address; EOPNOTSUPP for a link that resolves no addresses with ARP.
int LinkAddress(int fd, uint32_t ifIndex, uint8_t (&mac)[kEthernetLength])
{
    ifreq request{};
    if (!if_indextoname(ifIndex, request.ifr_name))
        return errno;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        return errno;
    if (request.ifr_flags & IFF_NOARP)
        return EOPNOTSUPP;
    if (ioctl(fd, SIOCGIFHWADDR, &request) != 0)
        return errno;
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return EOPNOTSUPP;
    std::memcpy(mac, request.ifr_hwaddr.sa_data, sizeof mac);
    return 0;
}

sockaddr_ll LinkEnd(uint32_t ifIndex)
{
    sockaddr_ll end{};
    end.sll_family = AF_PACKET;
    end.sll_protocol = htons(ETH_P_ARP);
    end.sll_ifindex = static_cast<int>(ifIndex);
    return end;
}

int SendRequest(int fd, uint32_t ifIndex, const ArpMessage& request)
{
    sockaddr_ll broadcast = LinkEnd(ifIndex);
    broadcast.sll_halen = kEthernetLength;
    std::memset(broadcast.sll_addr, 0xFF, kEthernetLength);
    for (;;) {
        if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&broadcast),
                   sizeof broadcast) == static_cast<ssize_t>(sizeof request))
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// A reply of the target's: from its address, with its hardware address as the sender's.
bool IsReplyOf(const ArpMessage& message, size_t size, uint32_t targetIp)
{
    return size >= sizeof message && message.header.ar_hrd == htons(ARPHRD_ETHER) &&
           message.header.ar_pro == htons(ETH_P_IP) && message.header.ar_hln == kEthernetLength &&
           message.header.ar_pln == kIpv4Length && message.header.ar_op == htons(ARPOP_REPLY) &&
           message.senderIp == targetIp;
}

// Milliseconds until the time, rounded up so that a wait never ends before it.
int MillisecondsUntil(Clock::time_point when)
{
    const auto left = when - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

int ArpRequest(uint32_t ifIndex, uint32_t senderIp, uint32_t targetIp, int timeoutMs, uint8_t* mac,
               uint32_t& length)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const Fd fd(socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (fd.get() < 0)
        return errno;
    ArpMessage request{};
    if (int error = LinkAddress(fd.get(), ifIndex, request.senderMac))
        return error;
    if (length < kEthernetLength || !mac) {
        length = kEthernetLength;
        return ENOBUFS;
    }
    const sockaddr_ll local = LinkEnd(ifIndex);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return errno;

    request.header.ar_hrd = htons(ARPHRD_ETHER);
    request.header.ar_pro = htons(ETH_P_IP);
    request.header.ar_hln = kEthernetLength;
    request.header.ar_pln = kIpv4Length;
    request.header.ar_op = htons(ARPOP_REQUEST);
    request.senderIp = senderIp;
    request.targetIp = targetIp;

    Clock::time_point nextSend = Clock::now();
    for (;;) {
        if (Clock::now() >= nextSend) {
            if (int error = SendRequest(fd.get(), ifIndex, request))
                return error;
            nextSend += kRetransmit;
        }
        const int untilDeadline = MillisecondsUntil(deadline);
        if (untilDeadline == 0)
            return ETIMEDOUT;
        pollfd ready{fd.get(), POLLIN, 0};
        const int polled = poll(&ready, 1, std::min(untilDeadline, MillisecondsUntil(nextSend)));
        if (polled < 0 && errno != EINTR)
            return errno;
        if (polled <= 0)
            continue;
        ArpMessage reply{};
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size = recvfrom(fd.get(), &reply, sizeof reply, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return errno;
        }
        if (from.sll_pkttype == PACKET_OUTGOING || !IsReplyOf(reply, static_cast<size_t>(size), targetIp))
            continue;
        std::memcpy(mac, reply.senderMac, kEthernetLength);
        length = kEthernetLength;
        return 0;
    }
}

int LinuxIpHelper::SendARP(uint32_t destIp, uint32_t srcIp, uint8_t* macAddr, uint32_t& physAddrLen)
{
    RouteLookup route;
    if (int error = LookUpRoute(AF_INET, &destIp, srcIp != 0 ? &srcIp : nullptr, 0, route))
        return error;
    uint32_t sender = srcIp;
    if (sender == 0 && route.hasPrefSrc)
        std::memcpy(&sender, route.prefSrc, sizeof sender);
    return ArpRequest(route.ifIndex, sender, destIp, kSendArpTimeoutMs, macAddr, physAddrLen);
}

} // namespace corvale
