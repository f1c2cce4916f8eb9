// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnRuleMatcher.h"

#include "core/conn/ConnKeyIndex.h"

#include <map>
#include <tuple>

namespace corvale {

namespace {

constexpr unsigned BitLocalAddr = 1;
constexpr unsigned BitLocalPort = 2;
constexpr unsigned BitRemoteAddr = 4;
constexpr unsigned BitRemotePort = 8;
constexpr unsigned BitState = 16;

// An address and a port as one word to hash: an IPv4 address as the value it always was, an IPv6
// one folded from its bytes. Both families never share a group, so their words need not differ.
uint64_t AddressPortWord(const IpAddress& addr, uint32_t port)
{
    if (!addr.IsV6())
        return (uint64_t(addr.V4Value()) << 32) | port;
    return FoldAddress6(addr.bytes) ^ port;
}

uint64_t HashWords(uint64_t local, uint64_t remote, uint32_t state)
{
    return HashMix(HashMix(HashMix(local) ^ remote) ^ state);
}

} // namespace

int64_t FirstMatchingRule(const ConnRuleList& rules, const ConnKey& key)
{
    for (size_t i = 0; i < rules.size(); ++i) {
        if (ProtocolMatches(rules[i], key.udp != 0) && KeyMatches(rules[i], key))
            return int64_t(i);
    }
    return -1;
}

int64_t FirstMatchingRule(const ConnRuleList& rules, const RuleRow& row)
{
    for (size_t i = 0; i < rules.size(); ++i) {
        if (ProtocolMatches(rules[i], row.udp) && RowMatches(rules[i], row))
            return int64_t(i);
    }
    return -1;
}

uint64_t ConnRuleMatcher::Hash(const Fields& f)
{
    return HashWords(AddressPortWord(f.localAddr, f.localPort), AddressPortWord(f.remoteAddr, f.remotePort),
                     f.state);
}

// The hash Hash gives the projection of the key as an IPv4 row.
uint64_t ConnRuleMatcher::HashKey(const ConnKey& key, unsigned mask)
{
    const uint64_t localAddr = (mask & BitLocalAddr) ? key.localAddr : 0;
    const uint64_t localPort = (mask & BitLocalPort) ? key.localPort : 0;
    const uint64_t remoteAddr = (mask & BitRemoteAddr) ? key.remoteAddr : 0;
    const uint64_t remotePort = (mask & BitRemotePort) ? key.remotePort : 0;
    return HashWords(localAddr << 32 | localPort, remoteAddr << 32 | remotePort,
                     (mask & BitState) ? key.state : 0);
}

// For values of a group that tests no IPv6 address.
bool ConnRuleMatcher::SameAsKey(const Fields& f, const ConnKey& key, unsigned mask)
{
    return f.localAddr.V4Value() == ((mask & BitLocalAddr) ? key.localAddr : 0) &&
           f.localPort == ((mask & BitLocalPort) ? key.localPort : 0) &&
           f.remoteAddr.V4Value() == ((mask & BitRemoteAddr) ? key.remoteAddr : 0) &&
           f.remotePort == ((mask & BitRemotePort) ? key.remotePort : 0) &&
           f.state == ((mask & BitState) ? key.state : 0);
}

unsigned ConnRuleMatcher::TestedFields(const ConnRule& rule)
{
    unsigned mask = (rule.useLocalAddr ? BitLocalAddr : 0) | (rule.useLocalPort ? BitLocalPort : 0) |
                    (rule.useState ? BitState : 0);
    // KeyMatches looks at the remote fields of TCP rules only.
    if (rule.protocol == RuleTcp)
        mask |= (rule.useRemoteAddr ? BitRemoteAddr : 0) | (rule.useRemotePort ? BitRemotePort : 0);
    return mask;
}

ConnRuleMatcher::Fields ConnRuleMatcher::Project(const RuleRow& row, unsigned mask)
{
    Fields f;
    if (mask & BitLocalAddr)
        f.localAddr = row.localAddr;
    f.localPort = (mask & BitLocalPort) ? row.localPort : 0;
    if (mask & BitRemoteAddr)
        f.remoteAddr = row.remoteAddr;
    f.remotePort = (mask & BitRemotePort) ? row.remotePort : 0;
    f.state = (mask & BitState) ? row.state : 0;
    return f;
}

void ConnRuleMatcher::Sync(const ConnRuleList& rules)
{
    if (!m_bRemoved && Answers(rules))
        return;
    m_rules = rules;
    m_bRemoved = false;
    m_removed.assign(m_rules.size(), 0);
    m_groups.clear();
    m_indexed = m_rules.size() > kWalkLimit;
    if (!m_indexed)
        return;

    // One group per protocol, tested fields and families of the tested addresses; a rule of
    // another protocol number never matches. A row's projection carries its families, so a group
    // of the other family finds no equal values.
    std::map<std::tuple<int32_t, unsigned, IpFamily, IpFamily>, size_t> groupOf;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const ConnRule& rule = m_rules[i];
        if (rule.protocol != RuleTcp && rule.protocol != RuleUdp && rule.protocol != RuleAny)
            continue;
        RuleRow values;
        values.localAddr = RuleLocalAddress(rule);
        values.localPort = rule.localPort;
        values.remoteAddr = RuleRemoteAddress(rule);
        values.remotePort = rule.remotePort;
        values.state = rule.state;
        const unsigned mask = TestedFields(rule);
        const Fields projected = Project(values, mask);
        auto [it, added] = groupOf.try_emplace(
            {rule.protocol, mask, projected.localAddr.family, projected.remoteAddr.family}, m_groups.size());
        if (added) {
            m_groups.emplace_back();
            m_groups.back().mask = mask;
            m_groups.back().tests6 = projected.localAddr.IsV6() || projected.remoteAddr.IsV6();
        }
        Group& group = m_groups[it->second];
        group.rules.push_back(int64_t(i));
        group.values.push_back(projected);
        group.hashes.push_back(Hash(group.values.back()));
    }
    // Groups were made in order of their first rule, so m_groups is ascending by it already. The
    // indexes refer to the groups' hashes, which stay where they are from here on.
    for (Group& group : m_groups)
        group.index.Build(group.hashes);
}

