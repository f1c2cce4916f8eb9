// SPDX-License-Identifier: GPL-3.0-or-later
// `corvale --report statistics` against the real kernel: inside a namespace of its own, after known
// traffic, every counter line must show what the namespace's /proc/net/snmp holds.
#include "JsonLines.h"
#include "netns/NetnsFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

// Runs the statistics report in a network namespace and compares it with the kernel's counters
// read there. ReadSnmp turns /proc/net/snmp into a map, kRows says which counter belongs to which
// report line, and Shown converts the kernel's number into the report's wording. The traffic comes
// first, then the report, then the kernel's file, with nothing sent in between, because the
// comparison needs counters that stand still. A second test turns the JSON form back into text
// lines and expects the text report.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    // getline yields nothing after a final separator, so a report ending in a newline splits into
    // exactly its lines. For the same reason a row with an empty value gives three fields, not
    // four, and fails the field count.
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// "Tcp:ActiveOpens" -> value, from the header and value line pairs of /proc/net/snmp.
std::map<std::string, long long> ReadSnmp(const std::string& text)
{
    std::map<std::string, long long> counters;
    std::istringstream in(text);
    for (std::string header, values; std::getline(in, header) && std::getline(in, values);) {
        std::istringstream names(header), numbers(values);
        std::string block, name;
        names >> block;
        // Reads the same "Tcp:" prefix again to step past it on the value line; otherwise the
        // first number would fail to parse. The prefix keeps its colon, which gives keys such as
        // "Tcp:ActiveOpens".
        numbers >> block;
        // Names and numbers are paired by position. The value is signed because the kernel may
        // report -1 for Tcp:MaxConn.
        for (long long value = 0; names >> name && numbers >> value;)
            counters[block + name] = value;
    }
    return counters;
}

