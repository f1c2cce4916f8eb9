// SPDX-License-Identifier: GPL-3.0-or-later
// The route and ARP cache managers over the kernel, in a namespace of the test's own, with ip as
// the oracle: what the log says is what the tables hold, and a refused field changes nothing.
#include "core/manage/ArpManager.h"
#include "core/manage/RouteManager.h"
#include "fakes/RecordingManageLog.h"
#include "netns/ManageNetnsFixture.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

// The lines of `ip -n NS ARGS...` that begin with prefix.
std::vector<std::string> IpLines(const NetnsFixture& ns, std::vector<std::string> args,
                                 const std::string& prefix)
{
    args.insert(args.begin(), {"ip", "-n", ns.Name()});
    const std::string out = NetnsFixture::Run(args);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string DeletedLine(uint32_t index)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", index);
    return std::string("The route (interface index: 0x") + hex + ") is successfully deleted.";
}

class ManagersNetns : public ManageNetns
{
protected:
    std::vector<std::string> Routes(const std::string& prefix)
    {
        return IpLines(*m_ns, {"route", "show", "table", "main"}, prefix);
    }

    RecordingManageLog m_log;
};

TEST_F(ManagersNetns, RoutesAreAddedAndDeletedAsTheLogSays)
{
    // The look-up for an empty interface field needs a route to the destination.
    Ip(*m_ns, {"route", "add", "default", "via", "10.1.0.2"});
    Inside([&] {
        RouteManager routes(m_helper, m_log);
        routes.Add({"10.9.0.0", "255.255.0.0", "10.1.0.2", "", 5});
        routes.Add({"10.9.0.0", "255.255.255.0", "10.1.0.2", "10.1.0.1", 7});
        routes.Add({"10.8.0.0", "255.255.0.0", "10.1.0.2", "", 1});
        routes.Add({"10.9.0.0", "255.255.0.0", "10.1.0.2", "", 5});
        routes.Add({"10.7.0.0", "255.255.0.0", "10.2.0.1", "10.1.0.1", 1});
    });
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{
                                {"Add a route entry:", 0},
                                {"Add a route entry:", 0},
                                {"Add a route entry:", 0},
                                {"Add a route entry:", EEXIST},
                                {"Gateway 10.2.0.1 and Interface 10.1.0.1 are not in the same subnet."},
                            }));
    EXPECT_EQ(Routes("10.9.0.0/16 "),
              std::vector<std::string>{"10.9.0.0/16 via 10.1.0.2 dev a0 proto static metric 5"});
    EXPECT_EQ(Routes("10.9.0.0/24 "),
              std::vector<std::string>{"10.9.0.0/24 via 10.1.0.2 dev a0 proto static metric 7"});
    EXPECT_TRUE(Routes("10.7.0.0/").empty());

    // A gateway field with a typo must not delete every route to the destination.
    Inside([&] { RouteManager(m_helper, m_log).Delete({"10.9.0.0", "", "10.1.0.2 x", ""}); });
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Bad gateway address"}}));
    EXPECT_EQ(Routes("10.9.0.0/").size(), 2u);

    Inside([&] {
        RouteManager routes(m_helper, m_log);
        routes.Delete({"10.9.0.0", "", "", ""});
        routes.Delete({"10.9.0.0", "", "", ""});
    });
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{
                  {DeletedLine(m_a0)}, {DeletedLine(m_a0)}, {"The route specified was not found"}}));
    EXPECT_TRUE(Routes("10.9.0.0/").empty());
    EXPECT_EQ(Routes("10.8.0.0/").size(), 1u);
}

TEST_F(ManagersNetns, IPv6RoutesTakeAPrefixLength)
{
    Inside([&] {
        RouteManager routes(m_helper, m_log);
        routes.Add({"2001:db8:9::", "/48", "2001:db8:1::2", "2001:db8:1::1", 3});
        routes.Add({"2001:db8:9::1", "48", "2001:db8:1::2", "", 3});
    });
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Add a route entry:", 0}, {"Invalid network mask:48"}}));
    const std::vector<std::string> added = IpLines(*m_ns, {"-6", "route", "show"}, "2001:db8:9::/48 ");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind("2001:db8:9::/48 via 2001:db8:1::2 dev a0 ", 0), 0u) << added[0];

    Inside([&] { RouteManager(m_helper, m_log).Delete({"2001:db8:9::", "", "2001:db8:1::2", ""}); });
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{DeletedLine(m_a0)}}));
    EXPECT_TRUE(IpLines(*m_ns, {"-6", "route", "show"}, "2001:db8:9::").empty());
}

