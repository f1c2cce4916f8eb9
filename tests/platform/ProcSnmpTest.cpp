#include "platform/ProcSnmp.h"

#include "platform/AtomicFile.h"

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

// The records hold 32-bit fields only: their words in order name the field that differs.
template <class Record> std::string Words(const Record& record)
{
    static_assert(sizeof(Record) % sizeof(uint32_t) == 0);
    std::vector<uint32_t> words(sizeof(Record) / sizeof(uint32_t));
    std::memcpy(words.data(), &record, sizeof record);
    std::string text;
    for (const uint32_t w : words)
        text += std::to_string(w) + " ";
    return text;
}

// The values of the fixtures, which give every counter a number of its own so that a counter read
// from the wrong column shows. InReceives is 2^32 + 100 and InSegs 2^64 - 1: their low 32 bits.
MibTcpStats ExpectedTcp()
{
    return {.dwRtoAlgorithm = 1,
            .dwRtoMin = 200,
            .dwRtoMax = 120000,
            .dwMaxConn = 0xFFFFFFFF,
            .dwActiveOpens = 300,
            .dwPassiveOpens = 301,
            .dwAttemptFails = 302,
            .dwEstabResets = 303,
            .dwCurrEstab = 304,
            .dwInSegs = 0xFFFFFFFF,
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
            .dwInReceives = 100,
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
    const uint32_t in[] = {200, 201, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213};
    const uint32_t out[] = {214, 215, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228};
    std::memcpy(&icmp.in, in, sizeof in);
    std::memcpy(&icmp.out, out, sizeof out);
    return icmp;
}

struct SnmpCase
{
    const char* file;
    uint32_t rtoMin; // the reordered kernel has dropped this column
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
        "Tcp: RtoAlgorithm RtoMin\n",                         // no value line
        "Tcp: RtoAlgorithm RtoMin\nUdp: 1 2\n",               // another block's values
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1\n",                 // fewer values than names
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 2 3\n",             // more
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 x\n",               // no number
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 --2\n",             // no number
        "Tcp: RtoAlgorithm RtoMin\nTcp: 1 -\n",               // no number
        "TcpExt: SyncookiesSent\nTcpExt: 1\n",                // another block whose label starts alike
        "Ip: Forwarding\nIp: 1\nTcpX RtoAlgorithm\nTcpX 1\n", // no colon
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
    EXPECT_EQ(block.Value("NoPorts"), 0xFFFFFFFEu);
    EXPECT_EQ(block.Value("Missing"), 0u);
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
