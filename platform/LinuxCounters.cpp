// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"
#include "platform/LinuxIpHelper.h"
#include "platform/NetlinkCount.h"
#include "platform/ProcSnmp.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace corvale {

namespace {

// The calling thread's namespace: a thread that entered another namespace reads that one's files,
// as its netlink reads see that one's tables.
constexpr const char* kSnmpPath = "/proc/thread-self/net/snmp";
constexpr const char* kSockstatPath = "/proc/thread-self/net/sockstat";
constexpr const char* kSockstat6Path = "/proc/thread-self/net/sockstat6";
constexpr const char* kSnmp6Path = "/proc/thread-self/net/snmp6";

// These files are a few kilobytes; anything far larger is not what the kernel writes.
constexpr int64_t kMaxCounterFile = int64_t(1) << 20;

int ReadSnmp(std::string& text)
{
    return ReadKernelFile(kSnmpPath, text, kMaxCounterFile);
}

// The table rows of both families that the kernel counts; without IPv6 there is no sockstat6.
int ReadSocketCounts(SocketCounts& counts)
{
    std::string sockstat;
    std::string sockstat6;
    if (int rc = ReadKernelFile(kSockstatPath, sockstat, kMaxCounterFile))
        return rc;
    if (int rc = ReadKernelFile(kSockstat6Path, sockstat6, kMaxCounterFile); rc != 0 && rc != ENOENT)
        return rc;
    return SocketCountsFromSockstat(sockstat, sockstat6, counts);
}

// The counters of one record from /proc/net/snmp, then the counts derive adds; the record is
// emptied when anything fails.
template <class Stats, class Derive>
int ReadCounters(Stats& stats, int (*parse)(std::string_view, Stats&), Derive derive)
{
    stats = {};
    std::string snmp;
    int rc = ReadSnmp(snmp);
    if (rc == 0)
        rc = parse(snmp, stats);
    if (rc == 0)
        rc = derive(stats);
    if (rc != 0)
        stats = {};
    return rc;
}

} // namespace

int AddUdp6Counters(const char* snmp6Path, MibUdpStats& udp)
{
    std::string snmp6;
    if (int rc = ReadKernelFile(snmp6Path, snmp6, kMaxCounterFile))
        return rc == ENOENT ? 0 : rc;
    return AddUdp6FromSnmp6(snmp6, udp);
}

int LinuxIpHelper::GetTcpStatistics(MibTcpStats& stats)
{
    return ReadCounters(stats, TcpStatsFromSnmp, [](MibTcpStats& tcp) {
        SocketCounts counts;
        const int rc = ReadSocketCounts(counts);
        tcp.dwNumConns = counts.tcpRows;
        return rc;
    });
}

int LinuxIpHelper::GetUdpStatistics(MibUdpStats& stats)
{
    return ReadCounters(stats, UdpStatsFromSnmp, [](MibUdpStats& udp) {
        if (int rc = AddUdp6Counters(kSnmp6Path, udp))
            return rc;
        SocketCounts counts;
        const int rc = ReadSocketCounts(counts);
        udp.dwNumAddrs = counts.udpRows;
        return rc;
    });
}

int LinuxIpHelper::GetIpStatistics(MibIpStats& stats)
{
    return ReadCounters(stats, IpStatsFromSnmp, [](MibIpStats& ip) {
        ConfigCounts counts;
        const int rc = CountConfiguration(counts);
        ip.dwRoutingDiscards = 0; // Linux keeps no such counter
        ip.dwNumIf = counts.links;
        ip.dwNumAddr = counts.ipv4Addresses;
        ip.dwNumRoutes = counts.ipv4MainRoutes;
        return rc;
    });
}

int LinuxIpHelper::GetIcmpStatistics(MibIcmp& stats)
{
    return ReadCounters(stats, IcmpFromSnmp, [](MibIcmp&) { return 0; });
}

} // namespace corvale
