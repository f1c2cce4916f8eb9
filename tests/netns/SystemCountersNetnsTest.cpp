// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/LinuxIpHelperFixture.h"
#include "netns/TestSockets.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace corvale::test {
namespace {

// The protocol counters and the counts beside them, read inside a namespace of the test's own
// while the test makes traffic there; ss, ip and ping are the oracles.
class SystemCountersNetns : public LinuxIpHelperNetns
{
protected:
    template <class Stats> Stats Read(int (IpHelper::*read)(Stats&))
    {
        Stats stats;
        int rc = -1;
        Inside([&] { rc = (m_helper.*read)(stats); });
        EXPECT_EQ(rc, 0);
        return stats;
    }

    // The lines a command prints inside the namespace.
    size_t Lines(const std::vector<std::string>& argv)
    {
        int status = -1;
        const std::string out = m_ns->Exec(argv, &status);
        EXPECT_EQ(status, 0) << argv[0];
        size_t lines = 0;
        for (char c : out)
            lines += c == '\n';
        return lines;
    }

    // The rows of the route table that `ip route` lists: one for each next hop of a multipath route
    // (printed on lines of their own after it), one for every other route.
    size_t RouteRows()
    {
        int status = -1;
        const std::string out = m_ns->Exec({"ip", "-4", "route", "show", "table", "main"}, &status);
        EXPECT_EQ(status, 0);
        size_t rows = 0;
        size_t hops = 0;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = std::min(out.find('\n', start), out.size());
            const std::string line = out.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                hops += line.find("nexthop") != std::string::npos;
                continue;
            }
            rows += hops > 0 ? hops - 1 : 0; // the route's own line counted one of them
            hops = 0;
            ++rows;
        }
        return rows + (hops > 0 ? hops - 1 : 0);
    }

    // Compares a count with what a command lists (less its header lines) until both stand still:
    // sockets change state between two reads.
    template <class Count>
    void ExpectSameCount(Count count, const std::vector<std::string>& argv, size_t header)
    {
        uint64_t ours = 0;
        size_t theirs = 0;
        for (int attempt = 0; attempt < 50; ++attempt) {
            ours = count();
            theirs = Lines(argv) - header;
            if (ours == theirs && count() == ours)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ours, theirs) << argv[0] << " " << argv[1];
    }
};

TEST_F(SystemCountersNetns, ConnectionsMoveTheOpenCountersAndTheRowCountIsWhatSsLists)
{
    const MibTcpStats before = Read(&IpHelper::GetTcpStatistics);
    EXPECT_EQ(before.dwMaxConn, kDynamicMaxConn); // Linux has no fixed limit and prints -1
    Fd listener = Listen("127.0.0.1", 40100);
    Fd listener6 = Listen("::1", 40101, true);
    Fd dual = Listen("::", 40102);
    constexpr uint32_t kIpv4 = 5, kIpv6 = 2, kMapped = 2;
    std::vector<Pair> pairs;
    for (uint32_t i = 0; i < kIpv4; ++i)
        pairs.push_back(Connect(listener, "127.0.0.1", 40100));
    for (uint32_t i = 0; i < kIpv6; ++i)
        pairs.push_back(Connect(listener6, "::1", 40101));
    for (uint32_t i = 0; i < kMapped; ++i)
        pairs.push_back(Connect(dual, "127.0.0.1", 40102));
    const uint32_t n = kIpv4 + kIpv6 + kMapped;

    const MibTcpStats after = Read(&IpHelper::GetTcpStatistics);
    EXPECT_EQ(after.dwActiveOpens - before.dwActiveOpens, n);
    EXPECT_EQ(after.dwPassiveOpens - before.dwPassiveOpens, n);
    EXPECT_EQ(after.dwCurrEstab - before.dwCurrEstab, 2 * n); // both ends are here

    // The row count with listeners of both families, connections, and one in TIME_WAIT.
    pairs.back().client = Fd();
    pairs.back().server = Fd();
    ExpectSameCount([&] { return Read(&IpHelper::GetTcpStatistics).dwNumConns; }, {"ss", "-tan"}, 1);
    EXPECT_GE(Read(&IpHelper::GetTcpStatistics).dwNumConns, 3 + 2 * n - 1);
}

