// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnRule.h"

namespace corvale {

// Tests connections against rules and builds rules out of connections, for IPv4 and IPv6 alike. A
// rule stores each address as a family, a 32-bit value and IPv6 bytes; the getters and setters
// here turn those three into one IpAddress and back. An IPv4 key is compared with the rule's raw
// fields directly, while an IPv6 key first becomes a RuleRow and takes the row path. Both paths
// have to give the same answers, so a change to one belongs in the other too.
IpAddress RuleLocalAddress(const ConnRule& rule)
{
    return rule.localFamily == IpFamily::V6 ? IpAddress::V6(rule.localAddr6) : IpAddress::V4(rule.localAddr);
}

IpAddress RuleRemoteAddress(const ConnRule& rule)
{
    return rule.remoteFamily == IpFamily::V6 ? IpAddress::V6(rule.remoteAddr6)
                                             : IpAddress::V4(rule.remoteAddr);
}

void SetRuleLocalAddress(ConnRule& rule, const IpAddress& addr)
{
    rule.localFamily = addr.family;
    rule.localAddr = addr.V4Value();
    // Clearing the bytes for an IPv4 address matters when the rule held an IPv6 one before:
    // SameRuleFields compares them, so leftovers would make equal rules differ.
    rule.localAddr6 = addr.IsV6() ? addr.bytes : Ip6Bytes{};
}

void SetRuleRemoteAddress(ConnRule& rule, const IpAddress& addr)
{
    rule.remoteFamily = addr.family;
    rule.remoteAddr = addr.V4Value();
    rule.remoteAddr6 = addr.IsV6() ? addr.bytes : Ip6Bytes{};
}

RuleRow RuleRowOf(const ConnKey& key)
{
    RuleRow row;
    row.localAddr = KeyLocalAddress(key);
    row.localPort = key.localPort;
    row.remoteAddr = KeyRemoteAddress(key);
    row.remotePort = key.remotePort;
    row.state = key.state;
    row.udp = key.udp != 0;
    return row;
}

// A protocol number outside the three known ones matches nothing.
bool ProtocolMatches(const ConnRule& rule, bool udp)
{
    return rule.protocol == RuleAny || (rule.protocol == RuleTcp && !udp) ||
           (rule.protocol == RuleUdp && udp);
}

// The protocol is not checked against the key here, so callers pair this with ProtocolMatches. A
// rule with no use flag set matches every key.
bool KeyMatches(const ConnRule& rule, const ConnKey& key)
{
    if (key.IsV6())
        return RowMatches(rule, RuleRowOf(key));
    // An IPv6 address field never matches an IPv4 key.
    if (rule.useLocalAddr && (rule.localFamily != IpFamily::V4 || rule.localAddr != key.localAddr))
        return false;
    if (rule.useLocalPort && rule.localPort != key.localPort)
        return false;
    if (rule.useState && rule.state != key.state)
        return false;
    // The rule pages turn every rule with a remote field into a TCP rule, so only TCP rules look there.
    if (rule.protocol != RuleTcp)
        return true;
    if (rule.useRemoteAddr && (rule.remoteFamily != IpFamily::V4 || rule.remoteAddr != key.remoteAddr))
        return false;
    if (rule.useRemotePort && rule.remotePort != key.remotePort)
        return false;
    return true;
}

bool RowMatches(const ConnRule& rule, const RuleRow& row)
{
    if (rule.useLocalAddr && RuleLocalAddress(rule) != row.localAddr)
        return false;
    if (rule.useLocalPort && rule.localPort != row.localPort)
        return false;
    if (rule.useState && rule.state != row.state)
        return false;
    // A RuleAny rule with useRemotePort set therefore matches whatever the remote port is.
    // ConnRuleMatcher::TestedFields drops the same fields and has to stay in step.
    if (rule.protocol != RuleTcp)
        return true;
    if (rule.useRemoteAddr && RuleRemoteAddress(rule) != row.remoteAddr)
        return false;
    if (rule.useRemotePort && rule.remotePort != row.remotePort)
        return false;
    return true;
}

ConnRule RuleFromConnection(const ConnKey& key)
{
    if (key.IsV6())
        return RuleFromRow(RuleRowOf(key));
    ConnRule rule;
    rule.protocol = key.udp ? RuleUdp : RuleTcp;
    rule.useLocalAddr = true;
    rule.useLocalPort = true;
    rule.useRemoteAddr = !key.udp;
    rule.useRemotePort = !key.udp;
    // The state is tested as well, so the rule stops matching once the connection moves to another
    // state.
    rule.useState = true;
    rule.localAddr = key.localAddr;
    rule.localPort = key.localPort;
    // Copied for UDP too, although its use flags are off; SameRuleFields still compares the value.
    rule.remoteAddr = key.remoteAddr;
    rule.remotePort = key.remotePort;
    rule.state = key.state;
    rule.action = ActionAlarm;
    return rule;
}

ConnRule RuleFromRow(const RuleRow& row)
{
    ConnRule rule;
    rule.protocol = row.udp ? RuleUdp : RuleTcp;
    rule.useLocalAddr = true;
    rule.useLocalPort = true;
    rule.useRemoteAddr = !row.udp;
    rule.useRemotePort = !row.udp;
    rule.useState = true;
    SetRuleLocalAddress(rule, row.localAddr);
    rule.localPort = row.localPort;
    SetRuleRemoteAddress(rule, row.remoteAddr);
    rule.remotePort = row.remotePort;
    rule.state = row.state;
    rule.action = ActionAlarm;
    return rule;
}

// Values count even where their flag is off: two rules that ignore the local port but hold 0 and
// 80 in it are not the same.
bool SameRuleFields(const ConnRule& a, const ConnRule& b)
{
    return a.useLocalAddr == b.useLocalAddr && a.useLocalPort == b.useLocalPort &&
           a.useRemoteAddr == b.useRemoteAddr && a.useRemotePort == b.useRemotePort &&
           a.useState == b.useState && a.localAddr == b.localAddr && a.localPort == b.localPort &&
           a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state &&
           a.localFamily == b.localFamily && a.remoteFamily == b.remoteFamily &&
           a.localAddr6 == b.localAddr6 && a.remoteAddr6 == b.remoteAddr6;
}

} // namespace corvale
