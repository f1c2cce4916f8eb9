// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/IpOracle.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

// A namespace's tables move by themselves for a while (IPv6 brings its multicast neighbours up, entries
// age): a comparison is made again until ip lists the same table before and after the read.
constexpr int kSettleAttempts = 20;
constexpr auto kSettlePause = std::chrono::milliseconds(250);

template <class Table> std::string TableText(const Table& table)
{
    std::string text;
    for (const auto& row : table)
        text += Text(row) + "\n";
    return text;
}

template <class Table> bool HasText(const Table& table, const std::string& text)
{
    return std::any_of(table.begin(), table.end(), [&](const auto& row) { return Text(row) == text; });
}

// The tables of a namespace of the test's own (ns) with a peer namespace at the other end of its
// links, compared with what ip lists there.
class RtnlTablesNetns : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        m_ns = std::make_unique<NetnsFixture>();
        m_peer = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        ASSERT_TRUE(m_peer->Ok()) << m_peer->Error();
    }

    // `ip -n NAME ARGS...`; a failure fails the test.
    void Ip(const NetnsFixture& ns, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"ip", "-n", ns.Name()});
        int status = 0;
        NetnsFixture::Run(args, &status);
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        ASSERT_EQ(status, 0) << line;
    }

    // `ip -n NAME -batch FILE` with the lines given.
    void IpBatch(const NetnsFixture& ns, const std::vector<std::string>& lines)
    {
        char path[] = "/tmp/corvale-rtnl-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        int status = 0;
        NetnsFixture::Run({"ip", "-n", ns.Name(), "-batch", path}, &status);
        unlink(path);
        ASSERT_EQ(status, 0);
    }

    void Inside(const std::function<void()>& fn) { ASSERT_TRUE(m_ns->RunInside(fn)); }

    uint32_t Index(const std::string& name)
    {
        bool ok = true;
        for (const MibIfRow& row : IpLinks(*m_ns, ok)) {
            if (row.description == name)
                return row.dwIndex;
        }
        ADD_FAILURE() << "no link " << name;
        return 0;
    }

    // Links of every state: a0 up to the peer (b0), a1 up with its peer down (lower layer down), a2
    // down, a3 waiting in dormant mode, and lo.
    void MakeLinks()
    {
        Ip(*m_peer, {"link", "set", "lo", "up"});
        for (const char* n : {"0", "1", "2", "3"})
            Ip(*m_ns, {"link", "add", std::string("a") + n, "type", "veth", "peer", "name",
                       std::string("b") + n, "netns", m_peer->Name()});
        for (const char* link : {"a0", "a1", "a3"})
            Ip(*m_ns, {"link", "set", link, "up"});
        for (const char* link : {"b0", "b2", "b3"})
            Ip(*m_peer, {"link", "set", link, "up"});
        // A dormant link goes dormant when it comes up.
        Ip(*m_ns, {"link", "set", "a3", "down"});
        Ip(*m_ns, {"link", "set", "a3", "mode", "dormant"});
        Ip(*m_ns, {"link", "set", "a3", "up"});
        // The kernel settles a link's state a moment after the change.
        for (int i = 0; i < kSettleAttempts; ++i) {
            bool ok = true;
            const MibIfTable links = IpLinks(*m_ns, ok);
            if (std::any_of(links.begin(), links.end(),
                            [](const MibIfRow& r) { return r.description == "a3" && r.dwOperStatus == 3; }))
                return;
            std::this_thread::sleep_for(kSettlePause);
        }
        ADD_FAILURE() << "a3 did not go dormant";
    }

    // Addresses of both families, without duplicate detection so that they are usable at once: a0
    // with a broadcast address and a second address, a1 without one and with a point-to-point pair.
    void MakeAddresses()
    {
        Ip(*m_ns, {"addr", "add", "10.1.0.1/24", "brd", "+", "dev", "a0"});
        Ip(*m_ns, {"addr", "add", "10.1.0.10/24", "brd", "+", "dev", "a0"});
        Ip(*m_ns, {"addr", "add", "10.2.0.1/16", "dev", "a1"});
        Ip(*m_ns, {"addr", "add", "10.3.0.1", "peer", "10.3.0.2", "dev", "a1"});
        Ip(*m_ns, {"-6", "addr", "add", "2001:db8:1::1/64", "dev", "a0", "nodad"});
        Ip(*m_ns, {"-6", "addr", "add", "2001:db8:2::1/64", "dev", "a1", "nodad"});
        Ip(*m_peer, {"addr", "add", "10.1.0.2/24", "dev", "b0"});
        Ip(*m_peer, {"-6", "addr", "add", "2001:db8:1::2/64", "dev", "b0", "nodad"});
    }

    std::unique_ptr<NetnsFixture> m_ns;
    std::unique_ptr<NetnsFixture> m_peer; // the other ends of the links
    LinuxIpHelper m_helper;
};

