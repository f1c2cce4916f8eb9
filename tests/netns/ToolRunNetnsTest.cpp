// SPDX-License-Identifier: GPL-3.0-or-later
// The ping and tracer loops against the real kernel: a client, three routers in a chain and a host,
// each in a namespace of its own, over IPv4 and IPv6.
#include "core/conn/AddressText.h"
#include "core/tools/ToolSession.h"
#include "netns/NetnsFixture.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvale::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// c0 - [r1] - [r2] - [r3] - h0, link n (1 to 4) being 10.92.n.0/24 and fd92:n::/64, the left end .1,
// the right end .2; r2 holds an unreachable route for the 9 net and r1 a blackhole for the 8 net.
struct Family
{
    // Ends the name of the instantiated tests, so it may hold only characters that gtest accepts
    // there.
    const char* name;
    std::string (*link)(int n, int end);
    // Passes r1, which has a route for it, and is refused by r2 with an ICMP error.
    const char* unreachable;
    // Dropped by r1 without any report, so a request to it can only time out.
    const char* blackhole;
    // Used from the lone namespace, where the kernel finds no route and refuses the send itself.
    const char* noRoute;
    const char* unreachableText; // what r2 says of the 9 net
};

std::string V4Link(int n, int end)
{
    return "10.92." + std::to_string(n) + "." + std::to_string(end);
}
std::string V6Link(int n, int end)
{
    return "fd92:" + std::to_string(n) + "::" + std::to_string(end);
}

// The families differ in the refusal text because the kernel reports an unreachable route as "host
// unreachable" in ICMPv4 and as "no route to destination" in ICMPv6.
const Family kV4{"IPv4", V4Link, "10.92.9.1", "10.92.8.1", "10.99.0.1", "Dest. host unreachable"};
const Family kV6{"IPv6", V6Link, "fd92:9::1", "fd92:8::1", "fd99::1", "Dest. net unreachable"};

