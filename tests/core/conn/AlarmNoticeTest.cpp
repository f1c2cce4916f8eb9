// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AlarmNotice.h"

#include "core/conn/AddressText.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks the texts of an alarm notice and the pace at which notices go out. AlarmNoticeFor gets a
// connection and a rule, the connection either as a key or as ready texts, and its body is
// compared with literal strings. AlarmNoticeLimiter is driven through Offer and Flush with made-up
// millisecond times, so nothing waits on a real clock. The steps of a limiter case share one
// limiter and must run in order, since what comes out depends on what was sent or held before.
constexpr ConnKey kTcp = {0x0100000a, 0x5000, 0x0200000a, 0xbb01, 5, 0};
// Addresses and ports are in network order as a little-endian machine loads them: 0x3500 is port
// 53 (0x0035) and 0x0100000a is 10.0.0.1. State 2 reads LISTEN, the last 1 marks UDP, and the zero
// remote end is shown as N/A.
constexpr ConnKey kUdp = {0x0100000a, 0x3500, 0, 0, 2, 1};

ConnRule RemotePortRule(uint16_t hostPort)
{
    ConnRule rule;
    rule.protocol = RuleTcp;
    rule.useRemotePort = true;
    rule.remotePort = NetPort(hostPort);
    return rule;
}