TEST_F(SystemCountersNetns, DatagramsMoveTheUdpCountersAndTheRowCountIsWhatSsLists)
{
    Fd receiver;
    Fd sender;
    std::vector<Fd> more;
    Inside([&] {
        receiver = UdpBind("127.0.0.1", 40200);
        sender = UdpBind("127.0.0.1", 40201);
        more.push_back(UdpBind("::", 40202));
        more.push_back(UdpBind("::1", 40203, true));
        more.push_back(UdpBind("0.0.0.0", 40204));
    });
    ASSERT_TRUE(receiver.Valid() && sender.Valid());
    const MibUdpStats before = Read(&IpHelper::GetUdpStatistics);

    constexpr uint32_t kDatagrams = 6;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(40200);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (uint32_t i = 0; i < kDatagrams; ++i)
        ASSERT_EQ(sendto(sender.Get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    char byte;
    for (uint32_t i = 0; i < kDatagrams; ++i)
        ASSERT_EQ(recv(receiver.Get(), &byte, 1, 0), 1);
    to.sin_port = htons(40299); // nobody there
    ASSERT_EQ(sendto(sender.Get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);

    const MibUdpStats after = Read(&IpHelper::GetUdpStatistics);
    EXPECT_EQ(after.dwOutDatagrams - before.dwOutDatagrams, kDatagrams + 1);
    EXPECT_EQ(after.dwInDatagrams - before.dwInDatagrams, kDatagrams);
    EXPECT_EQ(after.dwNoPorts - before.dwNoPorts, 1u);
    ExpectSameCount([&] { return Read(&IpHelper::GetUdpStatistics).dwNumAddrs; }, {"ss", "-uan"}, 1);
    EXPECT_EQ(after.dwNumAddrs, 5u);
}

// The UDP block counts both families, as the TCP block does: IPv6 datagrams move it as IPv4 ones do,
// and a datagram to an IPv4-mapped address of a dual socket is IPv4 traffic, counted once.
TEST_F(SystemCountersNetns, Ipv6DatagramsMoveTheUdpCountersToo)
{
    Fd receiver6, sender6, dual, sender;
    Inside([&] {
        receiver6 = UdpBind("::1", 40210, true);
        sender6 = UdpBind("::1", 40211, true);
        dual = UdpBind("::", 40212);
        sender = UdpBind("127.0.0.1", 40213);
    });
    ASSERT_TRUE(receiver6.Valid() && sender6.Valid() && dual.Valid() && sender.Valid());
    const MibUdpStats before = Read(&IpHelper::GetUdpStatistics);

    constexpr uint32_t kDatagrams6 = 4;
    const auto send6 = [&](uint16_t port) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        to.sin6_addr = in6addr_loopback;
        return sendto(sender6.Get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    for (uint32_t i = 0; i < kDatagrams6; ++i)
        ASSERT_EQ(send6(40210), 1);
    ASSERT_EQ(send6(40299), 1); // nobody there
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(40212);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(sender.Get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    char byte;
    for (uint32_t i = 0; i < kDatagrams6; ++i)
        ASSERT_EQ(recv(receiver6.Get(), &byte, 1, 0), 1);
    ASSERT_EQ(recv(dual.Get(), &byte, 1, 0), 1);

    const MibUdpStats after = Read(&IpHelper::GetUdpStatistics);
    EXPECT_EQ(after.dwOutDatagrams - before.dwOutDatagrams, kDatagrams6 + 1 + 1);
    EXPECT_EQ(after.dwInDatagrams - before.dwInDatagrams, kDatagrams6 + 1);
    EXPECT_EQ(after.dwNoPorts - before.dwNoPorts, 1u);
    EXPECT_EQ(after.dwInErrors, before.dwInErrors);
    EXPECT_EQ(after.dwNumAddrs, 4u);
}

TEST_F(SystemCountersNetns, PingsMoveTheEchoCounters)
{
    const MibIcmp before = Read(&IpHelper::GetIcmpStatistics);
    constexpr uint32_t kPings = 3;
    int status = -1;
    m_ns->Exec({"ping", "-c", std::to_string(kPings), "-i", "0.2", "-W", "2", "127.0.0.1"}, &status);
    ASSERT_EQ(status, 0);
    const MibIcmp after = Read(&IpHelper::GetIcmpStatistics);
    // Each ping is a request and a reply, both sent and both received here.
    EXPECT_EQ(after.out.dwEchos - before.out.dwEchos, kPings);
    EXPECT_EQ(after.in.dwEchos - before.in.dwEchos, kPings);
    EXPECT_EQ(after.out.dwEchoReps - before.out.dwEchoReps, kPings);
    EXPECT_EQ(after.in.dwEchoReps - before.in.dwEchoReps, kPings);
    EXPECT_EQ(after.in.dwMsgs - before.in.dwMsgs, 2 * kPings);
    EXPECT_EQ(after.out.dwMsgs - before.out.dwMsgs, 2 * kPings);
    EXPECT_EQ(after.in.dwErrors, before.in.dwErrors);
}

TEST_F(SystemCountersNetns, TableCountsAreWhatIpListsAndForwardingIsTheNamespaces)
{
    ASSERT_TRUE(Ip({"link", "add", "cvA", "type", "veth", "peer", "name", "cvB"}));
    ASSERT_TRUE(Ip({"link", "add", "cvC", "type", "veth", "peer", "name", "cvD"})); // left down
    ASSERT_TRUE(Ip({"link", "set", "cvA", "up"}));
    ASSERT_TRUE(Ip({"link", "set", "cvB", "up"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.77.0.1/24", "dev", "cvA"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.77.0.9/24", "dev", "cvA"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.78.0.1/24", "dev", "cvB"}));
    ASSERT_TRUE(Ip({"addr", "add", "fd00:77::1/64", "dev", "cvA"})); // not an IPv4 address
    ASSERT_TRUE(Ip({"route", "add", "10.88.0.0/16", "via", "10.77.0.2"}));
    ASSERT_TRUE(Ip({"route", "add", "default", "via", "10.77.0.2", "metric", "100"}));
    ASSERT_TRUE(Ip({"route", "add", "blackhole", "10.89.0.0/16"}));
    ASSERT_TRUE(
        Ip({"route", "add", "10.90.0.0/16", "nexthop", "via", "10.77.0.2", "nexthop", "via", "10.78.0.2"}));
    ASSERT_TRUE(Ip({"route", "add", "10.99.0.0/16", "dev", "cvA", "table", "100"})); // another table

    const auto ip = [&] { return Read(&IpHelper::GetIpStatistics); };
    ExpectSameCount([&] { return ip().dwNumIf; }, {"ip", "-o", "link", "show"}, 0);
    ExpectSameCount([&] { return ip().dwNumAddr; }, {"ip", "-o", "-4", "addr", "show"}, 0);
    const MibIpStats stats = ip();
    EXPECT_EQ(stats.dwNumRoutes, RouteRows());
    EXPECT_EQ(stats.dwNumIf, 5u);     // lo and two pairs
    EXPECT_EQ(stats.dwNumAddr, 4u);   // 127.0.0.1 and three
    EXPECT_EQ(stats.dwNumRoutes, 7u); // two on-link, two via the gateway, the blackhole, two hops

    // The counts are the row counts of the tables themselves.
    MibIfTable links;
    MibIpAddrTable addrs;
    MibIpForwardTable routes;
    Inside([&] {
        ASSERT_EQ(m_helper.GetIfTable(links, false), 0);
        ASSERT_EQ(m_helper.GetIpAddrTable(addrs, false), 0);
        ASSERT_EQ(m_helper.GetIpForwardTable(routes, false), 0);
    });
    EXPECT_EQ(stats.dwNumIf, links.size());
    EXPECT_EQ(stats.dwNumAddr, addrs.size());
    EXPECT_EQ(stats.dwNumRoutes, routes.size());
    EXPECT_EQ(stats.dwRoutingDiscards, 0u);
    EXPECT_EQ(stats.dwDefaultTTL, 64u);

    // Forwarding is the namespace's own, in the counters as in the parameters.
    EXPECT_EQ(stats.dwForwarding, 2u);
    FixedInfo info;
    int rc = -1;
    Inside([&] { rc = m_helper.GetNetworkParams(info); });
    ASSERT_EQ(rc, 0);
    EXPECT_FALSE(info.enableRouting);
    int status = -1;
    m_ns->Exec({"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ip().dwForwarding, 1u);
    Inside([&] { rc = m_helper.GetNetworkParams(info); });
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(info.enableRouting);
}

} // namespace
} // namespace corvale::test
