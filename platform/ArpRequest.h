// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace corvale {

// Asks the link ifIndex who holds targetIp with ARP requests sent from senderIp (both network
// order; a sender of 0 makes the request a probe), broadcast again every second, and waits at most
// timeoutMs for the holder's reply. Its hardware address goes to mac (room for length bytes), its
// length to length. 0, ETIMEDOUT when nobody replied, EOPNOTSUPP on a link without ARP, ENOBUFS when
// length is too small (length then says what it needs), EPERM without CAP_NET_RAW, or another errno.
// Every call has a socket of its own and shares nothing.
int ArpRequest(uint32_t ifIndex, uint32_t senderIp, uint32_t targetIp, int timeoutMs, uint8_t* mac,
               uint32_t& length);

} // namespace corvale
