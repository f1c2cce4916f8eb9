// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"
#include "core/conn/ConnTypes.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvale {

class ConnDetailReader;

using ConnSnapshot = std::vector<ConnKey>;

// The keys of a table in its order, the remote fields of LISTEN rows zeroed.
ConnSnapshot KeysOf(const MibTcpTable& table);
ConnSnapshot KeysOf(const MibUdpTable& table);
ConnSnapshot KeysOf(const MibTcpTableEx& table);
ConnSnapshot KeysOf(const MibUdpTableEx& table);
// IPv6 keys of the IPv6 tables, appended to rows.
void AppendKeysOf(const MibTcp6Table& table, ConnSnapshot& rows);
void AppendKeysOf(const MibUdp6Table& table, ConnSnapshot& rows);
void AppendKeysOf(const MibTcp6TableEx& table, ConnSnapshot& rows);
void AppendKeysOf(const MibUdp6TableEx& table, ConnSnapshot& rows);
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

    // The owner and traffic columns shown when the read was planned. With none the tables are
    // read as above; with an owner column through the reads with inodes and the owner lookup, with
    // a traffic column with the TCP byte counts too. details keeps what the reads need from one
    // to the next (it forgets it while the columns are hidden); only Read touches it.
    ConnExtraColumns columns = 0;
    ConnDetailReader* details = nullptr;
    // Changed by the view whenever a column kind is switched on again: what details kept from
    // before (owners of inodes that may have been reused since, counts of long ago) is dropped.
    uint64_t detailEpoch = 0;
    // How many reads a vanished connection's details are kept, as long as the list keeps its row.
    uint32_t keepGoneReads = 0;
    // The details of a successful read with columns, by key.
    std::shared_ptr<const ConnDetailTable> tcpDetails;
    std::shared_ptr<const ConnDetailTable> udpDetails;

    void Read(IpHelper& ip);

private:
    void ReadWithDetails(IpHelper& ip); // in ConnTableReadDetails.cpp
    // The reads without details: endpoints only, as the list shows them by default.
    void ReadTcp(IpHelper& ip);
    void ReadUdp(IpHelper& ip);
};

} // namespace corvale
