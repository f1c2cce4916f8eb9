// SPDX-License-Identifier: GPL-3.0-or-later
// The table reads of ConnTableRead with the owner and traffic columns shown.
#include "core/conn/ConnDetailReader.h"
#include "core/conn/ConnTableRead.h"

#include <utility>
#include <vector>

namespace corvale {

namespace {

// Reads the tables for the owner and traffic columns and builds, beside the keys, a table of
// details for each protocol. ReadWithDetails reads the tables and their keys first, then looks up
// the owners of both protocols' inodes in one go, and last walks the rows again to fill in the
// details. Rows and keys are matched by position alone, so neither may be reordered or thinned in
// between. The ConnDetailReader carries what is needed from one read to the next.
template <class Table> void AppendInodes(const Table& table, std::vector<uint64_t>& inodes)
{
    for (const auto& row : table)
        if (row.inode != 0)
            inodes.push_back(row.inode);
}

// With a null owners, as when only traffic is shown, detail keeps its defaults. Process and user
// are found separately: a row without an inode or a known process can still get its user from the
// uid.
void SetOwner(const SocketOwnerFields& row, uint32_t state, SocketOwnerSource* owners, ConnDetail& detail)
{
    if (!owners)
        return;
    if (row.inode != 0) {
        if (const SocketProcess* process = owners->Find(row.inode)) {
            detail.pid = process->pid;
            detail.program = process->program;
        }
    }
    if (HasOwningUser(row, state))
        detail.user = owners->UserName(row.uid);
}

// A listener carries no bytes of its own: its connections do.
void SetTraffic(const TcpTrafficFields& row, uint32_t state, ConnDetail& detail)
{
    detail.hasTraffic = row.hasTraffic && state != MIB_TCP_STATE_LISTEN;
    if (detail.hasTraffic) {
        detail.sent = row.bytesAcked;
        detail.received = row.bytesReceived;
    }
}

// The details of one protocol's rows, in the order of keys (the IPv4 table's rows, then the IPv6
// table's).
template <class Table, class Table6, class Fill>
std::shared_ptr<ConnDetailTable> DetailsOf(const ConnSnapshot& keys, const Table& table, const Table6& table6,
                                           Fill&& fill)
{
    auto details = std::make_shared<ConnDetailTable>();
    details->Reserve(keys.size());
    // Runs on through both loops: with 30 and 12 rows, the IPv6 ones take keys 30 to 41. keys must
    // hold one entry for every row, repeats included, or the index would run past its end.
    size_t i = 0;
    for (const auto& row : table) {
        ConnDetail detail;
        fill(row, keys[i], detail);
        details->Add(keys[i++], std::move(detail));
    }
    for (const auto& row : table6) {
        ConnDetail detail;
        fill(row, keys[i], detail);
        details->Add(keys[i++], std::move(detail));
    }
    return details;
}

} // namespace

void ConnTableRead::ReadWithDetails(IpHelper& ip)
{
    const bool owners = ShowsOwners(columns);
    const bool traffic = ShowsTraffic(columns);
    MibTcpTableEx tcpTable;
    MibTcp6TableEx tcpTable6;
    MibUdpTableEx udpTable;
    MibUdp6TableEx udpTable6;
    int64_t readNs = 0;
    if (tcp) {
        tcpResult = ip.GetTcpTablesEx(tcpTable, tcpTable6, true, traffic ? uint32_t(kReadTraffic) : 0u);
        // Taken right after the TCP read, so that the time given with the byte counts does not
        // include the UDP read and the owner look-up.
        if (details)
            readNs = details->Now();
        if (tcpResult == 0) {
            // This call is not told about ipv6, so unwanted rows are cleared before they reach the
            // count, keys, inodes or details.
            if (!ipv6)
                tcpTable6.clear();
            tcpCount = uint32_t(tcpTable.size() + tcpTable6.size());
            tcpRows = KeysOf(tcpTable);
            AppendKeysOf(tcpTable6, tcpRows);
        }
    }
    if (udp) {
        if (owners) {
            udpResult = ip.GetUdpTablesEx(udpTable, udpTable6, true);
            if (udpResult == 0 && !ipv6)
                udpTable6.clear();
        } else {
            // Traffic is filled in for TCP only, so without owners the plain read is enough. It
            // sets the count and rows itself, which is why the block below asks for owners.
            ReadUdp(ip);
        }
        if (owners && udpResult == 0) {
            udpCount = uint32_t(udpTable.size() + udpTable6.size());
            udpRows = KeysOf(udpTable);
            AppendKeysOf(udpTable6, udpRows);
        }
    }
    if (!details)
        return;
    // Comes before the owners and counts are used, so that nothing kept from an older epoch enters
    // this read's details.
    details->Follow(detailEpoch);

    SocketOwnerSource* source = nullptr;
    if (owners && (source = details->Owners(ip))) {
        std::vector<uint64_t> inodes;
        AppendInodes(tcpTable, inodes);
        AppendInodes(tcpTable6, inodes);
        AppendInodes(udpTable, inodes);
        AppendInodes(udpTable6, inodes);
        // A failed listing keeps the owners found before; the sockets new since show none.
        source->Update(inodes);
    }
    if (tcp && tcpResult == 0) {
        auto table =
            DetailsOf(tcpRows, tcpTable, tcpTable6, [&](const auto& row, const ConnKey& key, ConnDetail& d) {
                SetOwner(row, key.state, source, d);
                if (traffic)
                    SetTraffic(row, key.state, d);
            });
        table->Finish();
        if (traffic)
            details->TakeCounts(table, readNs);
        details->CarryGone(table, false, keepGoneReads);
        tcpDetails = std::move(table);
    }
    // Stands outside the TCP block, so the counts go even when TCP was not read or its read
    // failed.
    if (!traffic)
        details->DropCounts();
    if (udp && owners && udpResult == 0) {
        auto table =
            DetailsOf(udpRows, udpTable, udpTable6, [&](const auto& row, const ConnKey& key, ConnDetail& d) {
                SetOwner(row, key.state, source, d);
            });
        table->Finish();
        details->CarryGone(table, true, keepGoneReads);
        udpDetails = std::move(table);
    }
}

} // namespace corvale
