// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatRows.h"

#include <array>

namespace corvale {

namespace {

using enum StatText;

// Labels go by position: entry k names the value that StatValuesOf stores at index k and that
// StatValueText receives as number k. A change of order here needs the same change there, or a
// label stands beside another counter's value.
constexpr StatText kTcpLabels[] = {
    TcpRtoAlgorithm, TcpRtoMin,       TcpRtoMax,      TcpMaxConn,   TcpActiveOpens,
    TcpPassiveOpens, TcpAttemptFails, TcpEstabResets, TcpCurrEstab, TcpInSegs,
    TcpOutSegs,      TcpRetransSegs,  TcpInErrs,      TcpOutRsts,   TcpNumConns,
};
constexpr StatText kUdpLabels[] = {UdpInDatagrams, UdpNoPorts, UdpInErrors, UdpOutDatagrams, UdpNumAddrs};
constexpr StatText kIpLabels[] = {
    IpForwarding,      IpDefaultTtl,   IpInReceives, IpInHdrErrors, IpInAddrErrors,    IpForwDatagrams,
    IpInUnknownProtos, IpInDiscards,   IpInDelivers, IpOutRequests, IpRoutingDiscards, IpOutDiscards,
    IpOutNoRoutes,     IpReasmTimeout, IpReasmReqds, IpReasmOks,    IpReasmFails,      IpFragOks,
    IpFragFails,       IpFragCreates,  IpNumIf,      IpNumAddr,     IpNumRoutes,
};
// The catalog keeps the received and sent texts of each ICMP counter side by side; the block lists
// the thirteen received counters first, as the record holds them.
constexpr StatText kIcmpLabels[] = {
    IcmpInMsgs,          IcmpInErrors,     IcmpInDestUnreachs, IcmpInTimeExcds,      IcmpInParmProbs,
    IcmpInSrcQuenchs,    IcmpInRedirects,  IcmpInEchos,        IcmpInEchoReps,       IcmpInTimestamps,
    IcmpInTimestampReps, IcmpInAddrMasks,  IcmpInAddrMaskReps, IcmpOutMsgs,          IcmpOutErrors,
    IcmpOutDestUnreachs, IcmpOutTimeExcds, IcmpOutParmProbs,   IcmpOutSrcQuenchs,    IcmpOutRedirects,
    IcmpOutEchos,        IcmpOutEchoReps,  IcmpOutTimestamps,  IcmpOutTimestampReps, IcmpOutAddrMasks,
    IcmpOutAddrMaskReps,
};
// The model's constructor reads as many labels as kStatBlockSize says, so a shorter table would be
// read past its end. These checks compare lengths only; a swapped pair of labels passes them.
static_assert(int(std::size(kTcpLabels)) == kStatBlockSize[StatTcp]);
static_assert(int(std::size(kUdpLabels)) == kStatBlockSize[StatUdp]);
static_assert(int(std::size(kIpLabels)) == kStatBlockSize[StatIp]);
static_assert(int(std::size(kIcmpLabels)) == kStatBlockSize[StatIcmp]);
// 15 + 5 + 23 + 26 = 69 ties the blocks to the model's row table, whose last index, 68, is ICMP's
// row 25 (43 + 25).
static_assert(kStatBlockSize[StatTcp] + kStatBlockSize[StatUdp] + kStatBlockSize[StatIp] +
                  kStatBlockSize[StatIcmp] ==
              kStatRowCount);

constexpr const char* kBlockNames[StatProtocolCount] = {"TCP", "UDP", "IP", "ICMP"};
// Indexed by display mode, unlike the block names: the fifth caption belongs to mode 4, which has
// no protocol of its own.
constexpr const char* kCaptions[] = {"TCP Statistics", "UDP Statistics", "IP Statistics", "ICMP Statistics",
                                     "Protocol Statistics"};

// Values of TCP counter 0 (the RTO algorithm), of TCP counter 3 and of IP counter 0.
constexpr int kRtoAlgorithmRow = 0;
// Row numbers such as this one are positions in the label tables; a counter inserted ahead of
// TcpMaxConn would move it away from 3 and the special text would go to the wrong row.
constexpr int kMaxConnRow = 3;
constexpr int kForwardingRow = 0;
constexpr uint64_t kRtoConstant = 2;
constexpr uint64_t kRtoMilStd1778 = 3;
constexpr uint64_t kRtoVanJacobson = 4;
constexpr uint64_t kForwarding = 1;

// Fills from the front and leaves the rest zero: UDP's 5 values leave indices 5 to 25 at 0. The
// list may hold at most kStatMaxBlockSize values, since the index is not checked.
StatBlockValues Block(std::initializer_list<uint64_t> values)
{
    StatBlockValues block{};
    size_t i = 0;
    for (const uint64_t v : values)
        block[i++] = v;
    return block;
}

std::string RtoAlgorithmText(uint64_t value)
{
    switch (value) {
    case kRtoConstant:
        return StatTexts()[RtoConstant];
    case kRtoMilStd1778:
        return StatTexts()[RtoMilStd1778];
    case kRtoVanJacobson:
        return StatTexts()[RtoVanJacobson];
    // Any value but 2, 3 and 4 ends here, 0 and 1 included, so an unknown algorithm still gets a
    // text.
    default:
        return StatTexts()[RtoOther];
    }
}

} // namespace

const char* StatBlockName(StatProtocol protocol)
{
    return kBlockNames[size_t(protocol)];
}

// The returned span points at constant tables that last as long as the program, so callers may
// keep it.
std::span<const StatText> StatBlockLabels(StatProtocol protocol)
{
    switch (protocol) {
    case StatTcp:
        return kTcpLabels;
    case StatUdp:
        return kUdpLabels;
    case StatIp:
        return kIpLabels;
    default:
        return kIcmpLabels;
    }
}

StatBlockValues StatValuesOf(const MibTcpStats& s)
{
    // Must follow the order of kTcpLabels. StatValueText also relies on it, treating index 0 as
    // the RTO algorithm and index 3 as the connection maximum.
    return Block({s.dwRtoAlgorithm, s.dwRtoMin, s.dwRtoMax, s.dwMaxConn, s.dwActiveOpens, s.dwPassiveOpens,
                  s.dwAttemptFails, s.dwEstabResets, s.dwCurrEstab, s.dwInSegs, s.dwOutSegs, s.dwRetransSegs,
                  s.dwInErrs, s.dwOutRsts, s.dwNumConns});
}

StatBlockValues StatValuesOf(const MibUdpStats& s)
{
    return Block({s.dwInDatagrams, s.dwNoPorts, s.dwInErrors, s.dwOutDatagrams, s.dwNumAddrs});
}

StatBlockValues StatValuesOf(const MibIpStats& s)
{
    // Forwarding has to stay first, because StatValueText turns IP number 0 into "Yes" or "No".
    return Block({s.dwForwarding,   s.dwDefaultTTL,    s.dwInReceives,      s.dwInHdrErrors,
                  s.dwInAddrErrors, s.dwForwDatagrams, s.dwInUnknownProtos, s.dwInDiscards,
                  s.dwInDelivers,   s.dwOutRequests,   s.dwRoutingDiscards, s.dwOutDiscards,
                  s.dwOutNoRoutes,  s.dwReasmTimeout,  s.dwReasmReqds,      s.dwReasmOks,
                  s.dwReasmFails,   s.dwFragOks,       s.dwFragFails,       s.dwFragCreates,
                  s.dwNumIf,        s.dwNumAddr,       s.dwNumRoutes});
}

StatBlockValues StatValuesOf(const MibIcmp& s)
{
    StatBlockValues block{};
    size_t i = 0;
    // Both sides run through the same 13 fields, with i carrying on between them: incoming
    // counters take 0 to 12 and outgoing ones 13 to 25. The echo count, for example, lands at 7
    // and at 20, where kIcmpLabels has IcmpInEchos and IcmpOutEchos.
    for (const MibIcmpStats* side : {&s.in, &s.out}) {
        for (const uint64_t v :
             {side->dwMsgs, side->dwErrors, side->dwDestUnreachs, side->dwTimeExcds, side->dwParmProbs,
              side->dwSrcQuenchs, side->dwRedirects, side->dwEchos, side->dwEchoReps, side->dwTimestamps,
              side->dwTimestampReps, side->dwAddrMasks, side->dwAddrMaskReps})
            block[i++] = v;
    }
    return block;
}

// Counters are shown whole and unsigned: a count of 2^31 or 2^32 or more is a large count, neither
// a negative nor a wrapped one.
std::string StatValueText(StatProtocol protocol, int number, uint64_t value)
{
    if (protocol == StatTcp && number == kRtoAlgorithmRow)
        return RtoAlgorithmText(value);
    // Only the one special value becomes a word; any other maximum falls through to the plain
    // number below.
    if (protocol == StatTcp && number == kMaxConnRow && value == kDynamicMaxConn)
        return StatTexts()[TcpMaxConnVariable];
    // Just the value 1 reads as "Yes"; 0, 2 and everything else read as "No".
    if (protocol == StatIp && number == kForwardingRow)
        return value == kForwarding ? "Yes" : "No";
    return std::to_string(value);
}

std::string StatCaption(int mode)
{
    // Modes 0 to 3 pick their own caption. Mode 4 and any number outside the range, such as -1 or
    // 7, get "Protocol Statistics", so the array is never indexed out of bounds.
    return mode >= StatModeTcp && mode <= StatModeIcmp ? kCaptions[mode] : kCaptions[StatModeAll];
}

} // namespace corvale
