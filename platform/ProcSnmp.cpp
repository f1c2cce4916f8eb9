// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcSnmp.h"

#include "platform/TextScan.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>

namespace corvale {

namespace {

// The record fields that a block's named fields fill, in the record's order.
template <class Record> struct Field
{
    std::string_view name;
    // The type must match exactly: a narrower counter in a record does not compile here, so no
    // value is cut on the way.
    uint64_t Record::*member;
};

constexpr Field<MibTcpStats> kTcpFields[] = {
    {"RtoAlgorithm", &MibTcpStats::dwRtoAlgorithm},
    {"RtoMin", &MibTcpStats::dwRtoMin},
    {"RtoMax", &MibTcpStats::dwRtoMax},
    {"MaxConn", &MibTcpStats::dwMaxConn},
    {"ActiveOpens", &MibTcpStats::dwActiveOpens},
    {"PassiveOpens", &MibTcpStats::dwPassiveOpens},
    {"AttemptFails", &MibTcpStats::dwAttemptFails},
    {"EstabResets", &MibTcpStats::dwEstabResets},
    {"CurrEstab", &MibTcpStats::dwCurrEstab},
    {"InSegs", &MibTcpStats::dwInSegs},
    {"OutSegs", &MibTcpStats::dwOutSegs},
    {"RetransSegs", &MibTcpStats::dwRetransSegs},
    {"InErrs", &MibTcpStats::dwInErrs},
    {"OutRsts", &MibTcpStats::dwOutRsts},
};

// AddUdp6FromSnmp6 walks this table too: a name added here must also exist in snmp6 with the
// prefix, or that read fails with EBADMSG, where the snmp block would just give 0.
constexpr Field<MibUdpStats> kUdpFields[] = {
    {"InDatagrams", &MibUdpStats::dwInDatagrams},
    {"NoPorts", &MibUdpStats::dwNoPorts},
    {"InErrors", &MibUdpStats::dwInErrors},
    {"OutDatagrams", &MibUdpStats::dwOutDatagrams},
};

// Names are matched with regard to case, so ReasmOKs and FragOKs keep the kernel's capitals
// although the members are spelled otherwise.
constexpr Field<MibIpStats> kIpFields[] = {
    {"Forwarding", &MibIpStats::dwForwarding},
    {"DefaultTTL", &MibIpStats::dwDefaultTTL},
    {"InReceives", &MibIpStats::dwInReceives},
    {"InHdrErrors", &MibIpStats::dwInHdrErrors},
    {"InAddrErrors", &MibIpStats::dwInAddrErrors},
    {"ForwDatagrams", &MibIpStats::dwForwDatagrams},
    {"InUnknownProtos", &MibIpStats::dwInUnknownProtos},
    {"InDiscards", &MibIpStats::dwInDiscards},
    {"InDelivers", &MibIpStats::dwInDelivers},
    {"OutRequests", &MibIpStats::dwOutRequests},
    {"OutDiscards", &MibIpStats::dwOutDiscards},
    {"OutNoRoutes", &MibIpStats::dwOutNoRoutes},
    {"ReasmTimeout", &MibIpStats::dwReasmTimeout},
    {"ReasmReqds", &MibIpStats::dwReasmReqds},
    {"ReasmOKs", &MibIpStats::dwReasmOks},
    {"ReasmFails", &MibIpStats::dwReasmFails},
    {"FragOKs", &MibIpStats::dwFragOks},
    {"FragFails", &MibIpStats::dwFragFails},
    {"FragCreates", &MibIpStats::dwFragCreates},
};

// snmp6 names the IPv6 UDP counters as the Udp block of snmp names them, after this.
constexpr std::string_view kUdp6Prefix = "Udp6";

// The ICMP counters of one direction; the kernel's names put "In" or "Out" before these.
constexpr Field<MibIcmpStats> kIcmpFields[] = {
    {"Msgs", &MibIcmpStats::dwMsgs},
    {"Errors", &MibIcmpStats::dwErrors},
    {"DestUnreachs", &MibIcmpStats::dwDestUnreachs},
    {"TimeExcds", &MibIcmpStats::dwTimeExcds},
    {"ParmProbs", &MibIcmpStats::dwParmProbs},
    {"SrcQuenchs", &MibIcmpStats::dwSrcQuenchs},
    {"Redirects", &MibIcmpStats::dwRedirects},
    {"Echos", &MibIcmpStats::dwEchos},
    {"EchoReps", &MibIcmpStats::dwEchoReps},
    {"Timestamps", &MibIcmpStats::dwTimestamps},
    {"TimestampReps", &MibIcmpStats::dwTimestampReps},
    {"AddrMasks", &MibIcmpStats::dwAddrMasks},
    {"AddrMaskReps", &MibIcmpStats::dwAddrMaskReps},
};

// The label of a line ("Tcp" of "Tcp: ..."), and the rest after the colon; false without a colon.
bool SplitLabel(std::string_view line, std::string_view& label, std::string_view& rest)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    label = line.substr(0, colon);
    rest = line.substr(colon + 1);
    return true;
}

// The kernel prints its counters unsigned and a few values signed (MaxConn -1): the most negative
// number a signed 64-bit value holds is -2^63.
constexpr uint64_t kMostNegativeMagnitude = uint64_t(1) << 63;
constexpr uint64_t kDecimalBase = 10;

// A decimal integer that fits in 64 bits: 0 to 2^64 - 1, or with a minus sign down to -2^63, taken
// modulo 2^64. A longer number is no counter the kernel can print: cutting it would show a wrong count.
bool ParseInteger(std::string_view word, uint64_t& value)
{
    const bool negative = !word.empty() && word.front() == '-';
    if (negative)
        word.remove_prefix(1);
    if (word.empty())
        return false;
    uint64_t v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = uint64_t(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap unnoticed. With v =
        // 1844674407370955161 the digit 5 still fits and gives 2^64 - 1; the digit 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - digit) / kDecimalBase)
            return false;
        v = v * kDecimalBase + digit;
    }
    if (negative && v > kMostNegativeMagnitude)
        return false;
    // Subtracting from 0 in unsigned arithmetic is well defined: "-1" becomes 2^64 - 1. The
    // caller's value is written only here, so a refused word leaves it alone.
    value = negative ? uint64_t(0) - v : v;
    return true;
}

// Every member in the table is overwritten, with 0 when the block lacks its name; members without
// an entry keep what they held.
template <class Record>
void Fill(const SnmpBlock& block, std::span<const Field<Record>> fields, Record& record)
{
    for (const Field<Record>& field : fields)
        record.*field.member = block.Value(field.name);
}

template <class Record, size_t N>
int FromBlock(std::string_view snmp, std::string_view label, const Field<Record> (&fields)[N], Record& record)
{
    SnmpBlock block;
    if (int rc = FindSnmpBlock(snmp, label, block))
        return rc;
    Fill(block, std::span<const Field<Record>>(fields), record);
    return 0;
}

} // namespace

