// SPDX-License-Identifier: GPL-3.0-or-later
// The echo exchange against the real kernel: a client, a router and a host in namespaces of their
// own, over IPv4 and IPv6, over the raw socket (as root) and the datagram socket (as an
// unprivileged user in a child), with iputils ping in the same namespace as the oracle of the round
// trips.
#include "core/tools/IcmpEchoSocket.h"
#include "netns/NetnsFixture.h"
#include "netns/TestSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <net/if.h>
#include <pthread.h>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

// client c0 10.91.1.1  -- r0 10.91.1.2  router r1 10.91.2.1  -- h0 10.91.2.2  host
//          fd91:1::1     -- fd91:1::2          fd91:2::1     -- fd91:2::2
//          fe80::91:1    -- fe80::91:2
// The router answers unreachable for the unreachable route and drops the blackhole's without a word.
struct FamilyPlan
{
    IpFamily family;
    const char* loopback;
    const char* routerNear;
    const char* linkLocalRouter; // with the client's interface as its zone; none for IPv4
    const char* host;
    const char* unreachable;
    const char* blackhole;
    const char* unreachableAnswer;
};
// An unreachable IPv6 route answers "no route" (ICMPv6 1/0), which is net unreachable in ICMPv4's
// numbering; the IPv4 route answers host unreachable.
constexpr FamilyPlan kPlan4 = {IpFamily::V4, "127.0.0.1", "10.91.1.2", nullptr,
                               "10.91.2.2",  "10.91.9.1", "10.91.8.1", "reply type 3 code 1 from 10.91.1.2"};
constexpr FamilyPlan kPlan6 = {IpFamily::V6, "::1",       "fd91:1::2", "fe80::91:2%c0",
                               "fd91:2::2",  "fd91:9::1", "fd91:8::1", "reply type 3 code 0 from fd91:1::2"};

const FamilyPlan& PlanOf(IpFamily family)
{
    return family == IpFamily::V6 ? kPlan6 : kPlan4;
}

constexpr uint32_t kNobody = 65534;
constexpr uint32_t kTimeoutMs = 2000;
constexpr int kDefaultTtl = 64;
constexpr uint32_t kDataSize = 56;
constexpr uint32_t kOurIdentifier = 0x5a17;

std::string AddressText(const IpAddress& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.IsV6() ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
    return text;
}

// An address text with an optional "%interface" zone, the interface looked up in the namespace the
// caller is in.
IcmpTarget Target(const std::string& text)
{
    const size_t zone = text.find('%');
    const std::string address = text.substr(0, zone);
    IcmpTarget target;
    if (Ip6Bytes b; inet_pton(AF_INET6, address.c_str(), b.data()) == 1)
        target.address = IpAddress::V6(b);
    else
        target.address = IpAddress::V4(Ipv4(address));
    if (zone != std::string::npos)
        target.scopeId = if_nametoindex(text.c_str() + zone + 1);
    return target;
}

// The address of a target text as an answer names it: without its zone.
std::string Unzoned(const std::string& text)
{
    return text.substr(0, text.find('%'));
}

// An outcome as one comparable line.
std::string Text(const EchoOutcome& o)
{
    switch (o.kind) {
    case EchoOutcome::Kind::Reply:
        return "reply type " + std::to_string(o.reply.type) + " code " + std::to_string(o.reply.code) +
               " from " + AddressText(o.reply.source);
    case EchoOutcome::Kind::Mismatch:
        return "mismatch";
    case EchoOutcome::Kind::Timeout:
        return "timeout";
    case EchoOutcome::Kind::Failure:
        return "failure " + o.message;
    }
    return "?";
}

std::string KindText(IcmpSocketKind kind)
{
    return kind == IcmpSocketKind::Raw ? "raw" : kind == IcmpSocketKind::Datagram ? "datagram" : "none";
}

