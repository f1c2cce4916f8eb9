// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnRule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// The first rule of the list with ProtocolMatches and KeyMatches for the key, or -1, by walking it.
int64_t FirstMatchingRule(const ConnRuleList& rules, const ConnKey& key);
// The same for a row of either family (RowMatches).
int64_t FirstMatchingRule(const ConnRuleList& rules, const RuleRow& row);

// Answers FirstMatchingRule for one list over a whole refresh. A short list is walked. A long one
// (Add to monitor on many rows makes one rule per row) is grouped by the fields its rules test,
// each group hashed on those fields, so a look-up costs one probe per group, not one test per rule.
class ConnRuleMatcher
{
public:
    static constexpr size_t kWalkLimit = 8;

    // Makes the matcher answer for rules; costs one comparison when it does already.
    void Sync(const ConnRuleList& rules);
    bool Answers(const ConnRuleList& rules) const { return !m_bRemoved && rules == m_rules; }
    int64_t FirstMatch(const ConnKey& key) const;
    int64_t FirstMatch(const RuleRow& row) const;
    // Leaves rule `index` of the synced list out of later answers, the other indices unchanged, so
    // that many rules can go one by one without an index rebuilt for each.
    void Remove(size_t index);

private:
    struct Fields
    {
        IpAddress localAddr;
        uint32_t localPort = 0;
        IpAddress remoteAddr;
        uint32_t remotePort = 0;
        uint32_t state = 0;
        bool operator==(const Fields&) const = default;
    };
    // The rules of one protocol and address families that test the same fields, ascending, indexed
    // by the hash of the values they test; rules with equal values are visited in ascending order.
    struct Group
    {
        unsigned mask = 0;          // the fields its rules test
        bool tests6 = false;        // it tests an IPv6 address, so no IPv4 key can match
        std::vector<int64_t> rules; // rule indices, ascending
        std::vector<Fields> values; // per rule: the tested values
        std::vector<uint64_t> hashes;
        ConnHashIndex index;
    };

    static unsigned TestedFields(const ConnRule& rule);
    static Fields Project(const RuleRow& row, unsigned mask);

    static uint64_t Hash(const Fields& f);
    // Hash and equality for an IPv4 key, without making a row of it first.
    static uint64_t HashKey(const ConnKey& key, unsigned mask);
    static bool SameAsKey(const Fields& f, const ConnKey& key, unsigned mask);

    ConnRuleList m_rules;
    std::vector<uint8_t> m_removed; // per rule of m_rules
    bool m_bRemoved = false;        // some rule is removed: m_rules is no longer what it answers for
    bool m_indexed = false;
    std::vector<Group> m_groups; // ascending by their first rule
};

} // namespace corvale
