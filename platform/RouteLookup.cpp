// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RouteLookup.h"

#include "platform/LinuxIpHelper.h"
#include "platform/NetlinkSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <vector>

namespace corvale {

namespace {

constexpr size_t kIpv4Size = 4;
constexpr size_t kIpv6Size = 16;
constexpr size_t kAnswerBuffer = 4096;

// The request: the header, the route header and room for a destination, a source and an interface.
struct Request
{
    nlmsghdr header;
    rtmsg route;
    alignas(NLMSG_ALIGNTO) uint8_t attributes[3 * RTA_SPACE(kIpv6Size)];
};

void AddAttribute(Request& request, uint16_t type, const void* data, size_t size)
{
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<uint8_t*>(&request) +
                                                NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_SPACE(size);
}

// Kernels before 5.x answer an IPv6 look-up that meets a refusing route with that route and its
// error in the cache information, rather than with the error itself.
int ErrorOfRoute(uint8_t type, int cacheError)
{
    if (cacheError != 0)
        return -cacheError;
    switch (type) {
    case RTN_UNICAST:
    case RTN_LOCAL:
    case RTN_BROADCAST:
    case RTN_ANYCAST:
    case RTN_MULTICAST:
        return 0;
    case RTN_UNREACHABLE:
        return EHOSTUNREACH;
    case RTN_PROHIBIT:
        return EACCES;
    case RTN_BLACKHOLE:
        return EINVAL;
    default:
        return ENETUNREACH;
    }
}

int ReadRoute(const nlmsghdr* header, size_t addressSize, RouteLookup& route)
{
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return EBADMSG;
    const auto* message = static_cast<const rtmsg*>(NLMSG_DATA(header));
    route = RouteLookup{};
    route.type = message->rtm_type;
    int cacheError = 0;
    int length = static_cast<int>(RTM_PAYLOAD(header));
    for (const rtattr* attribute = RTM_RTA(message); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const size_t size = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == RTA_OIF && size == sizeof(uint32_t)) {
            std::memcpy(&route.ifIndex, RTA_DATA(attribute), size);
        } else if (attribute->rta_type == RTA_PREFSRC && size == addressSize) {
            std::memcpy(route.prefSrc, RTA_DATA(attribute), size);
            route.hasPrefSrc = true;
        } else if (attribute->rta_type == RTA_CACHEINFO && size >= sizeof(rta_cacheinfo)) {
            rta_cacheinfo info;
            std::memcpy(&info, RTA_DATA(attribute), sizeof info);
            cacheError = info.rta_error;
        }
    }
    if (int error = ErrorOfRoute(route.type, cacheError))
        return error;
    return route.ifIndex != 0 ? 0 : ENETUNREACH;
}

} // namespace

int LookUpRoute(uint8_t family, const void* dest, const void* src, uint32_t oif, RouteLookup& route)
{
    if (family != AF_INET && family != AF_INET6)
        return EAFNOSUPPORT;
    const size_t addressSize = family == AF_INET ? kIpv4Size : kIpv6Size;
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_ROUTE))
        return error;

    Request request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = sock.NextSequence();
    request.route.rtm_family = family;
    request.route.rtm_dst_len = static_cast<uint8_t>(addressSize * 8);
    AddAttribute(request, RTA_DST, dest, addressSize);
    if (src) {
        request.route.rtm_src_len = static_cast<uint8_t>(addressSize * 8);
        AddAttribute(request, RTA_SRC, src, addressSize);
    }
    if (oif != 0)
        AddAttribute(request, RTA_OIF, &oif, sizeof oif);
    if (int error = sock.Send(&request, request.header.nlmsg_len))
        return error;

    std::vector<uint8_t> buffer(kAnswerBuffer);
    for (;;) {
        size_t received = 0;
        if (int error = sock.Receive(buffer, received))
            return error;
        // The messages of the answer, each whole within what was received (NLMSG_OK in unsigned terms).
        for (size_t offset = 0; received - offset >= sizeof(nlmsghdr);) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data() + offset);
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > received - offset)
                break;
            offset += std::min<size_t>(NLMSG_ALIGN(header->nlmsg_len), received - offset);
            if (header->nlmsg_seq != request.header.nlmsg_seq || header->nlmsg_pid != sock.PortId())
                continue;
            if (header->nlmsg_type == NLMSG_ERROR) {
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                    return EBADMSG;
                if (const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error)
                    return error;
                continue;
            }
            if (header->nlmsg_type == RTM_NEWROUTE)
                return ReadRoute(header, addressSize, route);
        }
    }
}

int LinuxIpHelper::GetBestInterface(uint32_t dwDestAddr, uint32_t& dwBestIfIndex)
{
    RouteLookup route;
    const int error = LookUpRoute(AF_INET, &dwDestAddr, nullptr, 0, route);
    dwBestIfIndex = error == 0 ? route.ifIndex : 0;
    return error;
}

int LinuxIpHelper::GetBestInterface6(const uint8_t (&dest)[16], uint32_t scopeId, uint32_t& bestIfIndex)
{
    RouteLookup route;
    const int error = LookUpRoute(AF_INET6, dest, nullptr, scopeId, route);
    bestIfIndex = error == 0 ? route.ifIndex : 0;
    return error;
}

} // namespace corvale