bool DropToNobody()
{
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

class IcmpTopology
{
public:
    IcmpTopology()
    {
        const auto ip = [](const NetnsFixture& ns, const std::vector<std::string>& args) {
            std::vector<std::string> argv = {"ip"};
            argv.insert(argv.end(), args.begin(), args.end());
            int status = -1;
            ns.Exec(argv, &status);
            return status == 0;
        };
        ok =
            client.Ok() && router.Ok() && host.Ok() &&
            ip(client, {"link", "add", "c0", "type", "veth", "peer", "name", "r0", "netns", router.Name()}) &&
            ip(router, {"link", "add", "r1", "type", "veth", "peer", "name", "h0", "netns", host.Name()}) &&
            // Neighbour discovery waits for the link-local addresses that the links make when they come
            // up; without duplicate address detection they, as the ones added below, serve at once.
            Sysctl(client, "net.ipv6.conf.c0.accept_dad=0") &&
            Sysctl(router, "net.ipv6.conf.r0.accept_dad=0") &&
            Sysctl(router, "net.ipv6.conf.r1.accept_dad=0") &&
            Sysctl(host, "net.ipv6.conf.h0.accept_dad=0") &&
            ip(client, {"addr", "add", "10.91.1.1/24", "dev", "c0"}) &&
            ip(client, {"link", "set", "c0", "up"}) &&
            ip(router, {"addr", "add", "10.91.1.2/24", "dev", "r0"}) &&
            ip(router, {"link", "set", "r0", "up"}) &&
            ip(router, {"addr", "add", "10.91.2.1/24", "dev", "r1"}) &&
            ip(router, {"link", "set", "r1", "up"}) &&
            ip(host, {"addr", "add", "10.91.2.2/24", "dev", "h0"}) && ip(host, {"link", "set", "h0", "up"}) &&
            ip(client, {"route", "add", "default", "via", "10.91.1.2"}) &&
            ip(host, {"route", "add", "default", "via", "10.91.2.1"}) &&
            ip(router, {"route", "add", "unreachable", "10.91.9.0/24"}) &&
            ip(router, {"route", "add", "blackhole", "10.91.8.0/24"}) &&
            Sysctl(router, "net.ipv4.ip_forward=1") && SetPingGroupRange("0 2147483647") &&
            ip(client, {"addr", "add", "fd91:1::1/64", "dev", "c0", "nodad"}) &&
            ip(client, {"addr", "add", "fe80::91:1/64", "dev", "c0", "nodad"}) &&
            ip(router, {"addr", "add", "fd91:1::2/64", "dev", "r0", "nodad"}) &&
            ip(router, {"addr", "add", "fe80::91:2/64", "dev", "r0", "nodad"}) &&
            ip(router, {"addr", "add", "fd91:2::1/64", "dev", "r1", "nodad"}) &&
            ip(host, {"addr", "add", "fd91:2::2/64", "dev", "h0", "nodad"}) &&
            ip(client, {"-6", "route", "add", "default", "via", "fd91:1::2"}) &&
            ip(host, {"-6", "route", "add", "default", "via", "fd91:2::1"}) &&
            ip(router, {"-6", "route", "add", "unreachable", "fd91:9::/64"}) &&
            ip(router, {"-6", "route", "add", "blackhole", "fd91:8::/64"}) &&
            Sysctl(router, "net.ipv6.conf.all.forwarding=1") &&
            // Error reports are rate-limited per destination; the tests ask for several at once.
            Sysctl(router, "net.ipv6.icmp.ratelimit=0");
    }

    bool Sysctl(const NetnsFixture& ns, const std::string& setting) const
    {
        int status = -1;
        ns.Exec({"sysctl", "-q", "-w", setting}, &status);
        return status == 0;
    }
    bool SetPingGroupRange(const std::string& range) const
    {
        return Sysctl(client, "net.ipv4.ping_group_range=" + range);
    }

    NetnsFixture client, router, host;
    bool ok = false;
};

// Runs fn in the client namespace over the given socket kind: on a thread of this process (raw,
// root), or in a child that has become nobody (datagram); gives fn's text.
std::string RunWith(IcmpSocketKind kind, const NetnsFixture& ns, const std::function<std::string()>& fn)
{
    if (kind == IcmpSocketKind::Raw) {
        std::string result;
        if (!ns.RunInside([&] { result = fn(); }))
            return "could not enter the namespace";
        return result;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const int status = ns.RunInChild([&] {
        close(fds[0]);
        const std::string result = DropToNobody() ? fn() : "could not become nobody";
        const bool written =
            write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        close(fds[1]);
        return written ? 0 : 1;
    });
    close(fds[1]);
    std::string result;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    return status == 0 ? result : "child failed: " + result;
}

// Opens a socket of the expected kind and family or says what came instead.
std::string OpenAs(IcmpEchoSocket& socket, IcmpSocketKind kind, IpFamily family, int ttl = kDefaultTtl)
{
    if (!socket.Open(family, kTimeoutMs, ttl, false))
        return "open failed: " + IcmpOpenFailureText(socket.OpenFailure());
    if (socket.Kind() != kind)
        return "opened " + KindText(socket.Kind());
    if (socket.Family() != family)
        return "opened the other family";
    if (socket.SelectEvents() != 0)
        return "select failed";
    socket.SetIdentifier(kOurIdentifier);
    return {};
}

// Round trips of ping -c count to address in the namespace, in milliseconds.
std::vector<double> PingTimes(const NetnsFixture& ns, IpFamily family, const std::string& address, int count)
{
    const std::string out = ns.Exec({"ping", family == IpFamily::V6 ? "-6" : "-4", "-n", "-q", "-c",
                                     std::to_string(count), "-i", "0.2", "-W", "2", "-U", address});
    // -q prints only the summary: "rtt min/avg/max/mdev = 0.031/0.045/0.061/0.011 ms"
    std::smatch m;
    static const std::regex summary(R"(= ([0-9.]+)/([0-9.]+)/([0-9.]+)/)");
    if (!std::regex_search(out, m, summary))
        return {};
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
}

class IcmpEchoNetnsTest : public testing::TestWithParam<std::tuple<IcmpSocketKind, IpFamily>>
{
protected:
    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        m_net = std::make_unique<IcmpTopology>();
        ASSERT_TRUE(m_net->ok);
    }

    static IcmpSocketKind Kind() { return std::get<0>(GetParam()); }
    static IpFamily Family() { return std::get<1>(GetParam()); }
    static const FamilyPlan& Plan() { return PlanOf(Family()); }
    // Runs fn over this test's socket kind in the client namespace.
    std::string Run(const std::function<std::string()>& fn) const
    {
        return RunWith(Kind(), m_net->client, fn);
    }
    // Opens this test's socket kind and family.
    static std::string Open(IcmpEchoSocket& socket, int ttl = kDefaultTtl)
    {
        return OpenAs(socket, Kind(), Family(), ttl);
    }

    std::unique_ptr<IcmpTopology> m_net;
};

// Echo replies from loopback (where a raw socket also reads its own requests), the veth peer, the
// peer's link-local address over the client's interface, and a host behind the router; the round
// trips agree with ping's in the same namespace.
TEST_P(IcmpEchoNetnsTest, RepliesFromLoopbackPeerAndHostAgreeWithPing)
{
    constexpr int kRounds = 5;
    std::vector<std::string> targets = {Plan().loopback, Plan().routerNear, Plan().host};
    if (Plan().linkLocalRouter)
        targets.push_back(Plan().linkLocalRouter);
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::string result = Run([&] {
            IcmpEchoSocket socket;
            if (std::string why = Open(socket); !why.empty())
                return why;
            std::string lines;
            for (int i = 0; i < kRounds; ++i) {
                const EchoOutcome o = socket.EchoExchange(Target(target), kDataSize);
                lines += Text(o) + " rtt " + std::to_string(o.reply.roundTripMs) + "\n";
            }
            socket.Close();
            return lines;
        });
        std::string expected;
        std::vector<uint32_t> rtts;
        for (size_t pos = 0, at = 0; (at = result.find(" rtt ", pos)) != std::string::npos;) {
            rtts.push_back(static_cast<uint32_t>(std::stoul(result.substr(at + 5))));
            pos = result.find('\n', at) + 1;
            expected +=
                "reply type 0 code 0 from " + Unzoned(target) + " rtt " + std::to_string(rtts.back()) + "\n";
        }
        ASSERT_EQ(result, expected.empty() ? "five replies" : expected);
        ASSERT_EQ(rtts.size(), static_cast<size_t>(kRounds));
        const std::vector<double> ping = PingTimes(m_net->client, Family(), target, kRounds);
        ASSERT_EQ(ping.size(), 3u) << "ping gave no summary";
        const double ourMin = *std::min_element(rtts.begin(), rtts.end());
        const double ourMax = *std::max_element(rtts.begin(), rtts.end());
        // Whole milliseconds against ping's fractions: each end within 1 ms of ping's.
        EXPECT_LE(std::abs(ourMin - ping[0]), 1.0);
        EXPECT_LE(std::abs(ourMax - ping[2]), 1.0);
    }
}

