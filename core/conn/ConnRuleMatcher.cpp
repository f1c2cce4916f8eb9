#include "core/conn/ConnRuleMatcher.h"

#include "core/conn/ConnKeyIndex.h"

#include <map>

namespace corvale {

namespace {

constexpr unsigned BitLocalAddr = 1;
constexpr unsigned BitLocalPort = 2;
constexpr unsigned BitRemoteAddr = 4;
constexpr unsigned BitRemotePort = 8;
constexpr unsigned BitState = 16;

} // namespace

int64_t FirstMatchingRule(const ConnRuleList& rules, const ConnKey& key)
{
    for (size_t i = 0; i < rules.size(); ++i) {
        if (ProtocolMatches(rules[i], key.udp != 0) && KeyMatches(rules[i], key))
            return int64_t(i);
    }
    return -1;
}

uint64_t ConnRuleMatcher::Hash(const Fields& f)
{
    uint64_t h = HashMix((uint64_t(f.localAddr) << 32) | f.localPort);
    h = HashMix(h ^ ((uint64_t(f.remoteAddr) << 32) | f.remotePort));
    return HashMix(h ^ f.state);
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

ConnRuleMatcher::Fields ConnRuleMatcher::Project(const ConnKey& key, unsigned mask)
{
    Fields f;
    f.localAddr = (mask & BitLocalAddr) ? key.localAddr : 0;
    f.localPort = (mask & BitLocalPort) ? key.localPort : 0;
    f.remoteAddr = (mask & BitRemoteAddr) ? key.remoteAddr : 0;
    f.remotePort = (mask & BitRemotePort) ? key.remotePort : 0;
    f.state = (mask & BitState) ? key.state : 0;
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

    // One group per protocol and tested fields; a rule of another protocol number never matches.
    std::map<std::pair<int32_t, unsigned>, size_t> groupOf;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const ConnRule& rule = m_rules[i];
        if (rule.protocol != RuleTcp && rule.protocol != RuleUdp && rule.protocol != RuleAny)
            continue;
        ConnKey values;
        values.localAddr = rule.localAddr;
        values.localPort = rule.localPort;
        values.remoteAddr = rule.remoteAddr;
        values.remotePort = rule.remotePort;
        values.state = rule.state;
        const unsigned mask = TestedFields(rule);
        auto [it, added] = groupOf.try_emplace({rule.protocol, mask}, m_groups.size());
        if (added) {
            m_groups.emplace_back();
            m_groups.back().mask = mask;
        }
        Group& group = m_groups[it->second];
        group.rules.push_back(int64_t(i));
        group.values.push_back(Project(values, mask));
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
    if (!m_indexed) {
        for (size_t i = 0; i < m_rules.size(); ++i) {
            if (!m_removed[i] && ProtocolMatches(m_rules[i], key.udp != 0) && KeyMatches(m_rules[i], key))
                return int64_t(i);
        }
        return -1;
    }
    int64_t best = -1;
    for (const Group& group : m_groups) {
        if (best >= 0 && group.rules.front() >= best)
            break;
        if (!ProtocolMatches(m_rules[size_t(group.rules.front())], key.udp != 0))
            continue;
        const Fields values = Project(key, group.mask);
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
