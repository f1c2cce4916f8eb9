// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RtnlChange.h"

#include "platform/NlError.h"
#include "platform/RtnlDump.h"

#include <linux/netlink.h>
#include <netlink/handlers.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>

namespace corvale::rtnl {

namespace {

// Keeps the kernel's own errno, then lets libnl end the wait.
int OnError(sockaddr_nl*, nlmsgerr* error, void* arg)
{
    *static_cast<int*>(arg) = -error->error;
    return NL_STOP;
}

} // namespace

int Change(nl_msg* msg)
{
    Socket sock;
    if (int error = Open(sock))
        return error;
    int kernelError = 0;
    if (int error = nl_socket_modify_err_cb(sock.get(), NL_CB_CUSTOM, OnError, &kernelError))
        return ErrnoFromNl(error);
    // nl_send_auto numbers the request and asks for the acknowledgement.
    if (const int sent = nl_send_auto(sock.get(), msg); sent < 0)
        return ErrnoFromNl(sent);
    const int acked = nl_wait_for_ack(sock.get());
    if (kernelError != 0)
        return kernelError;
    return acked < 0 ? ErrnoFromNl(acked) : 0;
}

} // namespace corvale::rtnl
