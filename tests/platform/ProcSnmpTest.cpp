// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcSnmp.h"

#include "platform/AtomicFile.h"
#include "platform/LinuxIpHelper.h"
#include "platform/TempDir.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

std::string Fixture(const std::string& name)
{
    std::string text;
    EXPECT_EQ(ReadRegularFile(std::string(CORVALE_TEST_DATA) + "/proc/" + name, text), 0) << name;
    return text;
}

// The records hold 64-bit fields only: their words in order name the field that differs.
template <class Record> std::string Words(const Record& record)
{
    static_assert(sizeof(Record) % sizeof(uint64_t) == 0);
    std::vector<uint64_t> words(sizeof(Record) / sizeof(uint64_t));
    std::memcpy(words.data(), &record, sizeof record);
    std::string text;
    for (const uint64_t w : words)
        text += std::to_string(w) + " ";
    return text;
}

// The values of the fixtures, which give every counter a number of its own so that a counter read
// from the wrong column shows. InReceives is 2^32 + 100 and InSegs 2^64 - 1, both read whole; MaxConn
// is printed -1.
MibTcpStats ExpectedTcp()
{
    return {.dwRtoAlgorithm = 1,
            .dwRtoMin = 200,
            .dwRtoMax = 120000,
            .dwMaxConn = kDynamicMaxConn,
            .dwActiveOpens = 300,
            .dwPassiveOpens = 301,
            .dwAttemptFails = 302,
            .dwEstabResets = 303,
            .dwCurrEstab = 304,
            .dwInSegs = UINT64_MAX,
            .dwOutSegs = 306,
            .dwRetransSegs = 307,
            .dwInErrs = 308,
            .dwOutRsts = 309,
            .dwNumConns = 0};
}

MibUdpStats ExpectedUdp()
{
    return {
        .dwInDatagrams = 400, .dwNoPorts = 401, .dwInErrors = 402, .dwOutDatagrams = 403, .dwNumAddrs = 0};
}

MibIpStats ExpectedIp()
{
    return {.dwForwarding = 1,
            .dwDefaultTTL = 64,
            .dwInReceives = 4294967396,
            .dwInHdrErrors = 101,
            .dwInAddrErrors = 102,
            .dwForwDatagrams = 103,
            .dwInUnknownProtos = 104,
            .dwInDiscards = 105,
            .dwInDelivers = 106,
            .dwOutRequests = 107,
            .dwRoutingDiscards = 0,
            .dwOutDiscards = 108,
            .dwOutNoRoutes = 109,
            .dwReasmTimeout = 110,
            .dwReasmReqds = 111,
            .dwReasmOks = 112,
            .dwReasmFails = 113,
            .dwFragOks = 114,
            .dwFragFails = 115,
            .dwFragCreates = 116,
            .dwNumIf = 0,
            .dwNumAddr = 0,
            .dwNumRoutes = 0};
}

MibIcmp ExpectedIcmp()
{
    MibIcmp icmp;
    const uint64_t in[] = {200, 201, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213};
    const uint64_t out[] = {214, 215, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228};
    std::memcpy(&icmp.in, in, sizeof in);
    std::memcpy(&icmp.out, out, sizeof out);
    return icmp;
}

struct SnmpCase
{
    const char* file;
    uint64_t rtoMin; // the reordered kernel has dropped this column
};

class SnmpFixture : public testing::TestWithParam<SnmpCase>
{
};

