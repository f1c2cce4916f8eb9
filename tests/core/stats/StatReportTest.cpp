// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatReport.h"

#include "fakes/FakeIpHelper.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;

// Splits at line ends and drops them. A closing newline adds no empty last line, so the line count
// equals the row count; whether that newline is there has to be checked separately.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class StatReportTest : public ::testing::Test
{
protected:
    // Sets a few telling values and leaves the rest alone. 3000000000 does not fit a signed 32-bit
    // number and 30000000000 not even an unsigned one, so a narrowed counter would show in the
    // report.
    StatReportTest()
    {
        m_ip.tcpStats.value.dwRtoAlgorithm = 1;
        m_ip.tcpStats.value.dwRtoMin = 200;
        m_ip.tcpStats.value.dwMaxConn = kDynamicMaxConn;
        m_ip.tcpStats.value.dwInSegs = 3000000000u;
        m_ip.tcpStats.value.dwOutSegs = 30000000000u;
        m_ip.udpStats.value.dwNumAddrs = 12;
        m_ip.ipStats.value.dwForwarding = 2;
        m_ip.ipStats.value.dwDefaultTTL = 64;
        m_ip.icmpStats.value.in.dwMsgs = 5;
        m_ip.icmpStats.value.out.dwAddrMaskReps = 6;
    }
    FakeIpHelper m_ip;
};

TEST_F(StatReportTest, EveryRowOnALineWithTagNumberDescriptionAndValue)
{
    std::string text, error;
    ASSERT_EQ(WriteStatisticsReport(m_ip, text, error), 0);
    EXPECT_EQ(error, "");
    const std::vector<std::string> lines = Lines(text);
    // 15 TCP, 5 UDP, 23 IP and 26 ICMP rows. The test stops here on another count, since the
    // indices below reach up to 68.
    ASSERT_EQ(lines.size(), 69u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "TCP\t0\tRetransmission time-out (RTO) algorithm\tOther");
    EXPECT_EQ(lines[1], "TCP\t1\tMinimum retransmission time-out\t200");
    EXPECT_EQ(lines[3], "TCP\t3\tMaximum number of connections\tVariable");
    EXPECT_EQ(lines[9], "TCP\t9\tReceived segments\t3000000000");
    EXPECT_EQ(lines[10], "TCP\t10\tTransmitted segments\t30000000000");
    EXPECT_EQ(lines[14], "TCP\t14\tCumulative number of connections\t0");
    EXPECT_EQ(lines[19], "UDP\t4\tNumber of entries in the UDP listened table\t12");
    EXPECT_EQ(lines[20], "IP\t0\tIP forwarding enabled\tNo");
    EXPECT_EQ(lines[21], "IP\t1\tDefault time-to-live (TTL)\t64");
    EXPECT_EQ(lines[33], "IP\t13\tReassemby timeout\t0");
    EXPECT_EQ(lines[43], "ICMP\t0\tMessages received\t5");
    EXPECT_EQ(lines[56], "ICMP\t13\tMessages sent\t0");
    EXPECT_EQ(lines[68], "ICMP\t25\tAddress mask replies sent\t6");
}

TEST_F(StatReportTest, ABlockThatCannotBeReadIsLeftOutAndTold)
{
    m_ip.udpStats.result = EACCES;
    m_ip.icmpStats.result = ENOENT;
    std::string text, error;
    // Two blocks fail with different codes and the first in block order, UDP's, is returned. The
    // report still goes on to the blocks after it.
    EXPECT_EQ(WriteStatisticsReport(m_ip, text, error), EACCES);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 15u + 23u);
    EXPECT_EQ(lines[15], "IP\t0\tIP forwarding enabled\tNo");
    EXPECT_EQ(error, "corvale: reading the UDP statistics failed: Permission denied\n"
                     "corvale: reading the ICMP statistics failed: No such file or directory\n");
}

} // namespace
} // namespace corvale