class Chain
{
public:
    // Builds the network in order: links and addresses, routes between the routers, forwarding,
    // then the outer routes and a warm-up ping. The first failing command clears ok and the later
    // setup commands are skipped; a constructor cannot return a result, so SetUp checks ok.
    Chain()
    {
        // Link n joins left[n - 1] to right[n - 1]: link 1 is client to r1, link 2 is r1 to r2,
        // link 4 is r3 to host.
        NetnsFixture* left[] = {&client, &r1, &r2, &r3};
        NetnsFixture* right[] = {&r1, &r2, &r3, &host};
        ok = client.Ok() && r1.Ok() && r2.Ok() && r3.Ok() && host.Ok() && lone.Ok();
        for (int n = 1; ok && n <= 4; ++n) {
            const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
            NetnsFixture& l = *left[n - 1];
            NetnsFixture& r = *right[n - 1];
            // The pair is created in the left namespace with its peer placed straight into the
            // right one. nodad skips duplicate address detection, during which a new IPv6 address
            // could not be used yet.
            ok = Ip(l, {"link", "add", a, "type", "veth", "peer", "name", b, "netns", r.Name()}) &&
                 Ip(l, {"addr", "add", V4Link(n, 1) + "/24", "dev", a}) &&
                 Ip(l, {"-6", "addr", "add", V6Link(n, 1) + "/64", "dev", a, "nodad"}) &&
                 Ip(l, {"link", "set", a, "up"}) && Ip(r, {"addr", "add", V4Link(n, 2) + "/24", "dev", b}) &&
                 Ip(r, {"-6", "addr", "add", V6Link(n, 2) + "/64", "dev", b, "nodad"}) &&
                 Ip(r, {"link", "set", b, "up"});
        }
        // Router n reaches the links beyond its right neighbour through it, and those before its left
        // neighbour through that one.
        for (int n = 1; ok && n <= 3; ++n) {
            // right[n - 1] is router n for n from 1 to 3.
            NetnsFixture& hop = *right[n - 1];
            for (int m = 1; ok && m <= 4; ++m) {
                // Router n sits on links n and n + 1 itself, and the kernel added those routes
                // with the addresses.
                if (m == n || m == n + 1)
                    continue;
                // For r2 (n = 2), link 4 lies to the right and goes via link 3, end 2, which is r3
                // at 10.92.3.2. Link 1 lies to the left and goes via link 2, end 1, which is r1 at
                // 10.92.2.1.
                const int via = m > n ? n + 1 : n;
                const int end = m > n ? 2 : 1;
                ok = Ip(hop, {"route", "add", V4Link(m, 0) + "/24", "via", V4Link(via, end)}) &&
                     Ip(hop, {"-6", "route", "add", V6Link(m, 0) + "/64", "via", V6Link(via, end)});
            }
            ok = ok && Sysctl(hop, "net.ipv4.ip_forward=1") &&
                 Sysctl(hop, "net.ipv6.conf.all.forwarding=1") &&
                 // Error reports are rate-limited per host: the tests ask for many.
                 Sysctl(hop, "net.ipv4.icmp_ratelimit=0") && Sysctl(hop, "net.ipv6.icmp.ratelimit=0");
        }
        // The two ends have one neighbour each, so a default route is enough for them. The routers
        // have no default route, which is why r1 needs its own entry to pass the 9 net on to r2.
        ok = ok && Ip(client, {"route", "add", "default", "via", V4Link(1, 2)}) &&
             Ip(client, {"-6", "route", "add", "default", "via", V6Link(1, 2)}) &&
             Ip(host, {"route", "add", "default", "via", V4Link(4, 1)}) &&
             Ip(host, {"-6", "route", "add", "default", "via", V6Link(4, 1)}) &&
             Ip(r1, {"route", "add", "10.92.9.0/24", "via", V4Link(2, 2)}) &&
             Ip(r1, {"-6", "route", "add", "fd92:9::/64", "via", V6Link(2, 2)}) &&
             Ip(r2, {"route", "add", "unreachable", "10.92.9.0/24"}) &&
             Ip(r2, {"-6", "route", "add", "unreachable", "fd92:9::/64"}) &&
             Ip(r1, {"route", "add", "blackhole", "10.92.8.0/24"}) &&
             Ip(r1, {"-6", "route", "add", "blackhole", "fd92:8::/64"});
        // The first packets over fresh links wait for neighbour discovery along the whole path (a
        // second or more for IPv6): the tests time the runs of a path that is ready.
        for (const std::string& host : {V4Link(4, 2), V6Link(4, 2)}) {
            // Starts as a failure, so a command that never delivers a status does not count as a
            // success.
            int status = -1;
            client.Exec({"ping", "-c", "1", "-W", "5", host}, &status);
            ok = ok && status == 0;
        }
    }

    static bool Ip(const NetnsFixture& ns, std::vector<std::string> args)
    {
        args.insert(args.begin(), "ip");
        int status = -1;
        ns.Exec(args, &status);
        return status == 0;
    }
    static bool Sysctl(const NetnsFixture& ns, const std::string& setting)
    {
        int status = -1;
        ns.Exec({"sysctl", "-q", "-w", setting}, &status);
        return status == 0;
    }

    // The five namespaces of the chain, from left to right.
    NetnsFixture client, r1, r2, r3, host;
    NetnsFixture lone; // loopback only: no route anywhere
    bool ok = false;
};

// The rows as the views would hold them, and the end of the run.
class RecordingSink : public ToolRowSink
{
public:
    void RowAdded(size_t index, const ToolRow& row) override
    {
        std::lock_guard lock(m_mutex);
        // A row is appended only when its index is the next free one, so the position in m_rows is
        // the row's index. m_added counts the calls either way.
        if (index == m_rows.size())
            m_rows.push_back(row);
        ++m_added;
        m_changed.notify_all();
    }
    // Overwrites the row with its finished contents. Nobody is woken, as the two waits look only
    // at m_added and m_ended.
    void RowDone(size_t index, const ToolRow& row) override
    {
        std::lock_guard lock(m_mutex);
        if (index < m_rows.size())
            m_rows[index] = row;
    }
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        // Taken under the lock and before the wake-up, so a test that returns from WaitEnded reads
        // the finished time from EndTime.
        m_endTime = Clock::now();
        m_changed.notify_all();
    }
    bool WaitAdded(size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked before the first sleep too, so rows added before the call count
        // and a spurious wake-up does no harm.
        return m_changed.wait_for(lock, limit, [&] { return m_added >= count; });
    }
    bool WaitEnded(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_ended; });
    }
    // Returns a copy made under the lock, so the caller can go through the rows while a run still
    // adds to them.
    std::vector<ToolRow> Rows()
    {
        std::lock_guard lock(m_mutex);
        return m_rows;
    }
    Clock::time_point EndTime()
    {
        std::lock_guard lock(m_mutex);
        return m_endTime;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ToolRow> m_rows;
    size_t m_added = 0;
    bool m_ended = false;
    Clock::time_point m_endTime;
};

