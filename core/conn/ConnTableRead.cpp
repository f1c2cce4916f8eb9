#include "core/conn/ConnTableRead.h"

#include "core/conn/ConnKeyIndex.h"

namespace corvale {

namespace {

// Keeps the first of the keys that are equal, in order.
void DropRepeatedKeys(ConnSnapshot& rows)
{
    ConnKeyIndex index;
    index.IndexDistinct(rows);
}

} // namespace

ConnSnapshot KeysOf(const MibTcpTable& table)
{
    ConnSnapshot rows;
    rows.reserve(table.size());
    for (const MibTcpRow& row : table) {
        ConnKey key;
        key.localAddr = row.dwLocalAddr;
        key.localPort = row.dwLocalPort;
        key.state = row.dwState;
        if (key.state != MIB_TCP_STATE_LISTEN) {
            key.remoteAddr = row.dwRemoteAddr;
            key.remotePort = row.dwRemotePort;
        }
        rows.push_back(key);
    }
    return rows;
}

ConnSnapshot KeysOf(const MibUdpTable& table)
{
    ConnSnapshot rows;
    rows.reserve(table.size());
    for (const MibUdpRow& row : table) {
        ConnKey key;
        key.localAddr = row.dwLocalAddr;
        key.localPort = row.dwLocalPort;
        key.state = MIB_TCP_STATE_LISTEN;
        key.udp = 1;
        rows.push_back(key);
    }
    return rows;
}

ConnSnapshot SnapshotOf(const MibTcpTable& table)
{
    ConnSnapshot rows = KeysOf(table);
    DropRepeatedKeys(rows);
    return rows;
}

ConnSnapshot SnapshotOf(const MibUdpTable& table)
{
    ConnSnapshot rows = KeysOf(table);
    DropRepeatedKeys(rows);
    return rows;
}

// The refresh drops the repeated keys itself as it indexes the rows.
void ConnTableRead::Read(IpHelper& ip)
{
    if (tcp) {
        MibTcpTable table;
        tcpResult = ip.GetTcpTable(table, true);
        if (tcpResult == 0) {
            tcpCount = uint32_t(table.size());
            tcpRows = KeysOf(table);
        }
    }
    if (udp) {
        MibUdpTable table;
        udpResult = ip.GetUdpTable(table, true);
        if (udpResult == 0) {
            udpCount = uint32_t(table.size());
            udpRows = KeysOf(table);
        }
    }
}

} // namespace corvale