TEST_F(ManagersNetns, StaticEntriesOfBothCachesAndDetect)
{
    // The first rows of the sorted address tables are another link's (9.9.9.1 before 10.1.0.1)
    // and the loopback's (::1): an empty interface field must not put the entries there.
    Ip(*m_ns, {"link", "add", "c0", "type", "veth", "peer", "name", "c1"});
    Ip(*m_ns, {"link", "set", "c0", "up"});
    Ip(*m_ns, {"addr", "add", "9.9.9.1/24", "dev", "c0"});
    Inside([&] {
        ArpManager arp(m_helper, m_log);
        arp.Add({"10.1.0.77", "00-0c-29-3a-5b-7c", ""});
        arp.Add({"2001:db8:1::77", "00-0C-29-3A-5B-7D", ""});
        arp.Add({"10.1.0.78", "00-0c-29-3a-5b-7c", "10.1.0.9"});
    });
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{
                  {"Add an ARP entry:", 0}, {"Add an ARP entry:", 0}, {"Can't find interface 10.1.0.9."}}));
    EXPECT_EQ(IpLines(*m_ns, {"neigh", "show", "nud", "all"}, "10.1.0.7"),
              std::vector<std::string>{"10.1.0.77 dev a0 lladdr 00:0c:29:3a:5b:7c PERMANENT"});
    EXPECT_EQ(IpLines(*m_ns, {"-6", "neigh", "show", "nud", "all"}, "2001:db8:1::77"),
              std::vector<std::string>{"2001:db8:1::77 dev a0 lladdr 00:0c:29:3a:5b:7d PERMANENT"});

    Inside([&] {
        ArpManager arp(m_helper, m_log);
        arp.Delete({"10.1.0.77", "", "10.1.0.1"});
        arp.Delete({"2001:db8:1::77", "", "2001:db8:1::1"});
    });
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Delete an ARP entry:", 0}, {"Delete an ARP entry:", 0}}));
    EXPECT_TRUE(IpLines(*m_ns, {"neigh", "show", "nud", "permanent"}, "10.1.0.77").empty());
    EXPECT_TRUE(IpLines(*m_ns, {"-6", "neigh", "show", "nud", "permanent"}, "2001:db8:1::77").empty());

    // Detect asks the peer, whose link answers with its own address.
    std::string detected;
    Inside([&] {
        ArpManager arp(m_helper, m_log);
        IpAddress target;
        ASSERT_TRUE(arp.StartDetect("10.1.0.2", target));
        EXPECT_TRUE(arp.FinishDetect(RunDetect(m_helper, target), detected));
    });
    // "b0@if5  UP  02:ab:..:ef <...>"
    const std::vector<std::string> link = IpLines(*m_peer, {"-br", "link", "show", "b0"}, "b0");
    ASSERT_EQ(link.size(), 1u);
    std::istringstream words(link[0]);
    std::string name, state, expected;
    words >> name >> state >> expected;
    for (char& c : expected)
        c = c == ':' ? '-' : char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(detected, expected);
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Detect MAC address:", 0}}));
}

TEST_F(ManagersNetns, WithoutTheCapabilityEachChangeLogsTheSystemsRefusal)
{
    const auto lastCode = [](auto change) {
        return [change](LinuxIpHelper& helper) {
            RecordingManageLog log;
            change(helper, log);
            const std::vector<LoggedLine> lines = log.Take();
            return lines.empty() ? -2 : lines.back().code;
        };
    };
    const std::vector<int> codes = AsNobody({
        lastCode([](LinuxIpHelper& ip, ManageLog& log) {
            RouteManager(ip, log).Add({"10.9.0.0", "255.255.0.0", "10.1.0.2", "10.1.0.1", 1});
        }),
        lastCode([](LinuxIpHelper& ip, ManageLog& log) {
            ArpManager(ip, log).Add({"10.1.0.77", "00-0C-29-3A-5B-7C", ""});
        }),
    });
    EXPECT_EQ(codes, (std::vector<int>{EPERM, EPERM}));
    EXPECT_TRUE(Routes("10.9.0.0/").empty());
}

} // namespace
} // namespace corvale::test