// Derives the name from the address alone, so the expected rows can be written out without a name
// server.
std::string FakeName(const IpAddress& address)
{
    return "name-of-" + AddressText(address);
}

// One line per row: address, host name, message, and whether a time was written.
std::vector<std::string> Lines(const std::vector<ToolRow>& rows)
{
    // Empty cells keep their separating space: a time-out without address and name reads "1
    // Timeout by receiving", with three spaces. The measured time varies from run to run, so only
    // its presence is noted.
    std::vector<std::string> lines;
    for (const ToolRow& row : rows)
        lines.push_back(row[ColRequest] + " " + row[ColAddress] + " " + row[ColHostName] + " " +
                        row[ColMessage] + (row[ColTime].empty() ? "" : " (time)"));
    return lines;
}

IcmpTarget Target(const std::string& text)
{
    IcmpTarget target;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ResolveToolTarget(text, target)) << text;
    return target;
}

class ToolRunNetnsTest : public testing::TestWithParam<const Family*>
{
protected:
    // The tests change nothing in the namespaces: one chain serves them all.
    static void SetUpTestSuite()
    {
        // Where namespaces cannot be used s_net stays null, and SetUp skips each test before it
        // looks at it.
        if (NetnsFixture::SkipReason().empty())
            s_net = std::make_unique<Chain>();
    }
    // Takes the namespaces down at the end of the suite instead of leaving them to static
    // destruction.
    static void TearDownTestSuite() { s_net.reset(); }

    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(s_net && s_net->ok);
        m_net = s_net.get();
    }

    const Family& F() const { return *GetParam(); }

    // Runs one trace from the client and replaces rows with what the sink recorded, so a test can
    // reuse its vector for a second trace.
    TraceEnd Trace(const std::string& target, int maxHops, std::vector<ToolRow>& rows,
                   bool resolveNames = true)
    {
        // A failed assertion in the lambda leaves only the lambda; end then still says Failed and
        // cannot pass for Done or HopLimit.
        TraceEnd end = TraceEnd::Failed;
        RecordingSink sink;
        EXPECT_TRUE(m_net->client.RunInside([&] {
            IcmpEchoSocket socket;
            const IcmpTarget to = Target(target);
            const ToolOpenResult open = OpenToolSocket(socket, to.address.family, 2000, 1, true);
            ASSERT_TRUE(open.Ok()) << open.boxText;
            TracerSettings settings;
            settings.maxHops = maxHops;
            settings.resolveNames = resolveNames;
            // Nothing clears this flag, so the trace has to end by itself: by an answer, the hop
            // limit or a failure.
            std::atomic<bool> active{true};
            end = RunTrace(socket, {to, settings}, active, sink, FakeName);
        }));
        rows = sink.Rows();
        return end;
    }

    static std::unique_ptr<Chain> s_net;
    Chain* m_net = nullptr;
};

std::unique_ptr<Chain> ToolRunNetnsTest::s_net;