TEST_P(IcmpEchoNetnsTest, TtlOneGivesTimeExceededFromTheRouter)
{
    const std::string result = Run([&] {
        IcmpEchoSocket socket;
        if (std::string why = Open(socket, 1); !why.empty())
            return why;
        std::string lines = Text(socket.EchoExchange(Target(Plan().host), kDataSize)) + "\n";
        // The hop after it: the same socket with a larger time-to-live reaches the host.
        lines +=
            socket.SetTtl(2) ? Text(socket.EchoExchange(Target(Plan().host), kDataSize)) : "SetTtl failed";
        return lines;
    });
    EXPECT_EQ(result, "reply type 11 code 0 from " + std::string(Plan().routerNear) +
                          "\nreply type 0 code 0 from " + Plan().host);
}

TEST_P(IcmpEchoNetnsTest, UnreachableRouteGivesTheUnreachableType)
{
    // The router answers unreachable at most about once a second after a short burst.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string result = Run([&] {
        IcmpEchoSocket socket;
        if (std::string why = Open(socket); !why.empty())
            return why;
        return Text(socket.EchoExchange(Target(Plan().unreachable), kDataSize));
    });
    EXPECT_EQ(result, Plan().unreachableAnswer);
}

// A target of the other family fails the exchange without sending, and the socket still serves.
TEST_P(IcmpEchoNetnsTest, TargetOfTheOtherFamilyFailsTheExchange)
{
    const std::string other = Family() == IpFamily::V6 ? kPlan4.routerNear : kPlan6.routerNear;
    const std::string result = Run([&] {
        IcmpEchoSocket socket;
        if (std::string why = Open(socket); !why.empty())
            return why;
        const EchoOutcome o = socket.EchoExchange(Target(other), kDataSize);
        return Text(o) + "; " + Text(socket.EchoExchange(Target(Plan().routerNear), kDataSize));
    });
    EXPECT_EQ(result, "failure SendEcho failed. Error: " + std::to_string(EAFNOSUPPORT) +
                          "; reply type 0 code 0 from " + Plan().routerNear);
}

