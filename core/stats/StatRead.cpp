// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatRead.h"

#include "core/stats/StatRows.h"

namespace corvale {

namespace {

// Fetches the wanted protocol counters through the IpHelper and keeps a return code and a
// row-ordered value block for each. ReadBlock is the path they share: it zeroes a record, has the
// getter fill it and converts it only on a return of 0. After any other code the values are all
// zero, so the code must be checked before they are used.
template <class Record, class Get> int ReadBlock(Get get, StatBlockValues& values)
{
    Record record{};
    const int rc = get(record);
    values = rc == 0 ? StatValuesOf(record) : StatBlockValues{};
    return rc;
}

} // namespace

void StatRead::Read(IpHelper& ip)
{
    for (int p = 0; p < StatProtocolCount; ++p) {
        // A skipped block keeps its initial result of 0, the same as a good read, which is why
        // Succeeded tests wanted as well.
        if (!wanted[size_t(p)])
            continue;
        StatBlockValues& block = values[size_t(p)];
        int& rc = result[size_t(p)];
        switch (StatProtocol(p)) {
        case StatTcp:
            rc = ReadBlock<MibTcpStats>([&](MibTcpStats& r) { return ip.GetTcpStatistics(r); }, block);
            break;
        case StatUdp:
            rc = ReadBlock<MibUdpStats>([&](MibUdpStats& r) { return ip.GetUdpStatistics(r); }, block);
            break;
        case StatIp:
            rc = ReadBlock<MibIpStats>([&](MibIpStats& r) { return ip.GetIpStatistics(r); }, block);
            break;
        default:
            rc = ReadBlock<MibIcmp>([&](MibIcmp& r) { return ip.GetIcmpStatistics(r); }, block);
            break;
        }
    }
}

} // namespace corvale