TEST_P(ToolRunNetnsTest, TraceListsEachRouterInOrderAndEndsWhenTheHostAnswers)
{
    std::vector<ToolRow> rows;
    EXPECT_EQ(Trace(F().link(4, 2), 30, rows), TraceEnd::Done);
    // A router answers from its address on the link towards the client, which is end 2 of the link
    // with its own number.
    const std::string hop1 = F().link(1, 2), hop2 = F().link(2, 2), hop3 = F().link(3, 2),
                      dest = F().link(4, 2);
    EXPECT_EQ(Lines(rows), (std::vector<std::string>{
                               "1 " + hop1 + " name-of-" + hop1 + " Time to live exceeded (time)",
                               "2 " + hop2 + " name-of-" + hop2 + " Time to live exceeded (time)",
                               "3 " + hop3 + " name-of-" + hop3 + " Time to live exceeded (time)",
                               "4 " + dest + " name-of-" + dest + " Echo reply (time)",
                           }));
    for (const ToolRow& row : rows)
        EXPECT_EQ(row.state, ToolRowState::Answered);
}

TEST_P(ToolRunNetnsTest, TheHopLimitEndsATraceWithoutDone)
{
    std::vector<ToolRow> rows;
    EXPECT_EQ(Trace(F().link(4, 2), 1, rows, false), TraceEnd::HopLimit);
    const std::string hop1 = F().link(1, 2);
    // With names switched off the host name cell is empty, hence the two spaces after the address.
    EXPECT_EQ(Lines(rows), (std::vector<std::string>{"1 " + hop1 + "  Time to live exceeded (time)"}));
    EXPECT_EQ(Trace(F().link(4, 2), 2, rows, false), TraceEnd::HopLimit);
    EXPECT_EQ(rows.size(), 2u);
}

TEST_P(ToolRunNetnsTest, AnUnreachableReportEndsTheTraceLikeAnAnswer)
{
    std::vector<ToolRow> rows;
    // The first request expires at r1 and the second reaches r2, which refuses it, so the trace
    // ends after 2 rows of the 30 allowed.
    EXPECT_EQ(Trace(F().unreachable, 30, rows, false), TraceEnd::Done);
    const std::string hop1 = F().link(1, 2), hop2 = F().link(2, 2);
    EXPECT_EQ(Lines(rows), (std::vector<std::string>{
                               "1 " + hop1 + "  Time to live exceeded (time)",
                               "2 " + hop2 + "  " + F().unreachableText + " (time)",
                           }));
}

TEST_P(ToolRunNetnsTest, PingNamesAnswersFromTheTargetWithTheNameTakenAtStart)
{
    RecordingSink sink;
    PingStats stats;
    ASSERT_TRUE(m_net->client.RunInside([&] {
        IcmpEchoSocket socket;
        // Looks the name up with FakeName, whereas the run below is handed "taken-at-start". The
        // three possible names differ, so the rows show which one was used.
        const ResolvedHost host = ResolveToolHost(F().link(4, 2), true, FakeName);
        ASSERT_TRUE(host.resolved);
        ASSERT_TRUE(OpenToolSocket(socket, host.target.address.family, 2000, 255, true).Ok());
        PingSettings settings;
        settings.packetCount = 3;
        settings.delayMs = 10;
        std::atomic<bool> active{true};
        // Answers from the target take the name of Start, not a later look-up.
        stats = RunPing(socket, {host.target, settings, "taken-at-start"}, active, sink,
                        [](const IpAddress&) { return std::string("later"); });
    }));
    const std::string dest = F().link(4, 2);
    EXPECT_EQ(Lines(sink.Rows()), (std::vector<std::string>{
                                      "1 " + dest + " taken-at-start Echo reply (time)",
                                      "2 " + dest + " taken-at-start Echo reply (time)",
                                      "3 " + dest + " taken-at-start Echo reply (time)",
                                  }));
    EXPECT_EQ(stats.sentCount, 3u);
    EXPECT_EQ(stats.receivedCount, 3u);
    EXPECT_TRUE(stats.HasReply());
}

