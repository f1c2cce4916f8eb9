// SPDX-License-Identifier: GPL-3.0-or-later
// `corvale --report system` against the real kernel: inside a namespace of its own with known links,
// addresses, routes and neighbours, the report must list what `ip` lists there.
#include "netns/NetnsFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corvale::test {
namespace {

// Builds a small network in a fresh namespace for each test, runs the program's system report
// there and compares its rows with what ip prints and with the values the setup put in. The
// fixture keeps the raw text, the exit status and the parsed rows. Most tests then group the rows
// of one tag into entries by their number and find an entry by a label and its value. The report
// is taken before a test body asks ip or the kernel, so the network must not be changed in
// between, and traffic counters may have grown by then.
struct ReportRow
{
    std::string tag;
    std::string number;
    std::string label;
    std::string value;
};

// The report's rows; fails the test on a line that is not four tab-separated fields.
std::vector<ReportRow> ParseReport(const std::string& text)
{
    std::vector<ReportRow> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The text after the last tab is a field too, even when empty, so a row with a blank value
        // still has four.
        fields.push_back(line.substr(start));
        // ASSERT macros need a function returning void, so a bad line is recorded as a failure
        // here and left out, and the remaining lines are still parsed.
        EXPECT_EQ(fields.size(), 4u) << line;
        if (fields.size() == 4)
            rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return rows;
}

// The description/value rows of one entry of a section, in order.
using Entry = std::vector<std::pair<std::string, std::string>>;

// The key is the number as text, so entry "10" sorts before entry "2". Rows within an entry keep
// the report's order and may repeat a label.
std::map<std::string, Entry> Entries(const std::vector<ReportRow>& rows, const std::string& tag)
{
    std::map<std::string, Entry> entries;
    for (const ReportRow& row : rows) {
        if (row.tag == tag)
            entries[row.number].emplace_back(row.label, row.value);
    }
    return entries;
}

std::string Value(const Entry& entry, const std::string& label)
{
    const auto it =
        std::find_if(entry.begin(), entry.end(), [&](const auto& row) { return row.first == label; });
    // The marker keeps a missing row apart from a row whose value is empty. When a label repeats,
    // the first row counts.
    return it != entry.end() ? it->second : "<none>";
}

// For labels that can occur more than once in an entry, such as "IPv6 address", where Value would
// give just the first.
std::vector<std::string> Values(const Entry& entry, const std::string& label)
{
    std::vector<std::string> values;
    for (const auto& [l, v] : entry) {
        if (l == label)
            values.push_back(v);
    }
    return values;
}

// The first entry whose row `label` has `value`; null when none has.
const Entry* FindEntry(const std::map<std::string, Entry>& entries, const std::string& label,
                       const std::string& value)
{
    for (const auto& [number, entry] : entries) {
        // The pointer returned points into the caller's map, which must therefore be a named
        // object that outlives it. Just the first row with the label is compared.
        if (Value(entry, label) == value)
            return &entry;
    }
    return nullptr;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string After(const std::vector<std::string>& words, const std::string& key)
{
    const auto it = std::find(words.begin(), words.end(), key);
    // With the words of "... mtu 1400 ...", the key "mtu" gives "1400". A key that is missing or
    // stands last gives an empty string.
    return it != words.end() && it + 1 != words.end() ? *(it + 1) : std::string();
}

class SysReportNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp returns at once, and GoogleTest then does not run the
        // test body.
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        m_ns = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        // The order matters: links before their addresses, and addresses before the routes, since
        // the kernel refuses a gateway it cannot reach yet. nodad makes the IPv6 address usable at
        // once, and permanent neighbours do not age out before the report reads them.
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"ip", "link", "add", "sysv0", "type", "veth", "peer", "name", "sysv1"},
                 {"ip", "link", "set", "sysv0", "address", "02:00:00:00:01:00", "mtu", "1400", "up"},
                 {"ip", "link", "set", "sysv1", "up"},
                 {"ip", "addr", "add", "10.77.0.1/24", "dev", "sysv0"},
                 {"ip", "addr", "add", "10.77.0.2/24", "dev", "sysv1"},
                 {"ip", "-6", "addr", "add", "2001:db8:77::1/64", "dev", "sysv0", "nodad"},
                 {"ip", "route", "add", "198.51.100.0/24", "via", "10.77.0.2", "dev", "sysv0", "metric",
                  "50"},
                 {"ip", "route", "add", "203.0.113.0/25", "dev", "sysv1", "proto", "static"},
                 {"ip", "-6", "route", "add", "2001:db8:99::/48", "via", "2001:db8:77::2", "dev", "sysv0"},
                 {"ip", "neigh", "add", "10.77.0.9", "lladdr", "02:00:00:00:00:09", "dev", "sysv0", "nud",
                  "permanent"},
                 {"ip", "-6", "neigh", "add", "2001:db8:77::9", "lladdr", "02:00:00:00:00:99", "dev", "sysv0",
                  "nud", "permanent"},
             }) {
            int status = -1;
            m_ns->Exec(command, &status);
            ASSERT_EQ(status, 0) << command[0] << " " << command[1] << " " << command[2];
        }
        int status = -1;
        m_report = m_ns->Exec({CORVALE_BINARY, "--report", "system"}, &status);
        // Kept instead of asserted here, so that a test can check it and show the report's text
        // beside it.
        m_status = status;
        m_rows = ParseReport(m_report);
    }

    std::unique_ptr<NetnsFixture> m_ns;
    std::string m_report;
    int m_status = -1;
    std::vector<ReportRow> m_rows;
};