// Reads a table sorted and unsorted between two listings by ip, until ip lists the same before and
// after, and compares both reads with that listing in full.
template <class Table, class Oracle>
void ExpectSameAsIp(const NetnsFixture& ns, LinuxIpHelper& helper, int (LinuxIpHelper::*read)(Table&, bool),
                    Oracle oracle, Table& ours)
{
    for (int attempt = 0; attempt < kSettleAttempts; ++attempt) {
        bool ok = true;
        const Table before = oracle(ns, ok);
        Table unsorted;
        int sortedResult = -1;
        int unsortedResult = -1;
        ASSERT_TRUE(ns.RunInside([&] {
            sortedResult = (helper.*read)(ours, true);
            unsortedResult = (helper.*read)(unsorted, false);
        }));
        const Table after = oracle(ns, ok);
        ASSERT_TRUE(ok);
        if (TableText(before) != TableText(after)) {
            std::this_thread::sleep_for(kSettlePause);
            continue;
        }
        ASSERT_EQ(sortedResult, 0);
        ASSERT_EQ(unsortedResult, 0);
        EXPECT_EQ(TableText(ours), TableText(before));
        SortLikeTheTable(unsorted);
        EXPECT_EQ(TableText(unsorted), TableText(before));
        return;
    }
    FAIL() << "the table never stood still";
}