TEST_P(SnmpFixture, EveryCounterComesFromItsNamedColumn)
{
    const std::string snmp = Fixture(GetParam().file);
    MibTcpStats tcp;
    MibUdpStats udp;
    MibIpStats ip;
    MibIcmp icmp;
    // Counts taken from elsewhere keep what the caller had.
    tcp.dwNumConns = 77;
    udp.dwNumAddrs = 78;
    ip.dwNumRoutes = 79;
    ASSERT_EQ(TcpStatsFromSnmp(snmp, tcp), 0);
    ASSERT_EQ(UdpStatsFromSnmp(snmp, udp), 0);
    ASSERT_EQ(IpStatsFromSnmp(snmp, ip), 0);
    ASSERT_EQ(IcmpFromSnmp(snmp, icmp), 0);

    MibTcpStats tcpWanted = ExpectedTcp();
    tcpWanted.dwRtoMin = GetParam().rtoMin;
    tcpWanted.dwNumConns = 77;
    MibUdpStats udpWanted = ExpectedUdp();
    udpWanted.dwNumAddrs = 78;
    MibIpStats ipWanted = ExpectedIp();
    ipWanted.dwNumRoutes = 79;
    EXPECT_EQ(Words(tcp), Words(tcpWanted));
    EXPECT_EQ(Words(udp), Words(udpWanted));
    EXPECT_EQ(Words(ip), Words(ipWanted));
    EXPECT_EQ(Words(icmp), Words(ExpectedIcmp()));
}

INSTANTIATE_TEST_SUITE_P(Kernels, SnmpFixture,
                         testing::Values(SnmpCase{"snmp-6.18", 200}, // columns newer kernels add
                                         SnmpCase{"snmp-3.10", 200}, // without them
                                         SnmpCase{"snmp-reordered", 0}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ProcSnmp, TruncatedFileFailsForTheBlocksItCut)
{
    // Cut inside the last number of the Tcp value line: the Ip block before it is whole.
    const std::string snmp = Fixture("snmp-truncated");
    MibIpStats ip;
    MibTcpStats tcp;
    MibUdpStats udp;
    EXPECT_EQ(IpStatsFromSnmp(snmp, ip), 0);
    EXPECT_EQ(Words(ip), Words(ExpectedIp()));
    EXPECT_EQ(TcpStatsFromSnmp(snmp, tcp), EBADMSG);
    EXPECT_EQ(Words(tcp), Words(MibTcpStats{}));
    EXPECT_EQ(UdpStatsFromSnmp(snmp, udp), EBADMSG);

    // Cut anywhere, the whole file's blocks read either as whole or as failed, never half-read.
    const std::string whole = Fixture("snmp-6.18");
    const size_t tcpEnd = whole.find("Udp:");
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        MibTcpStats part;
        const int rc = TcpStatsFromSnmp(std::string_view(whole).substr(0, cut), part);
        if (cut >= tcpEnd) {
            ASSERT_EQ(rc, 0) << cut;
            ASSERT_EQ(Words(part), Words(ExpectedTcp())) << cut;
        } else {
            ASSERT_EQ(rc, EBADMSG) << cut;
        }
    }
}

TEST(ProcSnmp, MalformedBlocksFail)
{
    const char* const cases[] = {
        "",
        "Tcp: RtoAlgorithm RtoMin\n",                              // no value line
        "Tcp: RtoAlgorithm RtoMin\nUdp: 1 2\n",                    // another block's values
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1\n",                      // fewer values than names
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 2 3\n",                  // more
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 x\n",                    // no number
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 --2\n",                  // no number
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 -\n",                    // no number
        "TcpExt: SyncookiesSent\nTcpExt: 1\n",                     // another block whose label starts alike
        "Ip: Forwarding\nIp: 1\nTcpX RtoAlgorithm\nTcpX 1\n",      // no colon
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 18446744073709551616\n", // 2^64 does not fit
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 36893488347419103232\n", // 2^65, whose low 64 bits are 0
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 -9223372036854775809\n", // below the least signed value
    };
    for (const char* text : cases) {
        MibTcpStats tcp;
        EXPECT_EQ(TcpStatsFromSnmp(text, tcp), EBADMSG) << text;
    }
}

TEST(ProcSnmp, BlockValuesAndLabels)
{
    SnmpBlock block;
    ASSERT_EQ(FindSnmpBlock("UdpLite: InDatagrams\nUdpLite: 5\nUdp:\tInDatagrams  NoPorts\r\nUdp: 7 -2\n",
                            "Udp", block),
              0);
    EXPECT_EQ(block.Value("InDatagrams"), 7u);
    EXPECT_EQ(block.Value("NoPorts"), UINT64_MAX - 1);
    EXPECT_EQ(block.Value("Missing"), 0u);

    // The extremes that fit: the largest unsigned and the least signed value.
    ASSERT_EQ(FindSnmpBlock("Tcp: A B C\nTcp: 18446744073709551615 -9223372036854775808 4294967296\n", "Tcp",
                            block),
              0);
    EXPECT_EQ(block.values, (std::vector<uint64_t>{UINT64_MAX, uint64_t(1) << 63, uint64_t(1) << 32}));
}