TEST_F(SysReportNetns, SectionsInOrderAndNoReadFails)
{
    EXPECT_EQ(m_status, 0) << m_report;
    std::vector<std::string> runs;
    for (const ReportRow& row : m_rows) {
        // Rows in a row with the same tag count as one run. A section broken up by another would
        // appear twice, as in NET, IF, NET, and fail the comparison.
        if (runs.empty() || runs.back() != row.tag)
            runs.push_back(row.tag);
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"NET", "Adapter", "IF", "IP", "ARP"}));
}

TEST_F(SysReportNetns, EveryLinkIsAnInterfaceWithItsAddressesAndCounters)
{
    const std::map<std::string, Entry> interfaces = Entries(m_rows, "IF");
    std::istringstream links(m_ns->Exec({"ip", "-o", "link", "show"}));
    size_t count = 0;
    for (std::string line; std::getline(links, line); ++count) {
        const std::vector<std::string> words = Words(line);
        ASSERT_GE(words.size(), 2u) << line;
        // "sysv0@sysv1:" is cut at the '@' and "lo:" at the ':'.
        std::string name = words[1].substr(0, words[1].find_first_of(":@"));
        const Entry* entry = FindEntry(interfaces, "Description", name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(Value(*entry, "Maximum Transmission Unit (MTU)"), After(words, "mtu")) << name;
        const std::string rx = m_ns->Exec({"cat", "/sys/class/net/" + name + "/statistics/rx_bytes"});
        EXPECT_FALSE(Value(*entry, "Octets of data received").empty()) << name;
        EXPECT_LE(std::stoull(Value(*entry, "Octets of data received")), std::stoull(rx)) << name;
    }
    // Each link was found by its name above, so equal counts mean that the report has no further
    // interfaces.
    EXPECT_EQ(interfaces.size(), count);

    const Entry* veth = FindEntry(interfaces, "Description", "sysv0");
    ASSERT_NE(veth, nullptr);
    EXPECT_EQ(Value(*veth, "Physical address"), "02-00-00-00-01-00");
    EXPECT_EQ(Value(*veth, "Type"), "Ethernet");
    EXPECT_EQ(Value(*veth, "Interface address"), "10.77.0.1");
    EXPECT_EQ(Value(*veth, "Subnet mask"), "255.255.255.0");
    EXPECT_EQ(Value(*veth, "Administratively enabled"), "Yes");
    const std::vector<std::string> v6 = Values(*veth, "IPv6 address");
    // Searched for instead of compared with the whole list, since an interface that is up usually
    // has a link-local address as well.
    EXPECT_NE(std::find(v6.begin(), v6.end(), "2001:db8:77::1/64"), v6.end());
    const Entry* lo = FindEntry(interfaces, "Description", "lo");
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(Value(*lo, "Type"), "Loopback");
    EXPECT_EQ(Value(*lo, "Interface address"), "127.0.0.1");
}

TEST_F(SysReportNetns, EveryRouteOfTheMainTableWithItsDetails)
{
    const std::map<std::string, Entry> routes = Entries(m_rows, "IP");
    std::istringstream lines(m_ns->Exec({"ip", "-o", "-4", "route", "show", "table", "main"}));
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const std::vector<std::string> words = Words(line);
        ASSERT_FALSE(words.empty());
        const std::string dest = words[0].substr(0, words[0].find('/'));
        EXPECT_NE(FindEntry(routes, "Destination IP address", dest == "default" ? "0.0.0.0" : dest), nullptr)
            << line;
    }
    const Entry* via = FindEntry(routes, "Destination IP address", "198.51.100.0");
    ASSERT_NE(via, nullptr);
    // Comparing the whole entry also fixes the labels, their order and the absence of further
    // rows. The interface address is that of sysv0, the device the route was added on.
    EXPECT_EQ(*via, (Entry{{"Destination IP address", "198.51.100.0"},
                           {"Destination subnet mask", "255.255.255.0"},
                           {"Next-hop address", "10.77.0.2"},
                           {"Interface address", "10.77.0.1"},
                           {"Metric", "50"},
                           {"Conditions for multi-path route", "0"},
                           {"Route type", "Remote"},
                           {"Route protocol", "NETMGMT"},
                           {"Autonomous system number of the next hop", "0"}}));
    const Entry* direct = FindEntry(routes, "Destination IP address", "203.0.113.0");
    ASSERT_NE(direct, nullptr);
    // A /25 fills three bytes and the top bit of the fourth, hence 128.
    EXPECT_EQ(Value(*direct, "Destination subnet mask"), "255.255.255.128");
    EXPECT_EQ(Value(*direct, "Next-hop address"), "0.0.0.0");
    EXPECT_EQ(Value(*direct, "Interface address"), "10.77.0.2");
    EXPECT_EQ(Value(*direct, "Route type"), "Local");

    const Entry* v6 = FindEntry(routes, "Destination IP address", "2001:db8:99::");
    ASSERT_NE(v6, nullptr);
    // An IPv6 route shows its prefix length where an IPv4 route has a dotted mask.
    EXPECT_EQ(Value(*v6, "Destination subnet mask"), "/48");
    EXPECT_EQ(Value(*v6, "Next-hop address"), "2001:db8:77::2");
    EXPECT_EQ(Value(*v6, "Route type"), "Remote");
    std::istringstream lines6(m_ns->Exec({"ip", "-o", "-6", "route", "show", "table", "main"}));
    // The body is empty on purpose: the loop adds the IPv6 lines to the IPv4 count, as both
    // families share the IP section and its total is checked next.
    for (std::string line; std::getline(lines6, line); ++count) {
    }
    EXPECT_EQ(routes.size(), count);
}

TEST_F(SysReportNetns, PermanentNeighboursOfBothFamilies)
{
    const std::map<std::string, Entry> entries = Entries(m_rows, "ARP");
    const Entry* v4 = FindEntry(entries, "IP address", "10.77.0.9");
    ASSERT_NE(v4, nullptr) << m_report;
    // The setup gave the hardware address with colons and the state as permanent; the report
    // writes hyphens and Static. The interface address is again that of sysv0.
    EXPECT_EQ(*v4, (Entry{{"Interface address", "10.77.0.1"},
                          {"IP address", "10.77.0.9"},
                          {"Physical address", "02-00-00-00-00-09"},
                          {"Type", "Static"}}));
    const Entry* v6 = FindEntry(entries, "IP address", "2001:db8:77::9");
    ASSERT_NE(v6, nullptr);
    EXPECT_EQ(Value(*v6, "Physical address"), "02-00-00-00-00-99");
    EXPECT_EQ(Value(*v6, "Type"), "Static");
}

} // namespace
} // namespace corvale::test
