// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnTableRead.h"

#include "core/conn/ConnDetailReader.h"
#include "core/conn/ConnKeyIndex.h"

#include <algorithm>
#include <iterator>

namespace corvale {

namespace {

// Keeps the first of the keys that are equal, in order.
void DropRepeatedKeys(ConnSnapshot& rows)
{
    // The index serves this one pass and is then discarded; the caller keeps only the thinned
    // rows.
    ConnKeyIndex index;
    index.IndexDistinct(rows);
}

} // namespace

namespace {

template <class Table> ConnSnapshot TcpKeysOf(const Table& table)
{
    // Sized once and filled in place: a key is large, and a copy of each would cost as much again.
    ConnSnapshot rows(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        // Rows of the plain and the Ex table are both seen as MibTcpRow here, so the keys come out
        // alike with and without details.
        const MibTcpRow& row = table[i];
        ConnKey& key = rows[i];
        key.localAddr = row.dwLocalAddr;
        key.localPort = row.dwLocalPort;
        key.state = row.dwState;
        // A listener's remote fields stay zero. KeysEqual compares them for TCP, so leftover
        // values there would make one listener look like two connections.
        if (key.state != MIB_TCP_STATE_LISTEN) {
            key.remoteAddr = row.dwRemoteAddr;
            key.remotePort = row.dwRemotePort;
        }
    }
    return rows;
}

template <class Table> ConnSnapshot UdpKeysOf(const Table& table)
{
    ConnSnapshot rows(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        ConnKey& key = rows[i];
        key.localAddr = table[i].dwLocalAddr;
        key.localPort = table[i].dwLocalPort;
        key.state = MIB_TCP_STATE_LISTEN;
        // Makes KeysEqual stop after the local endpoint; the remote fields keep their zeros.
        key.udp = 1;
    }
    return rows;
}

template <class Table> void AppendTcp6Keys(const Table& table, ConnSnapshot& rows)
{
    rows.reserve(rows.size() + table.size());
    for (const MibTcp6Row& row : table) {
        ConnKey key;
        // The default is V4. Without this line KeysEqual would pass over the IPv6 addresses, and
        // two sockets on the same ports in the same state would count as one.
        key.family = IpFamily::V6;
        std::copy(std::begin(row.ucLocalAddr), std::end(row.ucLocalAddr), key.localAddr6.begin());
        key.localPort = row.dwLocalPort;
        key.scopeId = row.dwLocalScopeId;
        key.state = row.dwState;
        if (key.state != MIB_TCP_STATE_LISTEN) {
            std::copy(std::begin(row.ucRemoteAddr), std::end(row.ucRemoteAddr), key.remoteAddr6.begin());
            key.remotePort = row.dwRemotePort;
        }
        rows.push_back(key);
    }
}

template <class Table> void AppendUdp6Keys(const Table& table, ConnSnapshot& rows)
{
    rows.reserve(rows.size() + table.size());
    for (const MibUdp6Row& row : table) {
        ConnKey key;
        key.family = IpFamily::V6;
        std::copy(std::begin(row.ucLocalAddr), std::end(row.ucLocalAddr), key.localAddr6.begin());
        key.localPort = row.dwLocalPort;
        key.scopeId = row.dwLocalScopeId;
        key.state = MIB_TCP_STATE_LISTEN;
        key.udp = 1;
        rows.push_back(key);
    }
}

} // namespace

// The overloads from here on give each table type an entry point, so that the templates stay
// private to this file.
ConnSnapshot KeysOf(const MibTcpTable& table)
{
    return TcpKeysOf(table);
}

ConnSnapshot KeysOf(const MibUdpTable& table)
{
    return UdpKeysOf(table);
}

ConnSnapshot KeysOf(const MibTcpTableEx& table)
{
    return TcpKeysOf(table);
}

ConnSnapshot KeysOf(const MibUdpTableEx& table)
{
    return UdpKeysOf(table);
}

void AppendKeysOf(const MibTcp6Table& table, ConnSnapshot& rows)
{
    AppendTcp6Keys(table, rows);
}

void AppendKeysOf(const MibUdp6Table& table, ConnSnapshot& rows)
{
    AppendUdp6Keys(table, rows);
}

void AppendKeysOf(const MibTcp6TableEx& table, ConnSnapshot& rows)
{
    AppendTcp6Keys(table, rows);
}

void AppendKeysOf(const MibUdp6TableEx& table, ConnSnapshot& rows)
{
    AppendUdp6Keys(table, rows);
}

ConnSnapshot SnapshotOf(const MibTcpTable& table)
{
    ConnSnapshot rows = KeysOf(table);
    // After this a row's position no longer matches the table's: two UDP sockets on one address
    // and port leave a single key, and later keys move up.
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
    // ReadWithDetails covers both protocols, so nothing is left to do after it.
    if (columns != 0) {
        ReadWithDetails(ip);
        return;
    }
    if (details)
        details->Forget();
    if (tcp)
        ReadTcp(ip);
    if (udp)
        ReadUdp(ip);
}

void ConnTableRead::ReadTcp(IpHelper& ip)
{
    MibTcpTable table;
    MibTcp6Table table6;
    // Without ipv6 the second table stays empty, and the count and the append below need no case
    // of their own.
    tcpResult = ipv6 ? ip.GetTcpTables(table, table6, true) : ip.GetTcpTable(table, true);
    // A failed read leaves the count and rows as they were; tcpResult tells the two cases apart.
    if (tcpResult == 0) {
        tcpCount = uint32_t(table.size() + table6.size());
        // IPv4 keys come first: with 30 IPv4 and 12 IPv6 rows the count is 42 and tcpRows[30] is
        // the first IPv6 key.
        tcpRows = KeysOf(table);
        AppendKeysOf(table6, tcpRows);
    }
}

// Also used by ReadWithDetails when no owner column is shown.
void ConnTableRead::ReadUdp(IpHelper& ip)
{
    MibUdpTable table;
    MibUdp6Table table6;
    udpResult = ipv6 ? ip.GetUdpTables(table, table6, true) : ip.GetUdpTable(table, true);
    if (udpResult == 0) {
        udpCount = uint32_t(table.size() + table6.size());
        udpRows = KeysOf(table);
        AppendKeysOf(table6, udpRows);
    }
}

} // namespace corvale