TEST_F(RtnlTablesNetns, LinksAreWhatIpListsWithTheirCounters)
{
    MakeLinks();
    MakeAddresses();
    int status = 0;
    m_ns->Exec({"ping", "-c", "3", "-i", "0.2", "-W", "2", "10.1.0.2"}, &status);
    ASSERT_EQ(status, 0);

    MibIfTable ours;
    for (int attempt = 0; attempt < kSettleAttempts; ++attempt) {
        bool ok = true;
        const MibIfTable before = IpLinks(*m_ns, ok);
        int result = -1;
        MibIfTable unsorted;
        Inside([&] {
            result = m_helper.GetIfTable(ours, true);
            EXPECT_EQ(m_helper.GetIfTable(unsorted, false), 0);
        });
        const MibIfTable after = IpLinks(*m_ns, ok);
        ASSERT_TRUE(ok);
        if (TableText(before) != TableText(after)) {
            std::this_thread::sleep_for(kSettlePause);
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(TableText(ours), TableText(before));
        SortLikeTheTable(unsorted);
        EXPECT_EQ(TableText(unsorted), TableText(before));
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_TRUE(CountersBetween(before[i], ours[i], after[i]))
                << "before " << Counters(before[i]) << "\nours   " << Counters(ours[i]) << "\nafter  "
                << Counters(after[i]);
        break;
    }
    ASSERT_FALSE(ours.empty());

    // The decisions ip does not make for us. A veth's 10 Gb/s do not fit 32 bits; the reads run on a
    // thread in the namespace, whose links sysfs (mounted for the host's) does not show.
    const auto row = [&](const std::string& name) {
        const auto found =
            std::find_if(ours.begin(), ours.end(), [&](const MibIfRow& r) { return r.description == name; });
        return found == ours.end() ? std::string("none") : Text(*found);
    };
    const auto prefix = [&](const std::string& name) {
        return std::to_string(Index(name)) + " " + name + " type ";
    };
    EXPECT_EQ(row("lo"), "1 lo type 24 mtu 65536 speed 0 hw (0) admin 1 oper 5 qlen 1000");
    EXPECT_EQ(row("a0").substr(0, row("a0").find(" hw ")), prefix("a0") + "6 mtu 1500 speed 10000000000");
    EXPECT_NE(row("a0").find(" admin 1 oper 5 "), std::string::npos) << row("a0");
    EXPECT_NE(row("a1").find(" speed 10000000000 hw (6)"), std::string::npos) << row("a1");
    EXPECT_NE(row("a1").find(" admin 1 oper 2 "), std::string::npos) << row("a1");
    EXPECT_NE(row("a2").find(" speed 0 hw (6)"), std::string::npos) << row("a2");
    EXPECT_NE(row("a2").find(" admin 2 oper 2 "), std::string::npos) << row("a2");
    EXPECT_NE(row("a3").find(" admin 1 oper 3 "), std::string::npos) << row("a3");

    const auto a0 =
        std::find_if(ours.begin(), ours.end(), [](const MibIfRow& r) { return r.description == "a0"; });
    ASSERT_NE(a0, ours.end());
    EXPECT_GE(a0->outUcastPkts, 3u);
    EXPECT_GE(a0->inUcastPkts, 3u);
    EXPECT_GT(a0->inOctets, 0u);
}

TEST_F(RtnlTablesNetns, AddressesOfBothFamiliesAreWhatIpLists)
{
    MakeLinks();
    MakeAddresses();
    MibIpAddrTable ours;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpAddrTable, IpAddresses, ours);
    const std::string a0 = std::to_string(Index("a0"));
    const std::string a1 = std::to_string(Index("a1"));
    for (const std::string& expected : {
             "10.1.0.1 mask 255.255.255.0 if " + a0 + " bcast 1 reasm 65535",
             "10.1.0.10 mask 255.255.255.0 if " + a0 + " bcast 1 reasm 65535",
             "10.2.0.1 mask 255.255.0.0 if " + a1 + " bcast 0 reasm 65535",
             // The local end of a point-to-point pair, not the peer's.
             "10.3.0.1 mask 255.255.255.255 if " + a1 + " bcast 0 reasm 65535",
             std::string("127.0.0.1 mask 255.0.0.0 if 1 bcast 0 reasm 65535"),
         })
        EXPECT_TRUE(HasText(ours, expected)) << expected << "\nin\n" << TableText(ours);

    MibIpAddr6Table ours6;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpAddr6Table, IpAddresses6, ours6);
    for (const std::string& expected : {
             "2001:db8:1::1/64 if " + a0 + " scope 0",
             "2001:db8:2::1/64 if " + a1 + " scope 0",
             std::string("::1/128 if 1 scope 254"),
         })
        EXPECT_TRUE(HasText(ours6, expected)) << expected << "\nin\n" << TableText(ours6);
    // a0 has carrier, so the kernel gave it a link-local address.
    const uint32_t a0Index = Index("a0");
    EXPECT_TRUE(std::any_of(ours6.begin(), ours6.end(), [&](const MibIpAddr6Row& r) {
        return r.addr[0] == 0xfe && r.addr[1] == 0x80 && r.dwIndex == a0Index && r.scope == 253 &&
               r.prefixLength == 64;
    })) << TableText(ours6);
}