TEST(ProcSnmp, ValueBeyond64BitsFailsItsBlockAlone)
{
    // The Udp block's InDatagrams is 2^64: cut to 64 bits it would read as 0.
    const std::string snmp = Fixture("snmp-overflow");
    MibUdpStats udp;
    EXPECT_EQ(UdpStatsFromSnmp(snmp, udp), EBADMSG);
    EXPECT_EQ(Words(udp), Words(MibUdpStats{}));
    MibTcpStats tcp;
    MibIpStats ip;
    ASSERT_EQ(TcpStatsFromSnmp(snmp, tcp), 0);
    ASSERT_EQ(IpStatsFromSnmp(snmp, ip), 0);
    EXPECT_EQ(Words(tcp), Words(ExpectedTcp()));
    EXPECT_EQ(Words(ip), Words(ExpectedIp()));
}

// ---- snmp6: name and value a line

MibUdpStats Udp(uint64_t in, uint64_t noPorts, uint64_t errors, uint64_t out, uint64_t addrs = 0)
{
    return {.dwInDatagrams = in,
            .dwNoPorts = noPorts,
            .dwInErrors = errors,
            .dwOutDatagrams = out,
            .dwNumAddrs = addrs};
}

TEST(ProcSnmp6, Udp6CountersAddToTheIpv4Ones)
{
    // Every counter of the fixture has a number of its own; Udp6InDatagrams is above 2^32.
    const std::string snmp6 = Fixture("snmp6-6.18");
    MibUdpStats udp = Udp(400, 401, 402, 403, 9);
    ASSERT_EQ(AddUdp6FromSnmp6(snmp6, udp), 0);
    EXPECT_EQ(Words(udp), Words(Udp(400 + 5000000000u, 401 + 801, 402 + 802, 403 + 803, 9)));

    uint64_t value = 0;
    ASSERT_EQ(FindSnmp6Value(snmp6, "UdpLite6InDatagrams", value), 0);
    EXPECT_EQ(value, 900u);
    ASSERT_EQ(FindSnmp6Value("Udp6InDatagramsX  1\nUdp6InDatagrams\t2\r\n", "Udp6InDatagrams", value), 0);
    EXPECT_EQ(value, 2u) << "names are matched whole";
}

TEST(ProcSnmp6, MalformedOrCutFileAddsNothing)
{
    const char* const cases[] = {
        "",
        "Udp6InDatagrams 1\nUdp6NoPorts 2\nUdp6InErrors 3\n",                       // a counter missing
        "Udp6InDatagrams 1\nUdp6NoPorts 2\nUdp6InErrors 3\nUdp6OutDatagrams x\n",   // no number
        "Udp6InDatagrams 1\nUdp6NoPorts 2\nUdp6InErrors 3\nUdp6OutDatagrams\n",     // no value
        "Udp6InDatagrams 1\nUdp6NoPorts 2\nUdp6InErrors 3\nUdp6OutDatagrams 4 5\n", // two
        "Udp6InDatagrams 18446744073709551616\nUdp6NoPorts 2\nUdp6InErrors 3\nUdp6OutDatagrams 4\n",
    };
    for (const char* text : cases) {
        MibUdpStats udp = Udp(1, 2, 3, 4);
        EXPECT_EQ(AddUdp6FromSnmp6(text, udp), EBADMSG) << text;
        EXPECT_EQ(Words(udp), Words(Udp(1, 2, 3, 4))) << text;
    }

    // Recorded cut inside Udp6OutDatagrams' number; and the whole file cut anywhere either adds all
    // four counters or none.
    MibUdpStats udp;
    EXPECT_EQ(AddUdp6FromSnmp6(Fixture("snmp6-truncated"), udp), EBADMSG);
    EXPECT_EQ(Words(udp), Words(MibUdpStats{}));
    const std::string whole = Fixture("snmp6-6.18");
    const size_t end = whole.find('\n', whole.find("Udp6OutDatagrams")) + 1;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        MibUdpStats part;
        const int rc = AddUdp6FromSnmp6(std::string_view(whole).substr(0, cut), part);
        ASSERT_EQ(rc, cut >= end ? 0 : EBADMSG) << cut;
        ASSERT_EQ(Words(part), Words(cut >= end ? Udp(5000000000u, 801, 802, 803) : MibUdpStats{})) << cut;
    }
}