// A case's description as its name: letters and digits, each word capitalised.
std::string CaseName(const char* what)
{
    // gtest wants case names of letters, digits and underscores, unique within the suite: "tcp
    // remote port" becomes TcpRemotePort.
    std::string name;
    bool upper = true;
    for (const char* c = what; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

struct TextCase
{
    const char* what;
    ConnKey key;
    ConnRule rule;
    std::string body;
};

// gtest finds this by argument-dependent lookup and prints the description instead of the object's
// raw bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.what;
}

class AlarmNoticeTexts : public testing::TestWithParam<TextCase>
{
};

// The connection as the list shows it (ports unconverted here), then the rule, "*" for what it
// leaves open.
TEST_P(AlarmNoticeTexts, NameTheConnectionAndTheRule)
{
    const AlarmNotice notice = AlarmNoticeFor(GetParam().key, GetParam().rule, false);
    EXPECT_EQ(notice.summary, "Monitor alarm");
    EXPECT_EQ(notice.body, GetParam().body);
}

ConnRule AnyProtocolLocalAddress()
{
    // The protocol keeps its default, which the notice must word as "Any".
    ConnRule rule;
    rule.useLocalAddr = true;
    rule.localAddr = 0x0100000a;
    return rule;
}

ConnRule UdpLocalPort()
{
    ConnRule rule;
    rule.protocol = RuleUdp;
    rule.useLocalPort = true;
    rule.localPort = NetPort(53);
    return rule;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmNoticeTexts,
    testing::Values(TextCase{"tcp remote port", kTcp, RemotePortRule(443),
                             "TCP 10.0.0.1:80 \u2192 10.0.0.2:443 ESTABLISHED\nRule: TCP *:* \u2192 *:443"},
                    TextCase{
                        "any protocol, local address", kTcp, AnyProtocolLocalAddress(),
                        "TCP 10.0.0.1:80 \u2192 10.0.0.2:443 ESTABLISHED\nRule: Any 10.0.0.1:* \u2192 *:*"},
                    TextCase{"udp without remote end", kUdp, UdpLocalPort(),
                             "UDP 10.0.0.1:53 \u2192 N/A LISTEN\nRule: UDP *:53 \u2192 N/A"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(AlarmNoticeMarkup, OutsideTextIsEscaped)
{
    // An ampersand must be replaced before the angle brackets or in the same pass; done last, it
    // would turn "&lt;" into "&amp;lt;".
    EXPECT_EQ(EscapeNoticeMarkup("a<b>&c"), "a&lt;b&gt;&amp;c");
    // Notification markup knows no quote entities: quotes stay as they are.
    EXPECT_EQ(EscapeNoticeMarkup("it's \"x\""), "it's \"x\"");
    // A zone name may hold anything an interface name may.
    const AlarmNotice notice = AlarmNoticeFor(
        {"TCPv6", "fe80::1%<b>", "80", "fe80::2%a&b", "443", "ESTABLISHED"}, RemotePortRule(443));
    EXPECT_EQ(notice.body, "TCPv6 fe80::1%&lt;b&gt;:80 \u2192 fe80::2%a&amp;b:443 ESTABLISHED\n"
                           "Rule: TCP *:* \u2192 *:443");
}

// One step of a limiter's life: an alarm offered (its number) or a flush, at a time, and the
// notice that comes out: the alarm's number and the count it tells, or none.
struct Step
{
    int64_t atMs;
    int alarm; // 0: a flush
    int sent;  // 0: nothing sent
    uint32_t more = 0;
};

struct LimiterCase
{
    const char* what;
    std::vector<Step> steps;
};

void PrintTo(const LimiterCase& c, std::ostream* out)
{
    *out << c.what;
}

AlarmNotice Numbered(int n)
{
    return {"Monitor alarm", "alarm " + std::to_string(n)};
}

class AlarmNoticeLimits : public testing::TestWithParam<LimiterCase>
{
};

TEST_P(AlarmNoticeLimits, OnePerSecondWithTheCountOfTheHeld)
{
    AlarmNoticeLimiter limiter;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.atMs << " ms, alarm " << step.alarm);
        const std::optional<AlarmNotice> out =
            step.alarm != 0 ? limiter.Offer(Numbered(step.alarm), step.atMs) : limiter.Flush(step.atMs);
        if (step.sent == 0) {
            // The message is evaluated only when the expectation fails, that is when a notice did
            // come out, so reading its body there is valid.
            EXPECT_FALSE(out) << out->body;
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, WithHeldCount(Numbered(step.sent), step.more));
        EXPECT_EQ(limiter.Held(), 0u);
        EXPECT_EQ(limiter.FlushDelay(step.atMs), -1);
    }
}

// In the burst, alarm 1 goes out at 0 and alarms 2, 3 and 4 are held. The flush at 999 is one
// millisecond early; the one at 1000 sends alarm 4 with a count of 2, for alarms 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmNoticeLimits,
    testing::Values(
        LimiterCase{"first alarm at once", {{0, 1, 1}}},
        LimiterCase{"a second apart both at once", {{5000, 1, 1}, {6000, 2, 2}}},
        LimiterCase{"burst: one, then the latest with the others counted",
                    {{0, 1, 1}, {100, 2, 0}, {200, 3, 0}, {900, 4, 0}, {999, 0, 0}, {1000, 0, 4, 2}}},
        LimiterCase{"a single held one is told without a count", {{0, 1, 1}, {10, 2, 0}, {1000, 0, 2}}},
        LimiterCase{"flush with nothing held sends nothing", {{0, 1, 1}, {1500, 0, 0}}},
        LimiterCase{"a late flush: the next alarm tells the held ones",
                    {{0, 1, 1}, {10, 2, 0}, {20, 3, 0}, {1500, 4, 4, 2}, {1500, 0, 0}}},
        LimiterCase{"the interval runs from the flushed notice",
                    {{0, 1, 1}, {10, 2, 0}, {1000, 0, 2}, {1500, 3, 0}, {2000, 0, 3}}}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(AlarmNoticeLimiterDelay, FlushDelayCountsDownToTheEndOfTheInterval)
{
    AlarmNoticeLimiter limiter;
    ASSERT_TRUE(limiter.Offer(Numbered(1), 100));
    EXPECT_EQ(limiter.FlushDelay(100), -1);
    EXPECT_FALSE(limiter.Offer(Numbered(2), 400));
    EXPECT_EQ(limiter.Held(), 1u);
    // The interval began at 100 and ends at 1100, so 700 ms remain at 400. Past the end the delay
    // stops at 0, while -1 is kept for nothing being held.
    EXPECT_EQ(limiter.FlushDelay(400), 700);
    EXPECT_EQ(limiter.FlushDelay(2000), 0);
}

} // namespace
} // namespace corvale