TEST_F(RtnlTablesNetns, RoutesOfTheMainTableAreWhatIpLists)
{
    MakeLinks();
    MakeAddresses();
    // Direct and through a gateway, with metrics, from every kind of source, a multipath route, a
    // route that drops, one with a type of service, and one in another table that is none of the main
    // table's.
    for (const std::vector<std::string>& route : std::vector<std::vector<std::string>>{
             {"10.5.0.0/16", "via", "10.1.0.2", "metric", "50"},
             {"10.6.0.0/24", "dev", "a0", "metric", "7", "proto", "static"},
             {"default", "via", "10.1.0.2", "metric", "100", "proto", "dhcp"},
             {"10.7.0.0/16", "nexthop", "via", "10.1.0.2", "nexthop", "via", "10.1.0.3"},
             {"blackhole", "10.9.0.0/16"},
             {"10.10.0.0/16", "via", "10.1.0.2", "proto", "bgp"},
             {"10.11.0.0/16", "via", "10.1.0.2", "proto", "77"},
             {"10.12.0.0/16", "tos", "0x10", "via", "10.1.0.2"},
             {"10.20.0.0/16", "via", "10.1.0.2", "table", "100"},
         }) {
        std::vector<std::string> args{"route", "add"};
        args.insert(args.end(), route.begin(), route.end());
        Ip(*m_ns, args);
    }
    for (const std::vector<std::string>& route : std::vector<std::vector<std::string>>{
             {"2001:db8:5::/64", "via", "2001:db8:1::2", "metric", "50"},
             {"2001:db8:6::/64", "dev", "a0", "metric", "7", "proto", "static"},
             {"default", "via", "2001:db8:1::2", "metric", "100", "proto", "ra"},
             {"2001:db8:7::/64", "nexthop", "via", "2001:db8:1::2", "nexthop", "via", "2001:db8:1::3"},
             {"unreachable", "2001:db8:9::/64"},
             {"2001:db8:20::/64", "via", "2001:db8:1::2", "table", "100"},
         }) {
        std::vector<std::string> args{"-6", "route", "add"};
        args.insert(args.end(), route.begin(), route.end());
        Ip(*m_ns, args);
    }

    MibIpForwardTable ours;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpForwardTable, IpRoutes, ours);
    const std::string a0 = std::to_string(Index("a0"));
    const std::string tail = " policy 0 age 0 as 0";
    for (const std::string& expected : {
             "0.0.0.0 mask 0.0.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 100" + tail,
             "10.1.0.0 mask 255.255.255.0 via 0.0.0.0 if " + a0 + " type 3 proto 2 metric 0" + tail,
             "10.5.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 50" + tail,
             "10.6.0.0 mask 255.255.255.0 via 0.0.0.0 if " + a0 + " type 3 proto 3 metric 7" + tail,
             "10.7.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 0" + tail,
             "10.7.0.0 mask 255.255.0.0 via 10.1.0.3 if " + a0 + " type 4 proto 3 metric 0" + tail,
             "10.9.0.0 mask 255.255.0.0 via 0.0.0.0 if 0 type 1 proto 3 metric 0" + tail,
             "10.10.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 14 metric 0" + tail,
             "10.11.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 1 metric 0" + tail,
             "10.12.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 +
                 " type 4 proto 3 metric 0 policy 16 age 0 as 0",
         })
        EXPECT_TRUE(HasText(ours, expected)) << expected << "\nin\n" << TableText(ours);
    EXPECT_FALSE(std::any_of(ours.begin(), ours.end(),
                             [](const MibIpForwardRow& r) { return r.dwForwardDest == htonl(0x0A140000); }))
        << "a route of table 100:\n"
        << TableText(ours);

    MibIpForward6Table ours6;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpForward6Table, IpRoutes6, ours6);
    for (const std::string& expected : {
             "::/0 via 2001:db8:1::2 if " + a0 + " type 4 proto 4 metric 100",
             "2001:db8:1::/64 via :: if " + a0 + " type 3 proto 2 metric 256",
             "2001:db8:5::/64 via 2001:db8:1::2 if " + a0 + " type 4 proto 3 metric 50",
             "2001:db8:6::/64 via :: if " + a0 + " type 3 proto 3 metric 7",
             "2001:db8:7::/64 via 2001:db8:1::2 if " + a0 + " type 4 proto 3 metric 1024",
             "2001:db8:7::/64 via 2001:db8:1::3 if " + a0 + " type 4 proto 3 metric 1024",
             std::string("2001:db8:9::/64 via :: if 1 type 1 proto 3 metric 1024"),
         })
        EXPECT_TRUE(HasText(ours6, expected)) << expected << "\nin\n" << TableText(ours6);
    EXPECT_FALSE(std::any_of(ours6.begin(), ours6.end(),
                             [](const MibIpForward6Row& r) {
                                 return r.dest[0] == 0x20 && r.dest[1] == 0x01 && r.dest[2] == 0x0d &&
                                        r.dest[3] == 0xb8 && r.dest[4] == 0 && r.dest[5] == 0x20;
                             }))
        << "a route of table 100:\n"
        << TableText(ours6);
}

