// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemTables.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvale {

// Readers of the kernel's counter texts in /proc/net. Pure code: text in, values out, so that tests
// feed them recorded files.

// One block of /proc/net/snmp: a header line that names the fields ("Tcp: RtoAlgorithm RtoMin ...")
// followed by a value line with the same label and one value per name.
struct SnmpBlock
{
    std::vector<std::string_view> names; // views into the text read
    std::vector<uint64_t> values;

    // The value of the named field, 0 when the block has no such field.
    uint64_t Value(std::string_view name) const;
};

// The first block with the label (the text before the colon). Values are whole 64-bit numbers; a
// negative one (-1 for "no fixed limit") is taken modulo 2^64, so -1 becomes UINT64_MAX. EBADMSG when
// there is no such block, its value line is missing, cut short (no newline) or holds another number
// of values than its header names, or a value is no integer or does not fit in 64 bits.
int FindSnmpBlock(std::string_view text, std::string_view label, SnmpBlock& block);

// The counters of /proc/net/snmp by field name, in the records' MIB order. The counts that the MIB
// takes from tables (dwNumConns, dwNumAddrs, dwNumIf, dwNumAddr, dwNumRoutes) and
// dwRoutingDiscards, which Linux does not keep, are left as they were. 0 or EBADMSG.
int TcpStatsFromSnmp(std::string_view snmp, MibTcpStats& stats);
int UdpStatsFromSnmp(std::string_view snmp, MibUdpStats& stats);
int IpStatsFromSnmp(std::string_view snmp, MibIpStats& stats);
int IcmpFromSnmp(std::string_view snmp, MibIcmp& stats);

// The value of the named counter in /proc/net/snmp6, whose lines each hold a name and a value
// ("Udp6InDatagrams                 \t12"). EBADMSG when no whole line has the name or its value is
// no integer that fits in 64 bits.
int FindSnmp6Value(std::string_view snmp6, std::string_view name, uint64_t& value);

// Adds the IPv6 UDP counters of snmp6 (Udp6InDatagrams, Udp6NoPorts, Udp6InErrors,
// Udp6OutDatagrams) to the record's, which then count both families. 0, or EBADMSG with the record
// as it was.
int AddUdp6FromSnmp6(std::string_view snmp6, MibUdpStats& stats);

// The value after key on the line with the label in /proc/net/sockstat or sockstat6
// ("TCP: inuse 3 orphan 0 tw 1 alloc 5 mem 25"), a negative one as 0; EBADMSG when the line or key
// is missing or the value is no number.
int FindSockstatValue(std::string_view text, std::string_view label, std::string_view key, uint64_t& value);

// The rows of the TCP and UDP tables of both families, from the counts the kernel keeps: TCP sockets
// in its hash tables of either family and those in TIME_WAIT, UDP sockets of either family. An empty
// sockstat6 (IPv6 absent) counts no IPv6 sockets. 0 or EBADMSG.
struct SocketCounts
{
    uint32_t tcpRows = 0;
    uint32_t udpRows = 0;
};
int SocketCountsFromSockstat(std::string_view sockstat, std::string_view sockstat6, SocketCounts& counts);

} // namespace corvale