// Each row of the report with the kernel's counter it shows, written out here from the kernel's
// names; empty where the count comes from the tables instead.
struct Row
{
    const char* protocol;
    const char* description;
    const char* counter;
};
// The order is part of the expectation: row i is compared with report line i, and the rows of a
// protocol are numbered from 0. TCP has 15 rows, numbered 0 to 14, and UDP starts again at 0. A
// line added to the report needs its row at the same place here.
const Row kRows[] = {
    {"TCP", "Retransmission time-out (RTO) algorithm", "Tcp:RtoAlgorithm"},
    {"TCP", "Minimum retransmission time-out", "Tcp:RtoMin"},
    {"TCP", "Maximum retransmission time-out", "Tcp:RtoMax"},
    {"TCP", "Maximum number of connections", "Tcp:MaxConn"},
    {"TCP", "Active opens", "Tcp:ActiveOpens"},
    {"TCP", "Passive opens", "Tcp:PassiveOpens"},
    {"TCP", "Failed connection attempts", "Tcp:AttemptFails"},
    {"TCP", "Reset established connections", "Tcp:EstabResets"},
    {"TCP", "Established connections", "Tcp:CurrEstab"},
    {"TCP", "Received segments", "Tcp:InSegs"},
    {"TCP", "Transmitted segments", "Tcp:OutSegs"},
    {"TCP", "Retransmitted segments", "Tcp:RetransSegs"},
    {"TCP", "Received errors", "Tcp:InErrs"},
    {"TCP", "Transmitted segments with reset flag", "Tcp:OutRsts"},
    {"TCP", "Cumulative number of connections", ""},
    {"UDP", "Received datagrams", "Udp:InDatagrams"},
    {"UDP", "Discarded due to invalid port", "Udp:NoPorts"},
    {"UDP", "Erroneous datagrams", "Udp:InErrors"},
    {"UDP", "Transmitted datagrams", "Udp:OutDatagrams"},
    {"UDP", "Number of entries in the UDP listened table", ""},
    {"IP", "IP forwarding enabled", "Ip:Forwarding"},
    {"IP", "Default time-to-live (TTL)", "Ip:DefaultTTL"},
    {"IP", "Received datagrams", "Ip:InReceives"},
    {"IP", "Datagrams with header errors", "Ip:InHdrErrors"},
    {"IP", "Datagrams with address errors", "Ip:InAddrErrors"},
    {"IP", "Forwarded datagrams", "Ip:ForwDatagrams"},
    {"IP", "Unknown protocol datagrams", "Ip:InUnknownProtos"},
    {"IP", "Discarded datagrams", "Ip:InDiscards"},
    {"IP", "Delivered datagrams", "Ip:InDelivers"},
    {"IP", "Outgoing datagram requests", "Ip:OutRequests"},
    {"IP", "Discarded outgoing datagrams", ""},
    {"IP", "Discarded transmitted datagrams", "Ip:OutDiscards"},
    {"IP", "Discarded due to no route", "Ip:OutNoRoutes"},
    {"IP", "Reassemby timeout", "Ip:ReasmTimeout"},
    {"IP", "Reassembly required datagrams", "Ip:ReasmReqds"},
    {"IP", "Successfully reassembled datagrams", "Ip:ReasmOKs"},
    {"IP", "Failed reassembled datagrams", "Ip:ReasmFails"},
    {"IP", "Succesfully fragmented datagrams", "Ip:FragOKs"},
    {"IP", "Failed fragmented datagrams", "Ip:FragFails"},
    {"IP", "Fragments created", "Ip:FragCreates"},
    {"IP", "Number of interfaces", ""},
    {"IP", "Number of IP addresses", ""},
    {"IP", "Number of routes", ""},
    {"ICMP", "Messages received", "Icmp:InMsgs"},
    {"ICMP", "Errors received", "Icmp:InErrors"},
    {"ICMP", "Destination unreachable messages received", "Icmp:InDestUnreachs"},
    {"ICMP", "Time-to-live exceeded messages received", "Icmp:InTimeExcds"},
    {"ICMP", "Parameter problem messages received", "Icmp:InParmProbs"},
    {"ICMP", "Source quench messages received", "Icmp:InSrcQuenchs"},
    {"ICMP", "Redirection messages received", "Icmp:InRedirects"},
    {"ICMP", "Echo requests received", "Icmp:InEchos"},
    {"ICMP", "Echo replies received", "Icmp:InEchoReps"},
    {"ICMP", "Time-stamp requests received", "Icmp:InTimestamps"},
    {"ICMP", "Time-stamp replies received", "Icmp:InTimestampReps"},
    {"ICMP", "Address mask requests received", "Icmp:InAddrMasks"},
    {"ICMP", "Address mask replies received", "Icmp:InAddrMaskReps"},
    {"ICMP", "Messages sent", "Icmp:OutMsgs"},
    {"ICMP", "Errors sent", "Icmp:OutErrors"},
    {"ICMP", "Destination unreachable messages sent", "Icmp:OutDestUnreachs"},
    {"ICMP", "Time-to-live exceeded messages sent", "Icmp:OutTimeExcds"},
    {"ICMP", "Parameter problem messagess sent", "Icmp:OutParmProbs"},
    {"ICMP", "Source quench messages sent", "Icmp:OutSrcQuenchs"},
    {"ICMP", "Redirection messages sent", "Icmp:OutRedirects"},
    {"ICMP", "Echo requests sent", "Icmp:OutEchos"},
    {"ICMP", "Echo replies sent", "Icmp:OutEchoReps"},
    {"ICMP", "Time-stamp requests sent", "Icmp:OutTimestamps"},
    {"ICMP", "Time-stamp replies sent", "Icmp:OutTimestampReps"},
    {"ICMP", "Address mask requests sent", "Icmp:OutAddrMasks"},
    {"ICMP", "Address mask replies sent", "Icmp:OutAddrMaskReps"},
};

// What the report shows for a kernel counter: the RTO algorithm and forwarding as words, the kernel's
// -1 for a dynamic maximum as "Variable", counters as unsigned 32-bit numbers.
std::string Shown(const std::string& counter, long long value)
{
    if (counter == "Tcp:RtoAlgorithm") {
        const char* names[] = {"Other", "Other", "Constant Time-out", "MIL-STD-1778 Appendix B",
                               "Van Jacobson's Algorithm"};
        // The range is checked before indexing, so a value such as 5 reads as "Other" too.
        return value >= 0 && value <= 4 ? names[value] : "Other";
    }
    // Without this case the mask below would show -1 as 4294967295.
    if (counter == "Tcp:MaxConn" && value == -1)
        return "Variable";
    if (counter == "Ip:Forwarding")
        return value == 1 ? "Yes" : "No";
    // Keeps the low 32 bits of a counter that may be wider in the kernel: 4294967297 is shown as
    // 1.
    return std::to_string(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
}

class StatReportNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The check comes before the namespace is created. Both a skip and a failed assertion in
        // SetUp keep the test body from running, so the tests can use m_ns without a null check.
        if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        m_ns = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
    }
    std::unique_ptr<NetnsFixture> m_ns;
};