TEST_F(RtnlTablesNetns, NeighboursOfBothFamiliesAreWhatIpLists)
{
    MakeLinks();
    MakeAddresses();
    Ip(*m_ns, {"neigh", "add", "10.1.0.50", "lladdr", "02:00:00:00:00:50", "dev", "a0", "nud", "permanent"});
    Ip(*m_ns, {"neigh", "add", "10.1.0.52", "lladdr", "02:00:00:00:00:52", "dev", "a0", "nud", "stale"});
    Ip(*m_ns, {"neigh", "add", "10.1.0.53", "dev", "a0", "nud", "failed"});
    Ip(*m_ns, {"-6", "neigh", "add", "2001:db8:1::50", "lladdr", "02:00:00:00:00:50", "dev", "a0", "nud",
               "permanent"});
    // The dynamic entries: the peer answers.
    int status = 0;
    m_ns->Exec({"ping", "-c", "1", "-W", "2", "10.1.0.2"}, &status);
    ASSERT_EQ(status, 0);
    m_ns->Exec({"ping", "-6", "-c", "1", "-W", "2", "2001:db8:1::2"}, &status);
    ASSERT_EQ(status, 0);

    MibIpNetTable ours;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpNetTable, IpNeighbours, ours);
    const std::string a0 = std::to_string(Index("a0"));
    bool ok = true;
    std::string peerMac;
    // The peer's hardware address as ip lists its link.
    for (const MibIfRow& row : IpLinks(*m_peer, ok)) {
        const std::string text = Text(row);
        const size_t from = text.find(" hw ") + 4;
        if (row.description == "b0")
            peerMac = text.substr(from, text.find(" admin ") - from);
    }
    ASSERT_TRUE(ok);
    for (const std::string& expected : {
             "10.1.0.2 if " + a0 + " hw " + peerMac + " type 3",
             "10.1.0.50 if " + a0 + " hw (6)02:00:00:00:00:50 type 4",
             "10.1.0.52 if " + a0 + " hw (6)02:00:00:00:00:52 type 3",
             "10.1.0.53 if " + a0 + " hw (0) type 2",
         })
        EXPECT_TRUE(HasText(ours, expected)) << expected << "\nin\n" << TableText(ours);

    MibIpNet6Table ours6;
    ExpectSameAsIp(*m_ns, m_helper, &LinuxIpHelper::GetIpNet6Table, IpNeighbours6, ours6);
    for (const std::string& expected : {
             "2001:db8:1::2 if " + a0 + " hw " + peerMac + " type 3",
             "2001:db8:1::50 if " + a0 + " hw (6)02:00:00:00:00:50 type 4",
         })
        EXPECT_TRUE(HasText(ours6, expected)) << expected << "\nin\n" << TableText(ours6);
    // Multicast groups need no resolution.
    EXPECT_TRUE(std::any_of(ours6.begin(), ours6.end(), [](const MibIpNet6Row& r) {
        return r.addr[0] == 0xff && r.dwType == 1;
    })) << TableText(ours6);
}

TEST_F(RtnlTablesNetns, EmptyNeighbourCachesAnswerNoDataAndEmptyRoutesDoNot)
{
    // A namespace with nothing but its loopback, which holds no neighbours and no main-table IPv4 route.
    MibIpNetTable neighbours(1);
    MibIpNet6Table neighbours6(1);
    MibIpForwardTable routes(1);
    int result = -1;
    int result6 = -1;
    int routesResult = -1;
    Inside([&] {
        result = m_helper.GetIpNetTable(neighbours, true);
        result6 = m_helper.GetIpNet6Table(neighbours6, false);
        routesResult = m_helper.GetIpForwardTable(routes, true);
    });
    EXPECT_EQ(result, kNoDataError);
    EXPECT_EQ(result6, kNoDataError);
    EXPECT_TRUE(neighbours.empty());
    EXPECT_TRUE(neighbours6.empty());
    EXPECT_EQ(routesResult, 0);
    EXPECT_TRUE(routes.empty()) << TableText(routes);
}