uint64_t SnmpBlock::Value(std::string_view name) const
{
    // Both bounds are tested because the members are open to callers, who may leave the lists
    // unequal. Of a repeated name the first counts.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == name)
            return values[i];
    }
    return 0;
}

int FindSnmpBlock(std::string_view text, std::string_view label, SnmpBlock& block)
{
    // A block used before would otherwise keep its old names and values in front of the new ones.
    block = {};
    while (!text.empty()) {
        std::string_view lineLabel;
        std::string_view header;
        // The whole label must match, so "Udp" does not stop at a "UdpLite" line.
        if (!SplitLabel(NextLine(text), lineLabel, header) || lineLabel != label)
            continue;
        // The kernel ends every line: a value line without its newline was cut, maybe inside a number.
        std::string_view valueLabel;
        std::string_view values;
        bool whole = false;
        if (!SplitLabel(NextLine(text, &whole), valueLabel, values) || valueLabel != label || !whole)
            return EBADMSG;
        for (std::string_view name = NextWord(header); !name.empty(); name = NextWord(header))
            block.names.push_back(name);
        for (std::string_view word = NextWord(values); !word.empty(); word = NextWord(values)) {
            uint64_t value = 0;
            if (!ParseInteger(word, value)) {
                // Names and values read so far are dropped, so a failure does not hand out half a
                // block.
                block = {};
                return EBADMSG;
            }
            block.values.push_back(value);
        }
        if (block.names.size() != block.values.size()) {
            block = {};
            return EBADMSG;
        }
        return 0;
    }
    return EBADMSG;
}

int TcpStatsFromSnmp(std::string_view snmp, MibTcpStats& stats)
{
    return FromBlock(snmp, "Tcp", kTcpFields, stats);
}

int UdpStatsFromSnmp(std::string_view snmp, MibUdpStats& stats)
{
    return FromBlock(snmp, "Udp", kUdpFields, stats);
}

