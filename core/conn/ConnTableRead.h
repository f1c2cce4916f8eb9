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
    int tcpResult = 0; // 0 or the read's errno
    int udpResult = 0;
    uint32_t tcpCount = 0; // rows of a successful read, repeated keys included
    uint32_t udpCount = 0;
    ConnSnapshot tcpRows; // KeysOf the table
    ConnSnapshot udpRows;

    void Read(IpHelper& ip);
};

} // namespace corvale