// Stop in the middle of a wait ends it as a time-out, well before the time-out itself.
TEST_P(IcmpEchoNetnsTest, StopEndsAPendingWait)
{
    constexpr auto kStopAfter = std::chrono::milliseconds(300);
    constexpr long kBoundMs = 100;
    const std::string result = Run([&] {
        IcmpEchoSocket socket;
        if (std::string why = Open(socket); !why.empty())
            return why;
        std::chrono::steady_clock::time_point stoppedAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(kStopAfter);
            stoppedAt = std::chrono::steady_clock::now();
            socket.SetNetworkEvent();
        });
        const EchoOutcome o = socket.EchoExchange(Target(Plan().blackhole), kDataSize);
        const auto endedAt = std::chrono::steady_clock::now();
        stopper.join();
        const long late = std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count();
        // The next run forgets the stop: its wait lasts again.
        socket.Close();
        if (std::string why = Open(socket); !why.empty())
            return why;
        const auto again = std::chrono::steady_clock::now();
        socket.EchoExchange(Target(Plan().blackhole), kDataSize);
        const long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - again)
                .count();
        return Text(o) + (late <= kBoundMs ? " at once" : " late by " + std::to_string(late) + " ms") +
               (waited >= static_cast<long>(kTimeoutMs) - 10 ? ", next wait whole" : ", next wait cut short");
    });
    EXPECT_EQ(result, "timeout at once, next wait whole");
}

long MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

// The socket a signal handler stops, and what the handler found.
IcmpEchoSocket* g_signalled = nullptr;
std::atomic<bool> g_errnoKept{false};
void StopFromHandler(int)
{
    errno = EDOM;
    g_signalled->SetNetworkEvent();
    g_errnoKept = errno == EDOM;
}

