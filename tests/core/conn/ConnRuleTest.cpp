// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnRule.h"

#include "TestNames.h"
#include "core/conn/AddressText.h"
#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnRuleMatcher.h"

#include <gtest/gtest.h>
#include <random>
#include <tuple>
#include <vector>

namespace corvale {
namespace {

// Tests how connection keys compare and hash, how alarm and close rules match connections of both
// IP families, and whether the two lookup structures agree with plain list walks. Tables of named
// cases pin down the single predicates, mostly against the sample keys here. Randomised tests then
// use those predicates as the reference: the matcher must give the index FirstMatchingRule gives,
// and the key index must keep what a pairwise KeysEqual scan keeps. Both structures have to be
// filled, by Sync or IndexDistinct, before they can find anything.
constexpr ConnKey kTcp = {0x0100000a, 0x5000, 0x0200000a, 0xbb01, 5, 0};
constexpr ConnKey kUdp = {0x0100000a, 0x3500, 0, 0, 2, 1};

// Takes the key by value and changes one field of the copy, so a case differs from its base key in
// exactly the field it names and the shared constants stay as they are.
ConnKey With(ConnKey key, uint32_t ConnKey::*field, uint32_t value)
{
    key.*field = value;
    return key;
}

struct KeysCase
{
    const char* what;
    ConnKey a;
    ConnKey b;
    bool equal;
};

// googletest finds this overload by argument-dependent lookup and shows a failing parameter as its
// text instead of a dump of its bytes.
void PrintTo(const KeysCase& c, std::ostream* out)
{
    *out << c.what;
}

class KeysEqualCases : public testing::TestWithParam<KeysCase>
{
};

TEST_P(KeysEqualCases, CompareTheFieldsOfTheirProtocol)
{
    const KeysCase c = GetParam();
    EXPECT_EQ(KeysEqual(c.a, c.b), c.equal) << c.what;
    // Equality has to be symmetric, so both orders are asked; a comparison that took the protocol
    // from one side only could pass the first check and fail this one.
    EXPECT_EQ(KeysEqual(c.b, c.a), c.equal) << c.what;
    // Equal keys must hash alike or a hashed lookup would miss them. Unequal keys may collide, so
    // nothing is asked of their hashes. For UDP this means the hash has to leave out the state and
    // remote fields too.
    if (c.equal) {
        EXPECT_EQ(KeyHash(c.a), KeyHash(c.b)) << c.what;
    }
}

// googletest wants each case name to be unique and made of letters, digits and underscores, hence
// the pass through TestNameOf. In the last case all numbers agree and only the udp flag differs,
// so 1:2 over TCP and 1:2 over UDP stay two connections.
INSTANTIATE_TEST_SUITE_P(
    ConnTypes, KeysEqualCases,
    testing::Values(
        KeysCase{"same TCP key", kTcp, kTcp, true},
        KeysCase{"TCP state differs", kTcp, With(kTcp, &ConnKey::state, 8), false},
        KeysCase{"TCP remote port differs", kTcp, With(kTcp, &ConnKey::remotePort, 0x5000), false},
        KeysCase{"TCP remote address differs", kTcp, With(kTcp, &ConnKey::remoteAddr, 0), false},
        KeysCase{"TCP local port differs", kTcp, With(kTcp, &ConnKey::localPort, 0x5100), false},
        KeysCase{"UDP ignores the state", kUdp, With(kUdp, &ConnKey::state, 0), true},
        KeysCase{"UDP ignores the remote fields", kUdp, With(kUdp, &ConnKey::remotePort, 9), true},
        KeysCase{"UDP local address differs", kUdp, With(kUdp, &ConnKey::localAddr, 1), false},
        KeysCase{"the udp flag differs", {1, 2, 0, 0, 2, 0}, {1, 2, 0, 0, 2, 1}, false}),
    [](const auto& info) { return test::TestNameOf(info.param.what); });

TEST(ConnRule, ProtocolMatchesAnyOrTheConnectionsOwn)
{
    ConnRule rule;
    // Each tuple holds a protocol number, then whether it takes TCP and whether it takes UDP.
    // Number 0 takes TCP, 1 UDP and 2 both; 7 stands for an unknown number, which must match
    // neither rather than act as "any".
    for (const auto& [protocol, tcp, udp] : {std::tuple{0, true, false}, std::tuple{1, false, true},
                                             std::tuple{2, true, true}, std::tuple{7, false, false}}) {
        rule.protocol = protocol;
        EXPECT_EQ(ProtocolMatches(rule, false), tcp) << protocol;
        EXPECT_EQ(ProtocolMatches(rule, true), udp) << protocol;
    }
}

struct MatchCase
{
    const char* what;
    ConnRule rule;
    ConnKey key;
    bool matches;
};

// Copies all five values but switches on only the listed flags. A rule can thus hold values that
// contradict the key in fields not in use, which shows that those fields are really skipped.
ConnRule Rule(int32_t protocol, std::initializer_list<bool ConnRule::*> uses, ConnKey values)
{
    ConnRule rule;
    rule.protocol = protocol;
    for (bool ConnRule::*use : uses)
        rule.*use = true;
    rule.localAddr = values.localAddr;
    rule.localPort = values.localPort;
    rule.remoteAddr = values.remoteAddr;
    rule.remotePort = values.remotePort;
    rule.state = values.state;
    return rule;
}

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.what;
}

class KeyMatchesCases : public testing::TestWithParam<MatchCase>
{
};

// Covers only the field tests of a rule; whether the rule's protocol fits the connection is a
// separate question put to ProtocolMatches.
TEST_P(KeyMatchesCases, TestOnlyTheFieldsInUse)
{
    const MatchCase c = GetParam();
    EXPECT_EQ(KeyMatches(c.rule, c.key), c.matches) << c.what;
}

// Differs from kTcp in both addresses, both ports and the state, so any one field put in use is
// enough to make a rule with these values fail on kTcp.
const ConnKey kOther = {0x0300000a, 0x1600, 0x0400000a, 0x1700, 11, 0};

// The port case uses 0x15000 against 0x5000: the low 16 bits agree, so a comparison cut down to 16
// bits would wrongly match. The skipping cases switch remote flags on with values that do not fit,
// for example remote port 9 against 0 in kUdp, and still expect a match because only a TCP rule
// looks at the remote end.
INSTANTIATE_TEST_SUITE_P(
    ConnRule, KeyMatchesCases,
    testing::Values(
        MatchCase{"no field in use", Rule(RuleTcp, {}, kOther), kTcp, true},
        MatchCase{"local address", Rule(RuleTcp, {&ConnRule::useLocalAddr}, kTcp), kTcp, true},
        MatchCase{"other local address", Rule(RuleTcp, {&ConnRule::useLocalAddr}, kOther), kTcp, false},
        MatchCase{"ports compare all 32 bits",
                  Rule(RuleTcp, {&ConnRule::useLocalPort}, With(kTcp, &ConnKey::localPort, 0x15000)), kTcp,
                  false},
        MatchCase{"state", Rule(RuleAny, {&ConnRule::useState}, kOther), kTcp, false},
        MatchCase{"a TCP rule tests the remote port", Rule(RuleTcp, {&ConnRule::useRemotePort}, kOther), kTcp,
                  false},
        MatchCase{"a TCP rule tests the remote address", Rule(RuleTcp, {&ConnRule::useRemoteAddr}, kOther),
                  kTcp, false},
        MatchCase{"an any-protocol rule skips the remote fields",
                  Rule(RuleAny, {&ConnRule::useRemoteAddr, &ConnRule::useRemotePort}, kOther), kTcp, true},
        MatchCase{"a UDP rule skips the remote fields",
                  Rule(RuleUdp, {&ConnRule::useLocalPort, &ConnRule::useRemotePort},
                       With(kUdp, &ConnKey::remotePort, 9)),
                  kUdp, true},
        MatchCase{"all five fields",
                  Rule(RuleTcp,
                       {&ConnRule::useLocalAddr, &ConnRule::useLocalPort, &ConnRule::useRemoteAddr,
                        &ConnRule::useRemotePort, &ConnRule::useState},
                       kTcp),
                  kTcp, true}),
    [](const auto& info) { return test::TestNameOf(info.param.what); });

TEST(ConnRule, RuleFromConnectionUsesEveryFieldOfItsProtocol)
{
    const ConnRule tcp = RuleFromConnection(kTcp);
    EXPECT_EQ(tcp.protocol, RuleTcp);
    EXPECT_TRUE(tcp.useLocalAddr && tcp.useLocalPort && tcp.useRemoteAddr && tcp.useRemotePort &&
                tcp.useState);
    EXPECT_EQ(tcp.localAddr, kTcp.localAddr);
    EXPECT_EQ(tcp.localPort, kTcp.localPort);
    EXPECT_EQ(tcp.remoteAddr, kTcp.remoteAddr);
    EXPECT_EQ(tcp.remotePort, kTcp.remotePort);
    EXPECT_EQ(tcp.state, kTcp.state);
    EXPECT_EQ(tcp.action, ActionAlarm);
    // A rule made from a connection must match that same connection, in protocol and in fields.
    EXPECT_TRUE(ProtocolMatches(tcp, false) && KeyMatches(tcp, kTcp));

    const ConnRule udp = RuleFromConnection(kUdp);
    EXPECT_EQ(udp.protocol, RuleUdp);
    EXPECT_TRUE(udp.useLocalAddr && udp.useLocalPort && udp.useState);
    // A UDP key has no remote end to compare, so the rule made from it leaves both remote flags
    // off. The state is still in use, with the key's own value 2.
    EXPECT_FALSE(udp.useRemoteAddr || udp.useRemotePort);
    EXPECT_EQ(udp.state, 2u);
    EXPECT_TRUE(ProtocolMatches(udp, true) && KeyMatches(udp, kUdp));
}

// Each check starts again from a fresh copy of the made rule, so only the change just before it
// can cause the result.
TEST(ConnRule, SameRuleFieldsComparesFlagsAndValuesButNotProtocolOrAction)
{
    const ConnRule made = RuleFromConnection(kUdp);
    ConnRule other = made;
    other.protocol = RuleAny;
    other.action = ActionClose;
    EXPECT_TRUE(SameRuleFields(made, other));

    other = made;
    other.remotePort = 7; // its flag is off, yet it is compared
    EXPECT_FALSE(SameRuleFields(made, other));
    other = made;
    // The value is the same on both sides here; the flag alone makes the rules differ.
    other.useRemotePort = true;
    EXPECT_FALSE(SameRuleFields(made, other));
    other = made;
    other.state = 0;
    EXPECT_FALSE(SameRuleFields(made, other));
}

IpAddress A(const char* text)
{
    const IpAddress addr = AddressFromText(text);
    EXPECT_NE(AddressText(addr), "255.255.255.255") << text;
    return addr;
}

// Takes ports in host order and converts them, so they compare with the network-order ports of the
// keys. The row's udp flag is left at its default.
RuleRow Row6(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    RuleRow row;
    row.localAddr = A(local);
    row.localPort = NetPort(localPort);
    row.remoteAddr = A(remote);
    row.remotePort = NetPort(remotePort);
    row.state = state;
    return row;
}

// A null text leaves that address out of use. The setters take the family from the parsed address,
// so one rule can mix an IPv6 local with an IPv4 remote address.
ConnRule AddressRule(int32_t protocol, const char* local, const char* remote)
{
    ConnRule rule;
    rule.protocol = protocol;
    if (local) {
        rule.useLocalAddr = true;
        SetRuleLocalAddress(rule, A(local));
    }
    if (remote) {
        rule.useRemoteAddr = true;
        SetRuleRemoteAddress(rule, A(remote));
    }
    return rule;
}

struct FamilyCase
{
    const char* what;
    ConnRule rule;
    bool matchesV4; // kTcp, as a key and as a row
    bool matchesV6; // kTcp6
};

void PrintTo(const FamilyCase& c, std::ostream* out)
{
    *out << c.what;
}

class FamilyCases : public testing::TestWithParam<FamilyCase>
{
};

// kTcp is 10.0.0.1:80 -> 10.0.0.2:443; this is the same connection over IPv6.
const RuleRow kTcp6 = Row6("2001:db8::1", 80, "2001:db8::2", 443, 5);

// Asks the same question by each route: the key itself, the key turned into a row, the IPv6 row,
// and a list of one rule. In that list a match is index 0 and no match is -1.
TEST_P(FamilyCases, AddressesMatchRowsOfTheirOwnFamilyOnly)
{
    const FamilyCase c = GetParam();
    EXPECT_EQ(KeyMatches(c.rule, kTcp), c.matchesV4) << c.what;
    EXPECT_EQ(RowMatches(c.rule, RuleRowOf(kTcp)), c.matchesV4) << c.what;
    EXPECT_EQ(RowMatches(c.rule, kTcp6), c.matchesV6) << c.what;
    EXPECT_EQ(FirstMatchingRule({c.rule}, kTcp), c.matchesV4 ? 0 : -1) << c.what;
    EXPECT_EQ(FirstMatchingRule({c.rule}, kTcp6), c.matchesV6 ? 0 : -1) << c.what;
}

// The rule with mixed families matches neither sample: the IPv4 row fails on its local address,
// the IPv6 row on its remote one.
INSTANTIATE_TEST_SUITE_P(
    ConnRule, FamilyCases,
    testing::Values(
        FamilyCase{"no address in use", AddressRule(RuleTcp, nullptr, nullptr), true, true},
        FamilyCase{"IPv4 local address", AddressRule(RuleTcp, "10.0.0.1", nullptr), true, false},
        FamilyCase{"IPv6 local address", AddressRule(RuleTcp, "2001:db8::1", nullptr), false, true},
        FamilyCase{"IPv6 remote address", AddressRule(RuleTcp, nullptr, "2001:db8::2"), false, true},
        FamilyCase{"other IPv6 remote address", AddressRule(RuleTcp, nullptr, "2001:db8::3"), false, false},
        FamilyCase{"IPv6 remote address of an any-protocol rule is not looked at",
                   AddressRule(RuleAny, nullptr, "2001:db8::3"), true, true},
        FamilyCase{"IPv6 local and IPv4 remote address", AddressRule(RuleTcp, "2001:db8::1", "10.0.0.2"),
                   false, false}),
    [](const auto& info) { return test::TestNameOf(info.param.what); });

// Zero bytes are no address of their own: 0.0.0.0 is not ::, and an IPv4 address is not its
// IPv4-mapped form.
TEST(ConnRule, FamiliesDifferEvenWhereTheBytesAgree)
{
    ConnKey any4 = kUdp;
    any4.localAddr = 0;
    const RuleRow any6 = Row6("::", 53, "::", 0, 2);
    const ConnRule rule4 = AddressRule(RuleUdp, "0.0.0.0", nullptr);
    const ConnRule rule6 = AddressRule(RuleUdp, "::", nullptr);
    EXPECT_TRUE(KeyMatches(rule4, any4));
    EXPECT_FALSE(KeyMatches(rule6, any4));
    EXPECT_FALSE(RowMatches(rule4, any6));
    // The row has the same default udp flag as kTcp6, which matches TCP rules, yet a UDP rule is
    // expected to match it: RowMatches leaves the protocol to its caller.
    EXPECT_TRUE(RowMatches(rule6, any6));
    EXPECT_FALSE(SameRuleFields(rule4, rule6));
    EXPECT_FALSE(rule4 == rule6);

    const ConnRule mapped = AddressRule(RuleTcp, "::ffff:10.0.0.1", nullptr);
    EXPECT_FALSE(KeyMatches(mapped, kTcp));
    // The same pair the other way round: an IPv4 rule against a row with the mapped address.
    EXPECT_FALSE(
        RowMatches(AddressRule(RuleTcp, "10.0.0.1", nullptr), Row6("::ffff:10.0.0.1", 80, "::", 0, 5)));
}

TEST(ConnRule, RuleFromRowKeepsTheRowsFamily)
{
    const ConnRule made = RuleFromRow(kTcp6);
    EXPECT_EQ(made.localFamily, IpFamily::V6);
    EXPECT_EQ(made.remoteFamily, IpFamily::V6);
    EXPECT_EQ(AddressText(RuleLocalAddress(made)), "2001:db8::1");
    EXPECT_EQ(AddressText(RuleRemoteAddress(made)), "2001:db8::2");
    // The IPv4 field stays zero in an IPv6 rule, so code that reads it must look at the family
    // first, or it would take the rule for one on 0.0.0.0.
    EXPECT_EQ(made.localAddr, 0u);
    EXPECT_TRUE(RowMatches(made, kTcp6));
    EXPECT_FALSE(KeyMatches(made, kTcp));
    // An IPv4 row makes the rule RuleFromConnection makes.
    EXPECT_EQ(RuleFromRow(RuleRowOf(kTcp)), RuleFromConnection(kTcp));
    EXPECT_EQ(RuleFromRow(RuleRowOf(kUdp)), RuleFromConnection(kUdp));

    // Setting an IPv4 address again clears the IPv6 bytes, so the rule equals one made as IPv4.
    ConnRule back = made;
    SetRuleLocalAddress(back, IpAddress::V4(kTcp.localAddr));
    SetRuleRemoteAddress(back, IpAddress::V4(kTcp.remoteAddr));
    // Full equality can be expected because kTcp6 has the ports and state of kTcp; once the
    // addresses are set back nothing else differs.
    EXPECT_EQ(back, RuleFromConnection(kTcp));
}

// The hashed matcher answers what walking the list answers, for lists long and short.
TEST(ConnRuleMatcher, AgreesWithWalkingTheList)
{
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Both ends are included, so value(3) draws from 0 to 3. The small ranges make keys and rules
    // meet often; with wide ones nearly every answer would be "no match".
    const auto value = [&](int kinds) { return uint32_t(pick(0, kinds)); };
    const auto key = [&] {
        ConnKey k{value(3), value(3), value(3), value(3), value(4), uint8_t(pick(0, 1))};
        return k;
    };
    ConnRuleMatcher matcher;
    for (int round = 0; round < 300; ++round) {
        ConnRuleList rules;
        for (int n = pick(0, 60); n > 0; --n) {
            ConnRule r;
            // About one rule in ten gets protocol 5, which is none of the known numbers, so the
            // matcher also has to pass over rules that can never match.
            r.protocol = pick(0, 9) == 0 ? 5 : pick(0, 2);
            // Each flag is on about one time in three. Some rules therefore use no field at all
            // and match everything of their protocol, hiding later rules, which tests that the
            // lowest index wins.
            r.useLocalAddr = pick(0, 2) == 0;
            r.useLocalPort = pick(0, 2) == 0;
            r.useRemoteAddr = pick(0, 2) == 0;
            r.useRemotePort = pick(0, 2) == 0;
            r.useState = pick(0, 2) == 0;
            const ConnKey v = key();
            r.localAddr = v.localAddr;
            r.localPort = v.localPort;
            r.remoteAddr = v.remoteAddr;
            r.remotePort = v.remotePort;
            r.state = v.state;
            r.action = pick(0, 1);
            rules.push_back(r);
        }
        // One matcher serves all rounds, so anything left from the previous list would show up as
        // a wrong answer in this one.
        matcher.Sync(rules);
        ASSERT_TRUE(matcher.Answers(rules));
        if (!rules.empty()) {
            ConnRuleList changed = rules;
            // The action plays no part in matching, yet changing it in the last rule alone must
            // make the matcher disown the list.
            changed.back().action ^= 1;
            EXPECT_FALSE(matcher.Answers(changed));
        }
        for (int probe = 0; probe < 200; ++probe) {
            const ConnKey k = key();
            ASSERT_EQ(matcher.FirstMatch(k), FirstMatchingRule(rules, k)) << "round " << round;
        }
    }
}

// The same over rows and rules of both families, with addresses whose bytes collide across them.
TEST(ConnRuleMatcher, AgreesWithWalkingTheListForBothFamilies)
{
    std::mt19937 rng(6);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const IpAddress addresses[] = {A("0.0.0.0"),         A("10.0.0.1"),    A("::"),          A("::1"),
                                   A("::ffff:10.0.0.1"), A("2001:db8::1"), A("2001:db8::2"), A("1.0.0.0")};
    const auto addr = [&] { return addresses[pick(0, int(std::size(addresses)) - 1)]; };
    // The two addresses are drawn independently, so a row may have one IPv4 and one IPv6 end.
    // Ports skip the byte-order conversion since they are only compared for equality.
    const auto row = [&] {
        RuleRow r;
        r.localAddr = addr();
        r.localPort = uint32_t(pick(0, 2));
        r.remoteAddr = addr();
        r.remotePort = uint32_t(pick(0, 2));
        r.state = uint32_t(pick(0, 3));
        r.udp = pick(0, 1) == 1;
        return r;
    };
    ConnRuleMatcher matcher;
    for (int round = 0; round < 200; ++round) {
        ConnRuleList rules;
        for (int n = pick(0, 60); n > 0; --n) {
            // The row supplies values and families; protocol and flags are then drawn anew, so
            // remote flags also turn up on UDP and any-protocol rules, where they must be ignored.
            ConnRule r = RuleFromRow(row());
            r.protocol = pick(0, 2);
            r.useLocalAddr = pick(0, 1) == 0;
            r.useLocalPort = pick(0, 2) == 0;
            r.useRemoteAddr = pick(0, 1) == 0;
            r.useRemotePort = pick(0, 2) == 0;
            r.useState = pick(0, 2) == 0;
            rules.push_back(r);
        }
        matcher.Sync(rules);
        for (int probe = 0; probe < 200; ++probe) {
            const RuleRow r = row();
            ASSERT_EQ(matcher.FirstMatch(r), FirstMatchingRule(rules, r)) << "round " << round;
            // Only a row with two IPv4 ends can be written as this kind of key. For those, the key
            // and row forms of both the matcher and the list walk must give one index.
            if (!r.localAddr.IsV6() && !r.remoteAddr.IsV6()) {
                const ConnKey k{r.localAddr.V4Value(), r.localPort, r.remoteAddr.V4Value(),
                                r.remotePort,          r.state,     uint8_t(r.udp)};
                ASSERT_EQ(matcher.FirstMatch(k), FirstMatchingRule(rules, r)) << "round " << round;
                ASSERT_EQ(FirstMatchingRule(rules, k), FirstMatchingRule(rules, r)) << "round " << round;
            }
        }
    }
}

TEST(ConnKeyIndex, KeepsTheFirstOfEqualKeysAndFindsThem)
{
    std::mt19937 rng(3);
    std::vector<ConnKey> keys;
    for (int i = 0; i < 5000; ++i) {
        const auto v = [&](uint32_t n) { return uint32_t(rng() % n); };
        // TCP has 4*8*4*8*3 = 3072 combinations, but UDP keys compare by local address and port
        // alone, which leaves 32. With 5000 draws, duplicates are certain.
        keys.push_back({v(4), v(8), v(4), v(8), v(3), uint8_t(v(2))});
    }
    std::vector<ConnKey> distinct;
    // The slow pairwise scan is the reference: it keeps the first of each group of equal keys, in
    // list order.
    for (const ConnKey& key : keys) {
        bool seen = false;
        for (const ConnKey& earlier : distinct)
            seen = seen || KeysEqual(earlier, key);
        if (!seen)
            distinct.push_back(key);
    }

    ConnKeyIndex index;
    // Shrinks the caller's list in place; the positions Find returns refer to the shortened list.
    index.IndexDistinct(keys);
    ASSERT_EQ(keys.size(), distinct.size());
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const ConnKey& a = keys[i];
        const ConnKey& b = distinct[i];
        // Compares every field instead of calling KeysEqual, which ignores a UDP key's state and
        // remote end and so could not tell the first duplicate from a later one.
        ASSERT_TRUE(a.localAddr == b.localAddr && a.localPort == b.localPort &&
                    a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state &&
                    a.udp == b.udp)
            << i;
        ASSERT_EQ(index.Find(distinct[i]), i) << i;
    }
    // The drawn values stay below 8, so a key of nines cannot be in the list.
    EXPECT_EQ(index.Find({9, 9, 9, 9, 9, 0}), ConnKeyIndex::npos);
    ConnKeyIndex empty;
    EXPECT_EQ(empty.Find(keys[0]), ConnKeyIndex::npos);
}

} // namespace
} // namespace corvale
