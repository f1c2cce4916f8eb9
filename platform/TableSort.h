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

} // namespace corvale