// Pause lasts its time without a stop, ends at a stop from another thread or from a signal handler
// that interrupts it, and returns at once while the stop stays set; the next SelectEvents forgets it.
TEST_P(IcmpEchoNetnsTest, PauseEndsAtTheStopAndLastsWithoutIt)
{
    constexpr uint32_t kPauseMs = 50;
    constexpr uint32_t kLongPauseMs = 5000;
    constexpr auto kStopAfter = std::chrono::milliseconds(200);
    constexpr long kBoundMs = 100;
    const std::string result = Run([&] {
        IcmpEchoSocket socket;
        if (std::string why = Open(socket); !why.empty())
            return why;
        std::string lines;
        const auto Timed = [&](const char* name, uint32_t ms, long atLeast, long atMost) {
            const auto start = std::chrono::steady_clock::now();
            const bool stopped = socket.Pause(ms);
            const long took = MsSince(start);
            lines += std::string(name) + (stopped ? " stopped" : " ran out") +
                     (took >= atLeast && took <= atMost ? "" : " after " + std::to_string(took) + " ms") +
                     "\n";
        };
        const long stopAt = static_cast<long>(kStopAfter.count());
        Timed("plain", kPauseMs, kPauseMs, kPauseMs + kBoundMs);
        std::thread stopper([&] {
            std::this_thread::sleep_for(kStopAfter);
            socket.SetNetworkEvent();
        });
        Timed("thread", kLongPauseMs, stopAt, stopAt + kBoundMs);
        stopper.join();
        Timed("after stop", kLongPauseMs, 0, kBoundMs);
        socket.SelectEvents();
        Timed("rearmed", kPauseMs, kPauseMs, kPauseMs + kBoundMs);
        // A signal that interrupts the wait, its handler setting the stop.
        g_signalled = &socket;
        struct sigaction action = {};
        action.sa_handler = StopFromHandler;
        sigaction(SIGUSR1, &action, nullptr);
        const pthread_t pauser = pthread_self();
        std::thread signaller([&] {
            std::this_thread::sleep_for(kStopAfter);
            pthread_kill(pauser, SIGUSR1);
        });
        Timed("signal", kLongPauseMs, stopAt, stopAt + kBoundMs);
        signaller.join();
        signal(SIGUSR1, SIG_DFL);
        lines += g_errnoKept ? "errno kept" : "errno changed";
        return lines;
    });
    EXPECT_EQ(
        result,
        "plain ran out\nthread stopped\nafter stop stopped\nrearmed ran out\nsignal stopped\nerrno kept");
}

// The tick count may wrap between request and answer.
uint32_t g_tick = 0;
uint32_t WrappingTicks()
{
    return g_tick++;
}

TEST_P(IcmpEchoNetnsTest, RoundTripWrapsWithTheTickCount)
{
    const std::string result = Run([&] {
        // Build stamp, send tick, receipt: 2^32 - 2, 2^32 - 1, 0.
        g_tick = 0xFFFFFFFE;
        IcmpEchoSocket socket(WrappingTicks);
        if (std::string why = Open(socket); !why.empty())
            return why;
        const EchoOutcome o = socket.EchoExchange(Target(Plan().host), kDataSize);
        return Text(o) + " rtt " + std::to_string(o.reply.roundTripMs);
    });
    EXPECT_EQ(result, "reply type 0 code 0 from " + std::string(Plan().host) + " rtt 1");
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpEchoNetnsTest,
                         testing::Combine(testing::Values(IcmpSocketKind::Raw, IcmpSocketKind::Datagram),
                                          testing::Values(IpFamily::V4, IpFamily::V6)),
                         [](const testing::TestParamInfo<std::tuple<IcmpSocketKind, IpFamily>>& info) {
                             return KindText(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == IpFamily::V6 ? "_ipv6" : "_ipv4");
                         });

// Without CAP_NET_RAW and outside the ping group range neither socket opens, of either family (the
// one range governs both), and the text says why and what to change.
TEST(IcmpEchoOpenTest, NeitherSocketSaysWhyAndWhatToChange)
{
    if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
        GTEST_SKIP() << why;
    IcmpTopology net;
    ASSERT_TRUE(net.ok);
    ASSERT_TRUE(net.SetPingGroupRange("1 0"));
    for (const IpFamily family : {IpFamily::V4, IpFamily::V6}) {
        SCOPED_TRACE(family == IpFamily::V6 ? "IPv6" : "IPv4");
        const std::string result = RunWith(IcmpSocketKind::Datagram, net.client, [family] {
            IcmpEchoSocket socket;
            return socket.Open(family, kTimeoutMs, kDefaultTtl, false)
                       ? "opened " + KindText(socket.Kind())
                       : IcmpOpenFailureText(socket.OpenFailure());
        });
        EXPECT_EQ(
            result,
            "Neither ICMP socket can be opened. A raw ICMP socket needs the CAP_NET_RAW capability, which "
            "this process does not have, and ICMP datagram sockets are open only to the groups in "
            "net.ipv4.ping_group_range, now \"1 0\", which holds none of this process's groups (65534). "
            "An administrator can widen that range to take in one of them (for example sysctl "
            "net.ipv4.ping_group_range=\"65534 65534\"), or start the program with the CAP_NET_RAW "
            "capability.");
    }
}

} // namespace
} // namespace corvale::test
