// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RtnlDump.h"

#include "platform/NlError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <memory>
#include <netlink/addr.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/object.h>
#include <netlink/socket.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale::rtnl {

namespace {

// A dump that the kernel marks inconsistent is read again, but not for ever.
constexpr int kDumpAttempts = 4;

constexpr int kIpv4Bits = 32;

struct Delivery
{
    int rowType;
    const std::function<void(nl_object*)>* onObject;
};

void Deliver(nl_object* object, void* arg)
{
    const auto* delivery = static_cast<const Delivery*>(arg);
    if (nl_object_get_msgtype(object) == delivery->rowType)
        (*delivery->onObject)(object);
}

// A message libnl cannot decode ends the read with its error rather than leaving out a row.
int OnValid(nl_msg* msg, void* arg)
{
    const int error = nl_msg_parse(msg, Deliver, arg);
    return error < 0 ? error : NL_OK;
}

int Send(nl_sock* sock, const DumpRequest& request)
{
    const Message msg(nlmsg_alloc_simple(request.type, NLM_F_DUMP));
    if (!msg)
        return ENOMEM;
    if (int error =
            nlmsg_append(msg.get(), const_cast<void*>(request.header), request.headerSize, NLMSG_ALIGNTO))
        return ErrnoFromNl(error);
    const int sent = nl_send_auto(sock, msg.get());
    return sent < 0 ? ErrnoFromNl(sent) : 0;
}

} // namespace

void SocketFree::operator()(nl_sock* sock) const
{
    nl_socket_free(sock);
}

void MessageFree::operator()(nl_msg* msg) const
{
    nlmsg_free(msg);
}

// The socket is made and bound here rather than by nl_connect, whose errors keep no errno (a
// process out of descriptors would read as a generic failure).
int Open(Socket& sock)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return errno;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    // Kernels from 4.20 then filter by the request's header (the main routing table alone);
    // older ones refuse the option and dump everything, which the callers sort out.
    const int strict = 1;
    (void)setsockopt(fd, SOL_NETLINK, NETLINK_GET_STRICT_CHK, &strict, sizeof strict);

    sock.reset(nl_socket_alloc());
    if (!sock) {
        close(fd);
        return ENOMEM;
    }
    if (int error = nl_socket_set_fd(sock.get(), NETLINK_ROUTE, fd)) {
        close(fd);
        return ErrnoFromNl(error);
    }
    return 0;
}

int Dump(const DumpRequest& request, const std::function<void()>& restart,
         const std::function<void(nl_object*)>& onObject)
{
    Socket sock;
    if (int error = Open(sock))
        return error;
    Delivery delivery{request.rowType, &onObject};
    if (int error = nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, OnValid, &delivery))
        return ErrnoFromNl(error);

    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        if (attempt > 0)
            restart();
        if (int error = Send(sock.get(), request))
            return error;
        // libnl reads the whole answer before it reports NLE_DUMP_INTR, so the socket is ready
        // for the next request.
        const int received = nl_recvmsgs_default(sock.get());
        if (received >= 0)
            return 0;
        if (received != -NLE_DUMP_INTR)
            return ErrnoFromNl(received);
    }
    return EAGAIN;
}

bool CopyAddress(nl_addr* addr, void* out, size_t size)
{
    if (!addr || nl_addr_get_len(addr) != size)
        return false;
    std::memcpy(out, nl_addr_get_binary_addr(addr), size);
    return true;
}

size_t CopyAddressPrefix(nl_addr* addr, void* out, size_t size)
{
    if (!addr)
        return 0;
    const size_t length = nl_addr_get_len(addr);
    std::memcpy(out, nl_addr_get_binary_addr(addr), std::min(length, size));
    return length;
}

uint32_t Ipv4Mask(int prefixLength)
{
    if (prefixLength <= 0)
        return 0;
    if (prefixLength >= kIpv4Bits)
        return 0xFFFFFFFFu;
    return htonl(~0u << (kIpv4Bits - prefixLength));
}

} // namespace corvale::rtnl
