// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/RuleListEditor.h"

#include "TestNames.h"
#include "core/conn/AddressText.h"
#include "core/shared/TextCatalogs.h"
#include "platform/IpHelper.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using Outcome = RuleListEditor::AddOutcome;
constexpr RulePage kMonitor = RulePage::Monitor;
constexpr RulePage kFilter = RulePage::Filter;

// A rule as a page should build it, field by field.
struct RuleOf
{
    explicit RuleOf(int32_t protocol) { rule.protocol = protocol; }
    RuleOf& Local(const char* text)
    {
        rule.useLocalAddr = true;
        SetRuleLocalAddress(rule, AddressFromText(text));
        return *this;
    }
    RuleOf& LocalPort(uint16_t port)
    {
        rule.useLocalPort = true;
        rule.localPort = NetPort(port);
        return *this;
    }
    RuleOf& Remote(const char* text)
    {
        rule.useRemoteAddr = true;
        SetRuleRemoteAddress(rule, AddressFromText(text));
        return *this;
    }
    RuleOf& RemotePort(uint16_t port)
    {
        rule.useRemotePort = true;
        rule.remotePort = NetPort(port);
        return *this;
    }
    RuleOf& State(uint32_t state)
    {
        rule.useState = true;
        rule.state = state;
        return *this;
    }
    RuleOf& Close()
    {
        rule.action = ActionClose;
        return *this;
    }
    operator ConnRule() const { return rule; }

    ConnRule rule;
};

// The fields in the order of the page: protocol, local address and port, remote address and port,
// status, action.
RuleFieldTexts F(std::string protocol = "", std::string localAddr = "", std::string localPort = "",
                 std::string remoteAddr = "", std::string remotePort = "", std::string status = "",
                 std::string action = "")
{
    return {std::move(protocol),   std::move(localAddr), std::move(localPort), std::move(remoteAddr),
            std::move(remotePort), std::move(status),    std::move(action)};
}

struct AddCase
{
    const char* what;
    RulePage page;
    RuleFieldTexts fields; // protocol, local address, local port, remote address, remote port, status, action
    Outcome outcome;
    ConnRule rule{};      // Added
    RuleRowTexts row{};   // Added
    RuleColumn refused{}; // Refused: the field named
};

void PrintTo(const AddCase& c, std::ostream* out)
{
    *out << c.what;
}

class AddCases : public testing::TestWithParam<AddCase>
{
};

TEST_P(AddCases, ReadTheFieldsIntoARuleAndItsRowOrNameTheWrongField)
{
    const AddCase& c = GetParam();
    RuleListEditor editor(c.page);
    const RuleListEditor::AddResult result = editor.Add(c.fields);
    ASSERT_EQ(result.outcome, c.outcome);
    if (c.outcome == Outcome::Refused) {
        EXPECT_TRUE(editor.Rules().empty());
        EXPECT_EQ(result.error.column, c.refused);
        const ConnText names[] = {ConnText::Protocol,      ConnText::LocalAddress, ConnText::LocalPort,
                                  ConnText::RemoteAddress, ConnText::RemotePort,   ConnText::Status};
        EXPECT_EQ(result.error.field, ConnTexts()[names[c.refused]]);
        EXPECT_EQ(result.error.text.rfind("Incorrect data\n", 0), 0u) << result.error.text;
        return;
    }
    if (c.outcome != Outcome::Added) {
        EXPECT_TRUE(editor.Rules().empty());
        return;
    }
    ASSERT_EQ(editor.Rules().size(), 1u);
    EXPECT_EQ(editor.Rules()[0], c.rule);
    EXPECT_EQ(editor.Rows()[0], c.row);

    // The row's texts, put back into the fields, make the same rule again.
    RuleFieldTexts again = editor.FieldsOfRow(0);
    again.action = c.fields.action;
    EXPECT_EQ(editor.Add(again).outcome, Outcome::Duplicate);
}

const std::string kAny;

