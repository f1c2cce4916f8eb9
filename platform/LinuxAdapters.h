// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DhcpLeases.h"
#include "platform/IpHelper.h"

namespace corvale {

// The adapters as the IP helper's own tables show them: every link with a hardware address (not
// loopback's zeros), in index order, with its IPv4 addresses and dotted masks, then its IPv6
// addresses with "/prefix" as the mask text, the gateways of its default routes of both families
// (no mask text), and the DHCP lease that a client keeps for it (DHCP disabled when none does).
// kNoDataError when no link has a hardware address; otherwise 0 or the error of a table that could
// not be read (IPv6 tables that the kernel does not have count as empty).
int ReadAdaptersInfo(IpHelper& ip, const DhcpLeases& leases, IpAdapterInfoList& adapters);

} // namespace corvale
