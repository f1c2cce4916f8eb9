#include "core/conn/ConnRule.h"

namespace corvale {

bool ProtocolMatches(const ConnRule& rule, bool udp)
{
    return rule.protocol == RuleAny || (rule.protocol == RuleTcp && !udp) ||
           (rule.protocol == RuleUdp && udp);
}

bool KeyMatches(const ConnRule& rule, const ConnKey& key)
{
    if (rule.useLocalAddr && rule.localAddr != key.localAddr)
        return false;
    if (rule.useLocalPort && rule.localPort != key.localPort)
        return false;
    if (rule.useState && rule.state != key.state)
        return false;
    // The rule pages turn every rule with a remote field into a TCP rule, so only TCP rules look there.
    if (rule.protocol != RuleTcp)
        return true;
    if (rule.useRemoteAddr && rule.remoteAddr != key.remoteAddr)
        return false;
    if (rule.useRemotePort && rule.remotePort != key.remotePort)
        return false;
    return true;
}

ConnRule RuleFromConnection(const ConnKey& key)
{
    ConnRule rule;
    rule.protocol = key.udp ? RuleUdp : RuleTcp;
    rule.useLocalAddr = true;
    rule.useLocalPort = true;
    rule.useRemoteAddr = !key.udp;
    rule.useRemotePort = !key.udp;
    rule.useState = true;
    rule.localAddr = key.localAddr;
    rule.localPort = key.localPort;
    rule.remoteAddr = key.remoteAddr;
    rule.remotePort = key.remotePort;
    rule.state = key.state;
    rule.action = ActionAlarm;
    return rule;
}

bool SameRuleFields(const ConnRule& a, const ConnRule& b)
{
    return a.useLocalAddr == b.useLocalAddr && a.useLocalPort == b.useLocalPort &&
           a.useRemoteAddr == b.useRemoteAddr && a.useRemotePort == b.useRemotePort &&
           a.useState == b.useState && a.localAddr == b.localAddr && a.localPort == b.localPort &&
           a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state;
}

} // namespace corvale