INSTANTIATE_TEST_SUITE_P(
    RuleListEditor, AddCases,
    testing::Values(
        AddCase{"every field empty adds nothing", kFilter, F(), Outcome::Nothing},
        AddCase{"blanks and N/A mean any as empty fields do", kFilter, F("", " ", "N/A", "\t", "N/A", "N/A"),
                Outcome::Nothing},
        AddCase{"a protocol alone is a rule",
                kFilter,
                F("TCP"),
                Outcome::Added,
                RuleOf(RuleTcp),
                {"TCP", "", "", "", "", ""}},
        AddCase{"a remote port makes an any rule a TCP rule",
                kFilter,
                F("", "", "", "", "80", ""),
                Outcome::Added,
                RuleOf(RuleTcp).RemotePort(80),
                {"TCP", "", "", "", "80", ""}},
        AddCase{"UDP ignores the remote edits and is LISTEN",
                kFilter,
                F("UDP", "", "53", "10.0.0.9", "junk", "LISTEN"),
                Outcome::Added,
                RuleOf(RuleUdp).LocalPort(53).State(MIB_TCP_STATE_LISTEN),
                {"UDP", "", "53", "N/A", "N/A", "LISTEN"}},
        AddCase{"UDP on the Monitor page turns another state into LISTEN",
                kMonitor,
                F("UDP", "", "53", "", "", "ESTABLISHED", "Close"),
                Outcome::Added,
                RuleOf(RuleUdp).LocalPort(53).State(MIB_TCP_STATE_LISTEN).Close(),
                {"UDP", "", "53", "N/A", "N/A", "LISTEN", "Close"}},
        AddCase{"a state and an address",
                kMonitor,
                F("", "10.0.0.1", "", "", "", "ESTABLISHED", "Play sound"),
                Outcome::Added,
                RuleOf(RuleAny).Local("10.0.0.1").State(MIB_TCP_STATE_ESTAB),
                {"", "10.0.0.1", "", "", "", "ESTABLISHED", "Play sound"}},
        AddCase{"N/A as the state sets no state",
                kFilter,
                F("TCP", "", "21", "", "", "N/A"),
                Outcome::Added,
                RuleOf(RuleTcp).LocalPort(21),
                {"TCP", "", "21", "", "", "N/A"}},
        AddCase{"a short address form stands for its full address",
                kFilter,
                F("", "10.1.2", "", "", "", ""),
                Outcome::Added,
                RuleOf(RuleAny).Local("10.1.0.2"),
                {"", "10.1.0.2", "", "", "", ""}},
        AddCase{"a hexadecimal part and surrounding blanks",
                kFilter,
                F("", " 0x7f.1 ", "", "", "", ""),
                Outcome::Added,
                RuleOf(RuleAny).Local("127.0.0.1"),
                {"", "127.0.0.1", "", "", "", ""}},
        AddCase{"the all-ones address is an address",
                kFilter,
                F("", "255.255.255.255", "", "", "", ""),
                Outcome::Added,
                RuleOf(RuleAny).Local("255.255.255.255"),
                {"", "255.255.255.255", "", "", "", ""}},
        AddCase{"ports lose their leading zeros",
                kFilter,
                F("", "", "0080", "", "00443", ""),
                Outcome::Added,
                RuleOf(RuleTcp).LocalPort(80).RemotePort(443),
                {"TCP", "", "80", "", "443", ""}},
        AddCase{"port 0 and port 65535",
                kFilter,
                F("TCP", "", "0", "", "65535", ""),
                Outcome::Added,
                RuleOf(RuleTcp).LocalPort(0).RemotePort(65535),
                {"TCP", "", "0", "", "65535", ""}},
        AddCase{"an IPv6 local address makes an IPv6 rule in compressed form",
                kMonitor,
                F("", "2001:DB8:0:0::1", "443", "", "", "", "Play sound"),
                Outcome::Added,
                RuleOf(RuleAny).Local("2001:db8::1").LocalPort(443),
                {"", "2001:db8::1", "443", "", "", "", "Play sound"}},
        AddCase{"IPv6 at both ends",
                kFilter,
                F("", "fe80::1", "", "FE80::2", "22", ""),
                Outcome::Added,
                RuleOf(RuleTcp).Local("fe80::1").Remote("fe80::2").RemotePort(22),
                {"TCP", "fe80::1", "", "fe80::2", "22", ""}},
        AddCase{"an IPv4-mapped address is the IPv4 address the list shows",
                kFilter,
                F("", "::ffff:10.0.0.1", "", "", "", ""),
                Outcome::Added,
                RuleOf(RuleAny).Local("10.0.0.1"),
                {"", "10.0.0.1", "", "", "", ""}},
        AddCase{"a local address part above 255",
                kFilter,
                F("", "10.0.0.256"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalAddress},
        AddCase{"a name is no address",
                kMonitor,
                F("", "localhost"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalAddress},
        AddCase{"text after a blank",
                kFilter,
                F("", "10.0.0.1 x"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalAddress},
        AddCase{"a remote address of five parts",
                kFilter,
                F("", "", "", "1.2.3.4.5"),
                Outcome::Refused,
                {},
                {},
                RuleColRemoteAddress},
        AddCase{"two double colons",
                kFilter,
                F("", "2001::db8::1"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalAddress},
        AddCase{"an interface after an IPv6 address",
                kFilter,
                F("", "fe80::1%eth0"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalAddress},
        AddCase{"ends of two families",
                kFilter,
                F("", "fe80::1", "", "10.0.0.1"),
                Outcome::Refused,
                {},
                {},
                RuleColRemoteAddress},
        AddCase{
            "a port above 65535", kFilter, F("", "", "65536"), Outcome::Refused, {}, {}, RuleColLocalPort},
        AddCase{"a port far beyond 32 bits",
                kFilter,
                F("", "", "", "", "99999999999999"),
                Outcome::Refused,
                {},
                {},
                RuleColRemotePort},
        AddCase{"a service name is no port",
                kMonitor,
                F("", "", "http"),
                Outcome::Refused,
                {},
                {},
                RuleColLocalPort},
        AddCase{
            "a negative port", kFilter, F("", "", "", "", "-1"), Outcome::Refused, {}, {}, RuleColRemotePort},
        AddCase{"a protocol the page does not have",
                kFilter,
                F("ICMP"),
                Outcome::Refused,
                {},
                {},
                RuleColProtocol},
        AddCase{"a state the page does not have",
                kMonitor,
                F("", "", "", "", "", "OPEN"),
                Outcome::Refused,
                {},
                {},
                RuleColStatus}),
    [](const auto& info) { return test::TestNameOf(info.param.what); });

TEST(RuleListEditor, TheActionIsChosenOnTheMonitorPageOnlyAndDoesNotMakeARuleAnother)
{
    RuleListEditor monitor(kMonitor);
    EXPECT_EQ(monitor.Add(F("TCP", "", "80", "", "", "", "Close")).outcome, Outcome::Added);
    EXPECT_EQ(monitor.Rules()[0].action, ActionClose);
    EXPECT_EQ(monitor.Add(F("TCP", "", "80", "", "", "", "Play sound")).outcome, Outcome::Duplicate);
    // Another protocol over the same fields is another rule.
    EXPECT_EQ(monitor.Add(F("", "", "80", "", "", "", "Play sound")).outcome, Outcome::Added);
    EXPECT_EQ(monitor.Rules()[0].action, ActionAlarm);
    EXPECT_EQ(monitor.Rows()[0].back(), "Play sound");

    RuleListEditor filter(kFilter);
    EXPECT_EQ(filter.Add(F("TCP", "", "80", "", "", "", "Close")).outcome, Outcome::Added);
    EXPECT_EQ(filter.Rules()[0].action, ActionAlarm);
    EXPECT_EQ(filter.Rows()[0].size(), 6u);
}

TEST(RuleListEditor, NewRulesComeFirstAndRemoveTakesExactlyTheRowsNamed)
{
    RuleListEditor editor(kFilter);
    for (const char* port : {"1", "2", "3", "4", "5"})
        ASSERT_EQ(editor.Add(F("TCP", "", port)).outcome, Outcome::Added);
    const auto ports = [&] {
        std::vector<std::string> texts;
        for (const RuleRowTexts& row : editor.Rows())
            texts.push_back(row[RuleColLocalPort]);
        return texts;
    };
    ASSERT_EQ(ports(), (std::vector<std::string>{"5", "4", "3", "2", "1"}));

    // Rows in any order, repeated or past the end: each row named goes, highest first.
    EXPECT_EQ(editor.Remove({3, 0, 3, 7, -1, 1}), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(ports(), (std::vector<std::string>{"3", "1"}));
    ASSERT_EQ(editor.Rules().size(), 2u);
    EXPECT_EQ(editor.Rules()[1].localPort, NetPort(1));

    editor.RemoveAll();
    EXPECT_TRUE(editor.Rules().empty());
    EXPECT_TRUE(editor.Rows().empty());
}

TEST(RuleListEditor, LoadedRulesShowTheirFieldsAndReadBackAsThemselves)
{
    const ConnRuleList rules = {
        RuleOf(RuleTcp).Local("10.0.0.1").LocalPort(80).Remote("10.0.0.2").RemotePort(40000).State(5).Close(),
        RuleOf(RuleUdp).LocalPort(53).State(MIB_TCP_STATE_LISTEN), RuleOf(RuleAny).Local("fe80::1"),
        RuleOf(RuleTcp).State(0), // from a rule file whose state names none
    };
    const std::vector<RuleRowTexts> monitorRows = {
        {"TCP", "10.0.0.1", "80", "10.0.0.2", "40000", "ESTABLISHED", "Close"},
        {"UDP", "", "53", "N/A", "N/A", "LISTEN", "Alarm"},
        {"", "fe80::1", "", "", "", "", "Alarm"},
        {"TCP", "", "", "", "", "N/A", "Alarm"},
    };
    RuleListEditor monitor(kMonitor);
    monitor.Load(rules);
    EXPECT_EQ(monitor.Rows(), monitorRows);
    EXPECT_EQ(monitor.Rules(), rules);
    // A row put back into the fields is the rule it shows, except a state that names none.
    for (int row = 0; row < 3; ++row) {
        RuleFieldTexts fields = monitor.FieldsOfRow(row);
        fields.action = "Close";
        EXPECT_EQ(monitor.Add(fields).outcome, Outcome::Duplicate) << row;
    }

    RuleListEditor filter(kFilter);
    filter.Load(rules);
    EXPECT_EQ(filter.Rows()[0], (RuleRowTexts{"TCP", "10.0.0.1", "80", "10.0.0.2", "40000", "ESTABLISHED"}));
    EXPECT_EQ(filter.FieldsOfRow(4).protocol, "");
}

TEST(RuleListEditor, AnIpv6RuleFromThePageMatchesItsFamilyOnly)
{
    RuleListEditor editor(kMonitor);
    ASSERT_EQ(editor.Add(F("", "2001:db8::1", "443", "", "", "", "Play sound")).outcome, Outcome::Added);
    const ConnRule& rule = editor.Rules()[0];
    ConnKey v6;
    v6.family = IpFamily::V6;
    ASSERT_TRUE(ParseIp6("2001:db8::1", v6.localAddr6));
    v6.localPort = NetPort(443);
    v6.state = MIB_TCP_STATE_ESTAB;
    EXPECT_TRUE(KeyMatches(rule, v6));
    v6.localPort = NetPort(444);
    EXPECT_FALSE(KeyMatches(rule, v6));
    const ConnKey v4 = {0, NetPort(443), 0, 0, MIB_TCP_STATE_ESTAB, 0};
    EXPECT_FALSE(KeyMatches(rule, v4));
}

TEST(RuleListEditor, ListsAndColumnsOfThePages)
{
    EXPECT_EQ(RuleProtocolItems(), (std::vector<std::string>{"", "TCP", "UDP"}));
    const std::vector<std::string>& states = RuleStatusItems();
    ASSERT_EQ(states.size(), 14u);
    EXPECT_EQ(states.front(), "");
    EXPECT_EQ(states[2], "LISTEN");
    EXPECT_EQ(states[12], "DELETE_TCB");
    EXPECT_EQ(states.back(), "N/A");
    EXPECT_EQ(RuleActionItems(), (std::vector<std::string>{"Play sound", "Close"}));

    const RuleProtocolChoice udp = ChooseRuleProtocol("UDP");
    EXPECT_FALSE(udp.remoteEnabled);
    EXPECT_FALSE(udp.statusEnabled);
    EXPECT_EQ(states[size_t(udp.statusItem)], "LISTEN");
    for (const char* other : {"", "TCP"}) {
        const RuleProtocolChoice choice = ChooseRuleProtocol(other);
        EXPECT_TRUE(choice.remoteEnabled && choice.statusEnabled) << other;
        EXPECT_EQ(choice.statusItem, -1) << other;
    }

    const auto columns = [](RulePage page) {
        std::vector<std::pair<std::string, int>> list;
        for (const RuleColumnSpec& column : RuleListColumns(page))
            list.emplace_back(column.heading, column.width);
        return list;
    };
    using Columns = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(columns(kMonitor), (Columns{{"Protocol", 45},
                                          {"Local Address", 75},
                                          {"Local Port", 70},
                                          {"Remote Address", 90},
                                          {"Remote Port", 75},
                                          {"Status", 65},
                                          {"Action", 75}}));
    EXPECT_EQ(columns(kFilter), (Columns{{"Protocol", 45},
                                         {"Local Address", 75},
                                         {"Local Port", 70},
                                         {"Remote Address", 90},
                                         {"Remote Port", 75},
                                         {"Status", 75}}));
}

} // namespace
} // namespace corvale