TEST_F(StatReportNetns, EveryCounterLineShowsTheNamespacesOwnCounter)
{
    // Known traffic in a namespace that has seen none: three echo exchanges, one refused TCP
    // connection (a reset back), one datagram to a closed UDP port (a port unreachable back).
    int status = -1;
    m_ns->Exec({"ping", "-q", "-c", "3", "-i", "0.2", "-W", "1", "127.0.0.1"}, &status);
    ASSERT_EQ(status, 0) << "ping in the namespace";
    // The connection is meant to fail, so the status is not checked here or for the datagram
    // below. The /dev/tcp and /dev/udp paths are handled by bash itself, so another shell would
    // not do.
    m_ns->Exec({"bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/9; true"}, &status);
    m_ns->Exec({"bash", "-c", "echo x > /dev/udp/127.0.0.1/9"}, &status);

    const std::string report = m_ns->Exec({CORVALE_BINARY, "--report", "statistics"}, &status);
    ASSERT_EQ(status, 0) << report;
    const auto snmp = ReadSnmp(m_ns->Exec({"cat", "/proc/net/snmp"}));
    ASSERT_FALSE(snmp.empty());

    const std::vector<std::string> lines = Split(report, '\n');
    // Must hold before the loop, which indexes kRows by the report's line number.
    ASSERT_EQ(lines.size(), std::size(kRows));
    std::map<std::string, int> numbers;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Row& row = kRows[i];
        const std::vector<std::string> fields = Split(lines[i], '\t');
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[0], row.protocol) << i;
        // The map creates a protocol's count as 0 at its first row, and the increment after use
        // makes the next row expect 1.
        EXPECT_EQ(fields[1], std::to_string(numbers[row.protocol]++)) << i;
        EXPECT_EQ(fields[2], row.description) << i;
        if (*row.counter == '\0') {
            EXPECT_EQ(fields[3].find_first_not_of("0123456789"), std::string::npos) << lines[i];
            continue;
        }
        const auto counter = snmp.find(row.counter);
        // Looked up with find, so a name that the kernel does not list fails here instead of
        // passing as a 0.
        ASSERT_NE(counter, snmp.end()) << row.counter;
        EXPECT_EQ(fields[3], Shown(row.counter, counter->second)) << row.counter;
    }

    // The traffic shows where it belongs.
    const auto value = [&](const char* description, const char* protocol) {
        // Both texts are needed to pick a row: "Received datagrams" stands under UDP and under IP.
        // The field count was asserted for each line above, so index 3 exists.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (std::string(kRows[i].description) == description &&
                std::string(kRows[i].protocol) == protocol)
                return Split(lines[i], '\t')[3];
        }
        // No counter reads like this, so a description missing from kRows fails the comparison
        // visibly.
        return std::string("(none)");
    };
    EXPECT_EQ(value("Echo requests sent", "ICMP"), "3");
    EXPECT_EQ(value("Echo replies received", "ICMP"), "3");
    EXPECT_EQ(value("Failed connection attempts", "TCP"), "1");
    EXPECT_EQ(value("Discarded due to invalid port", "UDP"), "1");
    // Only the datagram adds to this count, as the refused TCP connection is answered by a reset
    // and not by an ICMP message.
    EXPECT_EQ(value("Destination unreachable messages sent", "ICMP"), "1");
    EXPECT_EQ(value("Number of interfaces", "IP"), "1") << "the namespace has its loopback only";
}

// The JSON form holds the text report's lines, each counter's value a JSON number where it is one.
TEST_F(StatReportNetns, JsonCountersAreTheTextReportsLines)
{
    // Prints each counter in the text report's tab-separated form. The exact type test also
    // rejects true and false, which isinstance would accept as int, and a number written as a
    // string such as "12" fails the isdigit test.
    constexpr const char* kScript = R"(
import json, sys
doc = json.load(open(sys.argv[1], 'rb'))
assert doc['report'] == 'statistics'
for r in doc['counters']:
    assert type(r['number']) is int and type(r['protocol']) is str and type(r['description']) is str
    v = r['value']
    assert type(v) is int or (type(v) is str and not v.isdigit()), r
    print('%s\t%d\t%s\t%s' % (r['protocol'], r['number'], r['description'], v))
)";
    int status = -1;
    const std::string text = m_ns->Exec({CORVALE_BINARY, "--report", "statistics"}, &status);
    ASSERT_EQ(status, 0);
    // A second run of the program, so the comparison relies on no traffic passing in the namespace
    // between the two.
    const std::string document = m_ns->Exec({CORVALE_BINARY, "--report", "statistics", "--json"}, &status);
    ASSERT_EQ(status, 0);
    const std::string lines = JsonLines(document, kScript, status);
    ASSERT_EQ(status, 0) << document;
    EXPECT_EQ(lines, text);
    // Guards against two reports that agree only because both are empty or cut short.
    EXPECT_EQ(Split(lines, '\n').size(), std::size(kRows));
}

} // namespace
} // namespace corvale::test
