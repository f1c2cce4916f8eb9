// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetlinkCount.h"

#include "platform/NetlinkSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <span>
#include <sys/socket.h>
#include <vector>

namespace corvale {

namespace {

// A dump that the kernel marks inconsistent is counted again, but not for ever.
constexpr int kDumpAttempts = 4;

// Dump datagrams are at most 32 KiB; the buffer grows when the kernel says a datagram is larger.
constexpr size_t kReceiveBuffer = 64 * 1024;

// The kernel's largest errno; its error fields are 0 or a negated errno up to it.
constexpr int kMaxErrno = 4095;

int FieldErrno(int field)
{
    if (field == 0)
        return 0;
    return field < 0 && field >= -kMaxErrno ? -field : EBADMSG;
}

template <class Body> struct Request
{
    nlmsghdr header;
    Body body;
};

struct LinkBody
{
    ifinfomsg info;
    rtattr maskAttr;
    uint32_t mask;
};

// How many rows of the table counted a message of the dump's type stands for.
using Rows = uint32_t (*)(std::span<const uint8_t> payload);

uint32_t OneRow(std::span<const uint8_t>)
{
    return 1;
}

uint32_t Ipv4AddressRows(std::span<const uint8_t> payload)
{
    ifaddrmsg msg;
    if (payload.size() < sizeof msg)
        return 0;
    std::memcpy(&msg, payload.data(), sizeof msg);
    return msg.ifa_family == AF_INET ? 1 : 0;
}

// The next hops of a multipath route's RTA_MULTIPATH attribute, each a row of the route table.
uint32_t NextHops(std::span<const uint8_t> multipath)
{
    uint32_t hops = 0;
    while (multipath.size() >= sizeof(rtnexthop)) {
        rtnexthop hop;
        std::memcpy(&hop, multipath.data(), sizeof hop);
        if (hop.rtnh_len < sizeof hop || hop.rtnh_len > multipath.size())
            break;
        ++hops;
        multipath = multipath.subspan(std::min<size_t>(RTNH_ALIGN(hop.rtnh_len), multipath.size()));
    }
    return hops;
}

// A route of the main table is a row for each of its next hops, or one without any. A kernel
// without strict checking dumps every table: the main table's routes are told apart here. Routes
// of tables above 255 say RT_TABLE_COMPAT in this field, so the main table's number is exact.
uint32_t Ipv4MainRouteRows(std::span<const uint8_t> payload)
{
    rtmsg msg;
    if (payload.size() < sizeof msg)
        return 0;
    std::memcpy(&msg, payload.data(), sizeof msg);
    if (msg.rtm_family != AF_INET || msg.rtm_table != RT_TABLE_MAIN || (msg.rtm_flags & RTM_F_CLONED))
        return 0;
    std::span<const uint8_t> attrs =
        payload.subspan(std::min<size_t>(NLMSG_ALIGN(sizeof msg), payload.size()));
    while (attrs.size() >= sizeof(rtattr)) {
        rtattr attr;
        std::memcpy(&attr, attrs.data(), sizeof attr);
        if (attr.rta_len < sizeof attr || attr.rta_len > attrs.size())
            break;
        if (attr.rta_type == RTA_MULTIPATH)
            return std::max<uint32_t>(1,
                                      NextHops(attrs.subspan(RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0))));
        attrs = attrs.subspan(std::min<size_t>(RTA_ALIGN(attr.rta_len), attrs.size()));
    }
    return 1;
}

struct Walk
{
    bool done = false;
    int error = 0;
    bool interrupted = false;
};

// Counts the kept messages of one datagram that answer the request.
Walk CountChunk(std::span<const uint8_t> data, uint32_t seq, uint32_t portId, uint16_t type, Rows rows,
                uint32_t& count)
{
    Walk walk;
    while (data.size() >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, data.data(), sizeof header);
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > data.size())
            return {true, EBADMSG, walk.interrupted};
        const auto payload = data.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        data = data.subspan(std::min<size_t>(NLMSG_ALIGN(header.nlmsg_len), data.size()));
        if (header.nlmsg_seq != seq || header.nlmsg_pid != portId)
            continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR)
            walk.interrupted = true;
        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
            int error = 0;
            if (payload.size() >= sizeof error)
                std::memcpy(&error, payload.data(), sizeof error);
            else if (header.nlmsg_type == NLMSG_ERROR)
                return {true, EBADMSG, walk.interrupted};
            walk.done = true;
            walk.error = FieldErrno(error);
            return walk;
        }
        if (header.nlmsg_type == type)
            count += rows(payload);
    }
    return walk;
}

template <class Body>
int CountDump(NetlinkSocket& sock, std::vector<uint8_t>& buffer, uint16_t requestType, const Body& body,
              uint16_t replyType, Rows rows, uint32_t& count)
{
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        Request<Body> request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = requestType;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = sock.NextSequence();
        request.body = body;
        if (int error = sock.Send(&request, sizeof request))
            return error;
        count = 0;
        Walk walk;
        bool interrupted = false;
        while (!walk.done) {
            size_t length = 0;
            if (int error = sock.Receive(buffer, length))
                return error;
            walk = CountChunk(std::span<const uint8_t>(buffer.data(), length), request.header.nlmsg_seq,
                              sock.PortId(), replyType, rows, count);
            interrupted = interrupted || walk.interrupted;
        }
        if (walk.error != 0)
            return walk.error;
        if (!interrupted)
            return 0;
    }
    return EAGAIN;
}

} // namespace

int CountConfiguration(ConfigCounts& counts)
{
    counts = {};
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_ROUTE))
        return error;
    // Older kernels do not know the option and filter nothing; the messages are then sorted out here.
    (void)sock.SetOption(NETLINK_GET_STRICT_CHK, 1);
    std::vector<uint8_t> buffer(kReceiveBuffer);

    LinkBody link{};
    link.info.ifi_family = AF_UNSPEC;
    link.maskAttr.rta_len = RTA_LENGTH(sizeof link.mask);
    link.maskAttr.rta_type = IFLA_EXT_MASK;
    link.mask = RTEXT_FILTER_SKIP_STATS; // the counters are the larger part of a link's message
    if (int error = CountDump(sock, buffer, RTM_GETLINK, link, RTM_NEWLINK, OneRow, counts.links))
        return error;

    ifaddrmsg addr{};
    addr.ifa_family = AF_INET;
    if (int error =
            CountDump(sock, buffer, RTM_GETADDR, addr, RTM_NEWADDR, Ipv4AddressRows, counts.ipv4Addresses))
        return error;

    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_table = RT_TABLE_MAIN;
    return CountDump(sock, buffer, RTM_GETROUTE, route, RTM_NEWROUTE, Ipv4MainRouteRows,
                     counts.ipv4MainRoutes);
}

} // namespace corvale
