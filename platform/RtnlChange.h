// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct nl_msg;

namespace corvale::rtnl {

// Sends one change request that libnl built (RTM_NEWROUTE, RTM_DELNEIGH, ...) on a socket of its
// own and waits for the kernel's acknowledgement: 0, or the kernel's errno exactly as it came, which
// libnl's own codes would lose (ENETUNREACH, ESRCH, ...). Without CAP_NET_ADMIN that is EPERM.
int Change(nl_msg* msg);

} // namespace corvale::rtnl