// Stop during a long wait ends the run at once; that request counts as sent and shows the time-out.
TEST_P(ToolRunNetnsTest, StopDuringAWaitEndsTheRunAtOnce)
{
    RecordingSink sink;
    PingStats stats;
    Clock::time_point stopped;
    ASSERT_TRUE(m_net->client.RunInside([&] {
        ToolSession session(ToolKind::Ping);
        const IcmpTarget to = Target(F().blackhole);
        ASSERT_TRUE(session.Open(to, 5000, 255, true).Ok());
        PingSettings settings;
        // More requests than the test lets through: the sent count of 1 below shows that Stop
        // ended the run and not the count.
        settings.packetCount = 10;
        session.StartPing({to, settings, {}}, sink, FakeName, [&](const PingStats& s) {
            // stats is written before End takes the sink's lock, and the test reads it after
            // WaitEnded has held the same lock, so it sees the final numbers whichever thread runs
            // this callback.
            stats = s;
            sink.End();
        });
        // The row appears before its answer is in, so from here on the run is waiting for a reply
        // that r1 has swallowed.
        ASSERT_TRUE(sink.WaitAdded(1, 2s));
        std::this_thread::sleep_for(200ms); // well inside the wait
        // Read before Stop, so the interval checked below includes the time Stop itself takes.
        stopped = Clock::now();
        session.Stop();
        ASSERT_TRUE(sink.WaitEnded(2s));
    }));
    EXPECT_LT(sink.EndTime() - stopped, 100ms);
    // The interrupted request still gets its row, without address, name or time.
    EXPECT_EQ(Lines(sink.Rows()), (std::vector<std::string>{"1   Timeout by receiving"}));
    EXPECT_EQ(stats.sentCount, 1u);
    EXPECT_EQ(PingSummaryText(stats), "Packets (Out / In / Loss): 1; 0; 100%; ");
}

TEST_P(ToolRunNetnsTest, UntilInterruptedGoesOnPastTheCountUntilStop)
{
    RecordingSink sink;
    PingStats stats;
    ASSERT_TRUE(m_net->client.RunInside([&] {
        ToolSession session(ToolKind::Ping);
        const IcmpTarget to = Target(F().link(1, 2));
        ASSERT_TRUE(session.Open(to, 2000, 255, true).Ok());
        PingSettings settings;
        // One request would end a counted run, so four rows can only come from untilInterrupted.
        settings.packetCount = 1;
        settings.delayMs = 5;
        settings.untilInterrupted = true;
        session.StartPing({to, settings, {}}, sink, FakeName, [&](const PingStats& s) {
            stats = s;
            sink.End();
        });
        // Not fatal, so that Stop is still called when the rows fail to appear.
        EXPECT_TRUE(sink.WaitAdded(4, 5s));
        session.Stop();
        ASSERT_TRUE(sink.WaitEnded(2s));
    }));
    // Every request answered but the one whose wait the stop may have ended.
    EXPECT_GE(stats.sentCount, 4u);
    // At most one request may lack its answer: with 7 sent, 6 or 7 received pass.
    EXPECT_GE(stats.receivedCount + 1, stats.sentCount);
}

// A send that the kernel refuses ends the run in the first row, which is not counted.
TEST_P(ToolRunNetnsTest, AFailureOnTheFirstRequestEndsTheRunWithNothingSent)
{
    RecordingSink sink;
    PingStats stats;
    ASSERT_TRUE(m_net->lone.RunInside([&] {
        IcmpEchoSocket socket;
        const IcmpTarget to = Target(F().noRoute);
        // Opening needs no route, so it succeeds even here; the failure comes with the first send.
        ASSERT_TRUE(OpenToolSocket(socket, to.address.family, 1000, 255, true).Ok());
        std::atomic<bool> active{true};
        stats = RunPing(socket, {to, PingSettings{}, {}}, active, sink, FakeName);
    }));
    // 101 is ENETUNREACH on Linux. The refused request has a row, yet sentCount stays 0.
    EXPECT_EQ(Lines(sink.Rows()), (std::vector<std::string>{"1   SendEcho failed. Error: 101"}));
    EXPECT_EQ(sink.Rows().at(0).state, ToolRowState::Failed);
    EXPECT_EQ(stats.sentCount, 0u);
    // With nothing sent the loss is shown as 0%.
    EXPECT_EQ(PingSummaryText(stats), "Packets (Out / In / Loss): 0; 0; 0%; ");
}

// The parameters are pointers to the two constants, and the generator turns them into readable
// test names ending in IPv4 and IPv6.
INSTANTIATE_TEST_SUITE_P(Families, ToolRunNetnsTest, testing::Values(&kV4, &kV6),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
} // namespace corvale::test
