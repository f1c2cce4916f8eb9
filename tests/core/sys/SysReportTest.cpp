// SPDX-License-Identifier: GPL-3.0-or-later
// The system report's lines and failures against the fake platform.
#include "core/sys/SysReport.h"

#include "SysRowsFixture.h"
#include "fakes/FakeIpHelper.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

// A final newline adds no empty entry, so the result has one element per report line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SysReportTest, LinesHoldFourFieldsWhateverTheTexts)
{
    // The tab, newline and carriage return in the value each become one space. Left as they are,
    // they would add fields or break the line in two.
    SysRow row{3, "Description", "eth\t0\nx\r", {}};
    EXPECT_EQ(SystemReportLine(SysSection::Interface, row), "IF\t3\tDescription\teth 0 x \n");
    // A row without a number keeps its field, only empty, and an empty value still has its tab
    // before it. Every line therefore has three tabs, and the label's leading blanks survive.
    row.number = SysRow::kNoNumber;
    row.label = "    IP Address";
    row.value = "";
    EXPECT_EQ(SystemReportLine(SysSection::Network, row), "NET\t\t    IP Address\t\n");
}

TEST(SysReportTest, EverySectionWithEveryRowInListOrder)
{
    // All five sections are written, including Adapter and ARP, which the model's default settings
    // leave out. The expected list has 10 network, 1 adapter, 22 interface, 9 route and 1 ARP
    // lines.
    FakeIpHelper ip;
    ip.networkParams.value.hostName = "host";
    ip.adapters.result = kNoDataError;
    ip.ifTable.value = {Link(1, "lo", 24)};
    ip.ipAddrTable.value = {Addr(1, "127.0.0.1", "255.0.0.0", 0)};
    // An IPv6 table that answers EAFNOSUPPORT adds neither a row nor a failure, so a host without
    // IPv6 gets a plain IPv4 report.
    ip.ipAddr6Table.result = EAFNOSUPPORT;
    ip.forwardTable.value = {Route("127.0.0.0", "255.0.0.0", "0.0.0.0", 1, 0, 3, 2)};
    ip.forward6Table.result = EAFNOSUPPORT;
    ip.netTable.result = kNoDataError;
    ip.net6Table.result = EAFNOSUPPORT;

    std::string text;
    // Starts with an entry to show that the writer empties the list before it adds its own.
    std::vector<std::string> failures{"left over"};
    WriteSystemReport(
        ip, [&](const std::string& piece) { text += piece; }, failures);
    EXPECT_TRUE(failures.empty());
    const std::vector<std::string> lines = Lines(text);
    // Fields left unset in the fake show their fallback texts, such as Not registered or N/A. The
    // interface was given no hardware address, and no row stands for one.
    const std::vector<std::string> expected = {
        "NET\t\tHost name\thost",
        "NET\t\tDomain\tNot registered",
        "NET\t\tNode type\tUnknown",
        "NET\t\tDHCP scope name\tN/A",
        "NET\t\tIP routing enabled\tNo",
        "NET\t\tWINS proxy enabled\tNo",
        "NET\t\tNetBIOS resolution uses DNS\tNo",
        "NET\t\tDNS servers used by the local computer:\t",
        "NET\t1\t    IP Address\tN/A",
        "NET\t1\t    Subnet Mask\tN/A",
        "Adapter\t\tNo adapter information exists for the local computer\tNo data",
        "IF\t1\tDescription\tlo",
        "IF\t1\tType\tLoopback",
        "IF\t1\tInterface address\t127.0.0.1",
        "IF\t1\tSubnet mask\t255.0.0.0",
        "IF\t1\tBroadcast address\t0.0.0.0",
        "IF\t1\tMaximum re-assembly size for received datagrams\t65535",
        "IF\t1\tMaximum Transmission Unit (MTU)\t1500",
        "IF\t1\tSpeed (bits per second)\t10000000",
        "IF\t1\tAdministratively enabled\tYes",
        "IF\t1\tOperational status\tOperational",
        "IF\t1\tOctets of data received\t0",
        "IF\t1\tUnicast packets received\t0",
        "IF\t1\tNon-unicast packets received\t0",
        "IF\t1\tDiscarded packets\t0",
        "IF\t1\tDiscarded erroneous packets\t0",
        "IF\t1\tDiscarded packets with unknown protocol\t0",
        "IF\t1\tOctets of data sent\t0",
        "IF\t1\tUnicast packets sent\t0",
        "IF\t1\tNon-unicast packets sent\t0",
        "IF\t1\tDiscarded packets sent\t0",
        "IF\t1\tDiscarded erroneous packets sent\t0",
        "IF\t1\tOutput queue length\t0",
        "IP\t1\tDestination IP address\t127.0.0.0",
        "IP\t1\tDestination subnet mask\t255.0.0.0",
        "IP\t1\tNext-hop address\t0.0.0.0",
        "IP\t1\tInterface address\t127.0.0.1",
        "IP\t1\tMetric\t0",
        "IP\t1\tConditions for multi-path route\t0",
        "IP\t1\tRoute type\tLocal",
        "IP\t1\tRoute protocol\tLocal",
        "IP\t1\tAutonomous system number of the next hop\t0",
        "ARP\t\tNo entries in ARP cache\tNo Data",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SysReportTest, FailedReadsAreToldButEmptyTablesAreNot)
{
    FakeIpHelper ip;
    // Three of these codes are real failures and reach the list in section order. kNoDataError and
    // EAFNOSUPPORT mean there is nothing to show, so they are left out of it.
    ip.networkParams.result = EACCES;
    ip.adapters.result = kNoDataError;
    ip.ifTable.result = ENOSYS;
    ip.forward6Table.result = EIO;
    ip.netTable.result = kNoDataError;
    ip.net6Table.result = EAFNOSUPPORT;
    std::string text;
    std::vector<std::string> failures;
    WriteSystemReport(
        ip, [&](const std::string& piece) { text += piece; }, failures);
    // The entries carry neither a program prefix nor a newline, unlike the error text of the
    // statistics report. The reasons are the system's own error texts.
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "reading the network parameters failed: Permission denied",
                            "reading the interface table failed: Function not implemented",
                            "reading the IPv6 routing table failed: Input/output error",
                        }));
    // A failed read is told twice: in the failures list by its text, and in the report itself as a
    // row with its number, 13 for EACCES on Linux.
    EXPECT_NE(text.find("NET\t\tReading parametres are failed\tError: 13\n"), std::string::npos);
}

} // namespace
} // namespace corvale::test
