// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolRow.h"

#include "core/conn/AddressText.h"
#include "core/tools/PingStats.h"
#include "core/tools/ReplyNames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks the texts that the ping and trace tools show: the columns of a result row, the summary
// line after a run and the name put beside a replying address. A row starts at RequestRow and then
// takes one of SetReply, SetTimeout or SetFailure, which settles both its texts and the state its
// background comes from. The summary is built from a PingStats filled by hand, and the naming
// functions are handed a counting look-up, so the tests ask no real resolver.
TEST(ToolRow, MessageTexts)
{
    const struct
    {
        // Held as int so that a failure message prints numbers: a uint8_t would be streamed as a
        // character.
        int type, code;
        std::string text;
    } cases[] = {
        {0, 0, "Echo reply"},
        {0, 7, "Echo reply"}, // no code table for the type
        {3, 1, "Dest. host unreachable"},
        {3, 5, "Source route failed"},
        {3, 13, ""},                  // an empty code entry replaces the type's text
        {3, 16, "Dest. unreachable"}, // past the code table
        {1, 0, ""},
        {5, 3, "Redirect type of service and host"},
        {5, 4, "Redirect"},
        {8, 0, "Echo request"},
        {11, 0, "Time to live exceeded"},
        {11, 1, "Frag reassembly time exceeded"},
        {11, 2, "Time exceeded"},
        {12, 1, "No wanting parameter"},
        {18, 0, "Address mask reply"},
        {19, 0, "Invalid ICMP type"},
        {40, 0, "Invalid ICMP type"},
        {255, 255, "Invalid ICMP type"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IcmpMessageText(uint8_t(c.type), uint8_t(c.code)), c.text) << c.type << "/" << c.code;
}

// Each step a worker takes on a row: the texts and the background it then shows.
TEST(ToolRow, RowSteps)
{
    // The first column is the request's index plus one: 0 shows as "1", and 9 further down as
    // "10".
    ToolRow requested = RequestRow(0);
    EXPECT_EQ(requested.texts, (std::array<std::string, kToolColumns>{"1", "", "", "", ""}));
    EXPECT_EQ(ToolRowBackground(requested.state), 0xEBFFEBu);

    ToolRow answered = RequestRow(9);
    SetReply(answered, AddressFromText("192.0.2.1"), "gw", 0, 0, 4000);
    EXPECT_EQ(answered.texts,
              (std::array<std::string, kToolColumns>{"10", "192.0.2.1", "gw", "Echo reply", "4000"}));
    EXPECT_EQ(ToolRowBackground(answered.state), 0xFFFFFFu);

    ToolRow v6 = RequestRow(1);
    // A round trip of 0 ms must show as "0"; an empty time is left for rows that got no reply.
    SetReply(v6, AddressFromText("2001:db8::1"), "", 11, 0, 0);
    EXPECT_EQ(v6.texts,
              (std::array<std::string, kToolColumns>{"2", "2001:db8::1", "", "Time to live exceeded", "0"}));

    ToolRow timedOut = RequestRow(2);
    SetTimeout(timedOut);
    EXPECT_EQ(timedOut.texts,
              (std::array<std::string, kToolColumns>{"3", "", "", "Timeout by receiving", ""}));
    EXPECT_EQ(ToolRowBackground(timedOut.state), 0xF5F6FFu);

    ToolRow failed = RequestRow(3);
    // The error text takes the column that otherwise holds the reply's message, and the row shares
    // the timeout's background.
    SetFailure(failed, "Select failed. Error: 9");
    EXPECT_EQ(failed.texts,
              (std::array<std::string, kToolColumns>{"4", "", "", "Select failed. Error: 9", ""}));
    EXPECT_EQ(ToolRowBackground(failed.state), 0xF5F6FFu);
}

TEST(PingStats, SummaryTexts)
{
    // With 3 sent and replies of 10 and 15, the loss is 34 and not 33, which is what cutting the
    // answered share of 66.6 to 66 leaves. The average is 25 / 2, cut from 12.5 to 12. With 0 sent
    // the loss must read 0% without a division by that zero, and without replies the part with the
    // times is left out.
    const struct
    {
        const char* what;
        uint32_t sent;
        std::vector<uint32_t> replies;
        std::string text;
    } cases[] = {
        {"all answered",
         4,
         {0, 1, 1, 3},
         "Packets (Out / In / Loss): 4; 4; 0%; Times (Min / Avg / Max): 0/1/3"},
        {"none answered", 4, {}, "Packets (Out / In / Loss): 4; 0; 100%; "},
        {"failure on the first request", 0, {}, "Packets (Out / In / Loss): 0; 0; 0%; "},
        {"loss and average truncated",
         3,
         {10, 15},
         "Packets (Out / In / Loss): 3; 2; 34%; Times (Min / Avg / Max): 10/12/15"},
        // 29 / 100 * 100 is 28.999... in floating point: the loss is still 71.
        {"exact percentage", 100, std::vector<uint32_t>(29, 1),
         "Packets (Out / In / Loss): 100; 29; 71%; Times (Min / Avg / Max): 1/1/1"},
        // The sum passes 2^32; the average must not wrap with it.
        {"large round trips",
         2,
         {0xFFFFFFF0u, 0xFFFFFFF0u},
         "Packets (Out / In / Loss): 2; 2; 0%; Times (Min / Avg / Max): 4294967280/4294967280/4294967280"},
    };
    for (const auto& c : cases) {
        PingStats stats;
        // Set apart from the replies, because AddReply is told only about answers and the loss
        // needs both counts.
        stats.sentCount = c.sent;
        for (uint32_t ms : c.replies)
            stats.AddReply(ms);
        EXPECT_EQ(PingSummaryText(stats), c.text) << c.what;
    }
}

// A look-up that knows one name, counting its calls.
struct FakeLookup
{
    IpAddress known;
    std::string name;
    int calls = 0;
    // The returned function holds this object's address, so the object must stay in place and
    // outlive it. In return, calls made through a copy of the function are still counted here.
    ReverseLookup Get()
    {
        return [this](const IpAddress& addr) {
            ++calls;
            return addr == known ? name : std::string();
        };
    }
};

TEST(ReplyNames, PingTargetName)
{
    const IpAddress target = AddressFromText("192.0.2.10");
    FakeLookup dns{target, "gw.example.net"};
    EXPECT_EQ(PingTargetName(target, true, dns.Get()), "gw.example.net");
    // An empty answer from the look-up becomes "Unavailable" for the target's name, while the host
    // column below leaves it empty.
    EXPECT_EQ(PingTargetName(AddressFromText("2001:db8::1"), true, dns.Get()), "Unavailable");
    EXPECT_EQ(PingTargetName(target, false, dns.Get()), "");
    EXPECT_EQ(dns.calls, 2); // no look-up without DNS resolving
}

TEST(ReplyNames, HostColumn)
{
    const IpAddress target = AddressFromText("192.0.2.10");
    const IpAddress router = AddressFromText("10.0.0.1");
    // The target's name now differs from the one taken at Start.
    FakeLookup dns{target, "renamed.example.net"};
    // The target is held by pointer, so it must outlive the naming; the tracer passes null because
    // no reply address has a name ready.
    const ReplyNaming ping{true, &target, "gw.example.net"};
    const ReplyNaming pingNoDns{false, &target, ""};
    const ReplyNaming tracer{true, nullptr, ""};

    // A reply from the target takes the name stored in the naming, so neither the changed name nor
    // a call to the look-up may show up.
    EXPECT_EQ(ReplyHostName(target, ping, dns.Get()), "gw.example.net");
    EXPECT_EQ(dns.calls, 0);
    EXPECT_EQ(ReplyHostName(router, ping, dns.Get()), "");
    EXPECT_EQ(ReplyHostName(target, tracer, dns.Get()), "renamed.example.net");
    // One call for the router under ping and one for the target under the tracer; the two checks
    // without DNS below must not add to it.
    EXPECT_EQ(dns.calls, 2);
    EXPECT_EQ(ReplyHostName(target, pingNoDns, dns.Get()), "");
    EXPECT_EQ(ReplyHostName(router, pingNoDns, dns.Get()), "");
    EXPECT_EQ(dns.calls, 2);
}

} // namespace
} // namespace corvale
