// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

namespace corvale {

// The tables' sorted order: local address, local port, remote address, remote port, each compared
// in host byte order (TCP rows that share all four, such as SO_REUSEPORT listeners, by state).
// Ports are the low 16 bits of their fields, as the tables hold them; sorting keeps no other bits.
bool TcpRowBefore(const MibTcpRow& a, const MibTcpRow& b);
bool UdpRowBefore(const MibUdpRow& a, const MibUdpRow& b);
void SortTcpTable(MibTcpTable& table);
void SortUdpTable(MibUdpTable& table);

// The IPv6 tables' sorted order: local address (its bytes in network order, which is the
// address's numeric order), local port, remote address, remote port, then the scope ids and, for
// TCP, the state.
bool Tcp6RowBefore(const MibTcp6Row& a, const MibTcp6Row& b);
bool Udp6RowBefore(const MibUdp6Row& a, const MibUdp6Row& b);
void SortTcp6Table(MibTcp6Table& table);
void SortUdp6Table(MibUdp6Table& table);

} // namespace corvale