// With no descriptor left, every read answers the system's error and leaves no rows: nothing passes
// for an empty table.
TEST_F(RtnlTablesNetns, ReadsWithoutDescriptorsAnswerTheErrorAndNoRows)
{
    MakeLinks();
    MakeAddresses();
    const int failed = m_ns->RunInChild([] {
        LinuxIpHelper helper;
        MibIfTable links(1);
        MibIpAddrTable addrs(1);
        MibIpAddr6Table addrs6(1);
        MibIpForwardTable routes(1);
        MibIpForward6Table routes6(1);
        MibIpNetTable neighbours(1);
        MibIpNet6Table neighbours6(1);
        // A member call before the limit: a sanitized build checks an object's type the first time
        // it meets it through a pipe, which it could not open below the limit.
        (void)helper.ReadsMayBlock();
        // The lowest free descriptor becomes the limit, so that the next one cannot be had.
        const int free = dup(0);
        close(free);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(free);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 255;
        const std::vector<std::pair<int, bool>> results = {
            {helper.GetIfTable(links, true), links.empty()},
            {helper.GetIpAddrTable(addrs, true), addrs.empty()},
            {helper.GetIpAddr6Table(addrs6, true), addrs6.empty()},
            {helper.GetIpForwardTable(routes, true), routes.empty()},
            {helper.GetIpForward6Table(routes6, true), routes6.empty()},
            {helper.GetIpNetTable(neighbours, true), neighbours.empty()},
            {helper.GetIpNet6Table(neighbours6, true), neighbours6.empty()},
        };
        int mask = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i].first != EMFILE || !results[i].second)
                mask |= 1 << i;
        }
        return mask;
    });
    EXPECT_EQ(failed, 0) << "bits: links, addresses, IPv6 addresses, routes, IPv6 routes, neighbours, "
                            "IPv6 neighbours";
}

// While links and addresses come and go, a read answers a whole table or EAGAIN: a dump that the
// kernel flags as changed is read again from the start, so no row is missing or there twice.
TEST_F(RtnlTablesNetns, ReadsWhileLinksAndAddressesChangeAreWholeOrFail)
{
    // Enough of both that their dumps take many datagrams, each a chance for a change in between.
    constexpr int kPairs = 40;
    constexpr int kAddresses = 600;
    constexpr int kChanges = 30;
    std::vector<std::string> setup;
    for (int i = 0; i < kPairs; ++i)
        setup.push_back("link add c" + std::to_string(i) + " type veth peer name d" + std::to_string(i));
    for (int i = 0; i < kAddresses; ++i)
        setup.push_back("addr add 10.60." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) +
                        "/32 dev c0");
    IpBatch(*m_ns, setup);
    std::vector<std::string> changes;
    for (int i = 0; i < kChanges; ++i) {
        changes.push_back("link add z0 type veth peer name z1");
        changes.push_back("addr add 10.61.0.1/32 dev c1");
        changes.push_back("link del z0");
        changes.push_back("addr del 10.61.0.1/32 dev c1");
    }

    std::atomic<bool> done{false};
    std::thread changer([&] {
        IpBatch(*m_ns, changes);
        done = true;
    });
    int whole = 0;
    int retried = 0;
    while (!done) {
        MibIfTable links;
        MibIpAddrTable addrs;
        int linkResult = -1;
        int addrResult = -1;
        Inside([&] {
            linkResult = m_helper.GetIfTable(links, false);
            addrResult = m_helper.GetIpAddrTable(addrs, false);
        });
        for (const int result : {linkResult, addrResult}) {
            ASSERT_TRUE(result == 0 || result == EAGAIN) << result;
            (result == 0 ? whole : retried)++;
        }
        std::set<uint32_t> indexes;
        int stableLinks = 0;
        for (const MibIfRow& row : links) {
            EXPECT_TRUE(indexes.insert(row.dwIndex).second) << "link " << row.description << " twice";
            stableLinks += row.description != "z0" && row.description != "z1";
        }
        if (linkResult == 0) {
            EXPECT_EQ(stableLinks, 2 * kPairs + 1);
        }
        std::set<uint32_t> seen;
        int stableAddrs = 0;
        for (const MibIpAddrRow& row : addrs) {
            EXPECT_TRUE(seen.insert(row.dwAddr).second) << Text(row) << " twice";
            stableAddrs += (ntohl(row.dwAddr) >> 16) == 0x0A3C; // 10.60.0.0/16
        }
        if (addrResult == 0) {
            EXPECT_EQ(stableAddrs, kAddresses);
        }
        if (HasFailure())
            break;
    }
    changer.join();
    EXPECT_GT(whole, 0);
    std::printf("whole reads %d, reads that gave up %d\n", whole, retried);
}

} // namespace
} // namespace corvale::test