int IpStatsFromSnmp(std::string_view snmp, MibIpStats& stats)
{
    return FromBlock(snmp, "Ip", kIpFields, stats);
}

int IcmpFromSnmp(std::string_view snmp, MibIcmp& stats)
{
    SnmpBlock block;
    if (int rc = FindSnmpBlock(snmp, "Icmp", block))
        return rc;
    std::string name;
    for (const Field<MibIcmpStats>& field : kIcmpFields) {
        // "In" and "Msgs" make "InMsgs", which fills in.dwMsgs; "OutMsgs" then fills out.dwMsgs.
        name.assign("In").append(field.name);
        stats.in.*field.member = block.Value(name);
        name.assign("Out").append(field.name);
        stats.out.*field.member = block.Value(name);
    }
    return 0;
}

// The first line with the name decides: if it is damaged, later lines are not tried.
int FindSnmp6Value(std::string_view snmp6, std::string_view name, uint64_t& value)
{
    while (!snmp6.empty()) {
        bool whole = false;
        std::string_view line = NextLine(snmp6, &whole);
        if (NextWord(line) != name)
            continue;
        // The kernel ends every line: one without its newline was cut, maybe inside the number.
        const std::string_view number = NextWord(line);
        // A third word is refused, and ParseInteger comes last so that value is written only for a
        // line that passed the other tests.
        if (!whole || !NextWord(line).empty() || !ParseInteger(number, value))
            return EBADMSG;
        return 0;
    }
    return EBADMSG;
}

int AddUdp6FromSnmp6(std::string_view snmp6, MibUdpStats& stats)
{
    uint64_t values[std::size(kUdpFields)] = {};
    std::string name;
    for (size_t i = 0; i < std::size(kUdpFields); ++i) {
        // "Udp6" and "NoPorts" make "Udp6NoPorts". Each search starts from the top of the text
        // again, so the lines may stand in any order.
        name.assign(kUdp6Prefix).append(kUdpFields[i].name);
        if (int rc = FindSnmp6Value(snmp6, name, values[i]))
            return rc;
    }
    // Counters wrap modulo 2^64 as the kernel's own do.
    for (size_t i = 0; i < std::size(kUdpFields); ++i)
        stats.*kUdpFields[i].member += values[i];
    return 0;
}

int FindSockstatValue(std::string_view text, std::string_view label, std::string_view key, uint64_t& value)
{
    while (!text.empty()) {
        std::string_view lineLabel;
        std::string_view rest;
        if (!SplitLabel(NextLine(text), lineLabel, rest) || lineLabel != label)
            continue;
        // Words are taken in pairs, key then number, so a number is never compared with the key. A
        // key at the end of the line has an empty number, which ParseInteger refuses.
        for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
            const std::string_view number = NextWord(rest);
            if (word != key)
                continue;
            // Success means the word is not empty, which number.front() below relies on.
            if (!ParseInteger(number, value))
                return EBADMSG;
            // A sum of per-CPU counters read while they change can dip below 0 for a moment.
            if (number.front() == '-')
                value = 0;
            return 0;
        }
        return EBADMSG;
    }
    return EBADMSG;
}

int SocketCountsFromSockstat(std::string_view sockstat, std::string_view sockstat6, SocketCounts& counts)
{
    uint64_t tcp = 0, timeWait = 0, udp = 0, tcp6 = 0, udp6 = 0;
    if (int rc = FindSockstatValue(sockstat, "TCP", "inuse", tcp))
        return rc;
    if (int rc = FindSockstatValue(sockstat, "TCP", "tw", timeWait))
        return rc;
    if (int rc = FindSockstatValue(sockstat, "UDP", "inuse", udp))
        return rc;
    // Given a text, both lines must be there; only an empty one leaves the two counts at 0.
    if (!sockstat6.empty()) {
        if (int rc = FindSockstatValue(sockstat6, "TCP6", "inuse", tcp6))
            return rc;
        if (int rc = FindSockstatValue(sockstat6, "UDP6", "inuse", udp6))
            return rc;
    }
    // Sockets in TIME_WAIT are counted apart from inuse and so added: inuse 3, tw 1 and 2 of TCP6
    // give 6 rows. The cast keeps the low 32 bits.
    counts.tcpRows = static_cast<uint32_t>(tcp + tcp6 + timeWait);
    counts.udpRows = static_cast<uint32_t>(udp + udp6);
    return 0;
}

} // namespace corvale
