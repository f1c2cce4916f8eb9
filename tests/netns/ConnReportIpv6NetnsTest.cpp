// SPDX-License-Identifier: GPL-3.0-or-later
// The connections report of both families against the real kernel: `corvale --report connections`
// run in a namespace with sockets of every kind prints a line for each socket that ss lists there,
// the IPv6 lines after the IPv4 ones of their protocol, their address columns widened to the
// longest IPv6 address of the protocol and the IPv4 lines as they always were.
#include "netns/ConnNetnsFixture.h"
#include "netns/ReportLines.h"
#include "netns/SsRowTexts.h"
#include "netns/SsTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

class ConnReportIpv6 : public ConnNetns
{
protected:
    void SetUp() override
    {
        ConnNetns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeMixed(m_mixed);
    }

    std::vector<std::string> Report(const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {CORVALE_BINARY, "--report", "connections"};
        argv.insert(argv.end(), options.begin(), options.end());
        int status = -1;
        const std::string text = m_ns->Exec(argv, &status);
        EXPECT_EQ(status, 0) << text;
        return ReportBody(text);
    }

    Mixed m_mixed;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(ConnReportIpv6, EveryLineIsASocketThatSsListsInBothFamilies)
{
    MibTcpTable tcp;
    MibTcp6Table tcp6;
    MibUdpTable udp;
    MibUdp6Table udp6;
    ASSERT_TRUE(SsTcpTables(*m_ns, tcp, tcp6));
    ASSERT_TRUE(SsUdpTables(*m_ns, udp, udp6));
    const InterfaceNames names = NamespaceInterfaceNames(*m_ns);
    const std::vector<std::string> tcpLines =
        ReportBlock(TextsOfTables(names, Sorted(tcp)), TextsOfTables(names, Sorted(tcp6)));
    const std::vector<std::string> udpLines =
        ReportBlock(TextsOfTables(names, Sorted(udp)), TextsOfTables(names, Sorted(udp6)));

    struct Run
    {
        std::vector<std::string> options;
        bool tcp;
        bool udp;
    };
    const Run runs[] = {{{}, true, true}, {{"--tcp"}, true, false}, {{"--udp"}, false, true}};
    for (const Run& run : runs) {
        std::vector<std::string> expected;
        if (run.tcp)
            expected = tcpLines;
        if (run.udp)
            expected.insert(expected.end(), udpLines.begin(), udpLines.end());
        const std::vector<std::string> report = Report(run.options);
        EXPECT_EQ(report, expected) << (run.options.empty() ? "both" : run.options.front()) << "\nreport:\n"
                                    << Lines(report) << "ss:\n"
                                    << Lines(expected);
    }

    // Some lines written out, so that the oracle's widths are checked too: the longest IPv6 address
    // ("2001:db8::1:0:0:1", 17 characters) widens the address columns it stands in, in the IPv6
    // lines of its protocol only; the link-local sockets on the two interfaces are two lines apart.
    const std::vector<std::string> report = Report({});
    const char* const written[] = {
        "     TCP,        0.0.0.0,        47001,            N/A,          N/A,   LISTEN",
        "   TCPv6,                ::,        47001,               N/A,          N/A,   LISTEN",
        "   TCPv6, 2001:db8::1:0:0:1,        47005,               N/A,          N/A,   LISTEN",
        "   TCPv6,        fe80::1%v0,        47006,               N/A,          N/A,   LISTEN",
        "   TCPv6,        fe80::1%w0,        47006,               N/A,          N/A,   LISTEN",
        "     UDP,        0.0.0.0,        47101,            N/A,          N/A,   LISTEN",
        "   UDPv6,                ::,        47101,            N/A,          N/A,   LISTEN",
        "   UDPv6,        fe80::1%v0,        47104,            N/A,          N/A,   LISTEN",
        "   UDPv6,        fe80::1%w0,        47104,            N/A,          N/A,   LISTEN",
    };
    for (const std::string line : written)
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << "no line\n"
                                                                               << line << "\n"
                                                                               << Lines(report);
}

} // namespace
} // namespace corvale::test
