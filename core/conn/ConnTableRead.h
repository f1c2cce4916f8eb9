// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <vector>

namespace corvale {

using ConnSnapshot = std::vector<ConnKey>;

// The keys of a table in its order, the remote fields of LISTEN rows zeroed.
ConnSnapshot KeysOf(const MibTcpTable& table);
ConnSnapshot KeysOf(const MibUdpTable& table);
// IPv6 keys of the IPv6 tables, appended to rows.
void AppendKeysOf(const MibTcp6Table& table, ConnSnapshot& rows);
void AppendKeysOf(const MibUdp6Table& table, ConnSnapshot& rows);
// The same, and a row whose key equals an earlier row's (several sockets bound with SO_REUSEPORT)
// left out.
ConnSnapshot SnapshotOf(const MibTcpTable& table);
ConnSnapshot SnapshotOf(const MibUdpTable& table);

// One refresh's read of the tables. What to read is fixed when the read is planned (on the window's
// thread, from the view mode and settings); Read touches nothing but this object and the IpHelper,
// so it may run on any thread while the model goes on changing.
struct ConnTableRead
{
    bool tcp = false; // the TCP table is asked for
    bool udp = false;
    bool ipv6 = false; // with the IPv6 sockets, after the IPv4 ones
    int tcpResult = 0; // 0 or the read's errno
    int udpResult = 0;
    uint32_t tcpCount = 0; // rows of a successful read, both families, repeated keys included
    uint32_t udpCount = 0;
    ConnSnapshot tcpRows; // KeysOf the IPv4 table, then of the IPv6 one
    ConnSnapshot udpRows;

    void Read(IpHelper& ip);
};

} // namespace corvale