void ConnRuleMatcher::Remove(size_t index)
{
    if (index < m_removed.size()) {
        m_removed[index] = 1;
        m_bRemoved = true;
    }
}

int64_t ConnRuleMatcher::FirstMatch(const ConnKey& key) const
{
    if (key.IsV6())
        return FirstMatch(RuleRowOf(key));
    if (!m_indexed) {
        for (size_t i = 0; i < m_rules.size(); ++i) {
            if (!m_removed[i] && ProtocolMatches(m_rules[i], key.udp != 0) && KeyMatches(m_rules[i], key))
                return int64_t(i);
        }
        return -1;
    }
    // An IPv4 key: groups testing an IPv6 address are passed over, the rest probed with the key's
    // own values.
    int64_t best = -1;
    for (const Group& group : m_groups) {
        if (best >= 0 && group.rules.front() >= best)
            break;
        if (group.tests6 || !ProtocolMatches(m_rules[size_t(group.rules.front())], key.udp != 0))
            continue;
        group.index.Visit(HashKey(key, group.mask), [&](uint32_t entry) {
            const int64_t rule = group.rules[entry];
            if (m_removed[size_t(rule)] || !SameAsKey(group.values[entry], key, group.mask))
                return false;
            if (best < 0 || rule < best)
                best = rule;
            return true; // the first alive one of the group is its answer
        });
    }
    return best;
}

int64_t ConnRuleMatcher::FirstMatch(const RuleRow& row) const
{
    if (!m_indexed) {
        for (size_t i = 0; i < m_rules.size(); ++i) {
            if (!m_removed[i] && ProtocolMatches(m_rules[i], row.udp) && RowMatches(m_rules[i], row))
                return int64_t(i);
        }
        return -1;
    }
    int64_t best = -1;
    for (const Group& group : m_groups) {
        if (best >= 0 && group.rules.front() >= best)
            break;
        if (!ProtocolMatches(m_rules[size_t(group.rules.front())], row.udp))
            continue;
        const Fields values = Project(row, group.mask);
        const Fields& first = group.values.front();
        if (values.localAddr.family != first.localAddr.family ||
            values.remoteAddr.family != first.remoteAddr.family)
            continue;
        group.index.Visit(Hash(values), [&](uint32_t entry) {
            const int64_t rule = group.rules[entry];
            if (m_removed[size_t(rule)] || !(group.values[entry] == values))
                return false;
            if (best < 0 || rule < best)
                best = rule;
            return true; // the first alive one of the group is its answer
        });
    }
    return best;
}

} // namespace corvale