TEST(ProcSnmp6, TheFileIsReadAndAMissingOneAddsNothing)
{
    test::TempDir dir;
    const std::string missing = (dir.Path() / "snmp6").string();
    MibUdpStats udp = Udp(1, 2, 3, 4, 5);
    EXPECT_EQ(AddUdp6Counters(missing.c_str(), udp), 0) << "a kernel without IPv6";
    EXPECT_EQ(Words(udp), Words(Udp(1, 2, 3, 4, 5)));

    const std::string data = std::string(CORVALE_TEST_DATA) + "/proc/";
    EXPECT_EQ(AddUdp6Counters((data + "snmp6-6.18").c_str(), udp), 0);
    EXPECT_EQ(Words(udp), Words(Udp(1 + 5000000000u, 2 + 801, 3 + 802, 4 + 803, 5)));
    EXPECT_EQ(AddUdp6Counters((data + "snmp6-truncated").c_str(), udp), EBADMSG);
    EXPECT_EQ(AddUdp6Counters(dir.Path().c_str(), udp), EISDIR) << "not a file";
    EXPECT_EQ(Words(udp), Words(Udp(1 + 5000000000u, 2 + 801, 3 + 802, 4 + 803, 5)));
}

TEST(ProcSnmp, SocketCountsAddBothFamiliesAndTimeWait)
{
    // Recorded in a namespace with a listener, a connected pair, one TIME_WAIT and UDP sockets.
    const std::string sockstat = "sockets: used 8\n"
                                 "TCP: inuse 3 orphan 0 tw 1 alloc 5 mem 25\n"
                                 "UDP: inuse 1 mem 0\n"
                                 "UDPLITE: inuse 0\n"
                                 "RAW: inuse 0\n"
                                 "FRAG: inuse 0 memory 0\n";
    const std::string sockstat6 = "TCP6: inuse 2\n"
                                  "UDP6: inuse 4\n"
                                  "UDPLITE6: inuse 9\n"
                                  "RAW6: inuse 0\n"
                                  "FRAG6: inuse 0 memory 0\n";
    SocketCounts counts;
    ASSERT_EQ(SocketCountsFromSockstat(sockstat, sockstat6, counts), 0);
    EXPECT_EQ(counts.tcpRows, 3u + 2u + 1u);
    EXPECT_EQ(counts.udpRows, 1u + 4u);

    ASSERT_EQ(SocketCountsFromSockstat(sockstat, "", counts), 0); // no IPv6
    EXPECT_EQ(counts.tcpRows, 4u);
    EXPECT_EQ(counts.udpRows, 1u);

    // A sum of per-CPU counters caught while it changes.
    ASSERT_EQ(SocketCountsFromSockstat("TCP: inuse -1 orphan 0 tw 2\nUDP: inuse 0\n", "", counts), 0);
    EXPECT_EQ(counts.tcpRows, 2u);

    for (const char* broken : {"TCP: inuse 3 orphan 0\nUDP: inuse 1\n", "TCP: inuse 3 tw 1\n",
                               "TCP: inuse x tw 1\nUDP: inuse 1\n", "TCP: inuse 3 tw\nUDP: inuse 1\n"})
        EXPECT_EQ(SocketCountsFromSockstat(broken, "", counts), EBADMSG) << broken;
    EXPECT_EQ(SocketCountsFromSockstat(sockstat, "TCP6: inuse 2\n", counts), EBADMSG);
}

} // namespace
} // namespace corvale
