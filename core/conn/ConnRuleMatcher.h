#pragma once

#include "core/conn/ConnRule.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace corvale {

// The first rule of the list with ProtocolMatches and KeyMatches for the key, or -1, by walking it.
int64_t FirstMatchingRule(const ConnRuleList& rules, const ConnKey& key);

// Answers FirstMatchingRule for one list over a whole refresh. A short list is walked. A long one
// (Add to monitor on many rows makes one rule per row) is grouped by the fields its rules test,
// each group hashed on those fields, so a look-up costs one probe per group, not one test per rule.
class ConnRuleMatcher
{
public:
    static constexpr size_t kWalkLimit = 8;

    // Makes the matcher answer for rules; costs one comparison when it does already.
    void Sync(const ConnRuleList& rules);
    bool Answers(const ConnRuleList& rules) const { return rules == m_rules; }
    int64_t FirstMatch(const ConnKey& key) const;

private:
    struct Fields
    {
        uint32_t localAddr = 0;
        uint32_t localPort = 0;
        uint32_t remoteAddr = 0;
        uint32_t remotePort = 0;
        uint32_t state = 0;
        bool operator==(const Fields&) const = default;
    };
    struct FieldsHash
    {
        size_t operator()(const Fields& f) const;
    };
    struct Group
    {
        unsigned mask = 0;                                     // the fields its rules test
        int64_t first = -1;                                    // its lowest rule index
        std::unordered_map<Fields, int64_t, FieldsHash> rules; // tested values -> lowest rule index
    };

    static unsigned TestedFields(const ConnRule& rule);
    static Fields Project(const ConnKey& key, unsigned mask);

    ConnRuleList m_rules;
    bool m_indexed = false;
    std::vector<Group> m_groups; // ascending by first
};

} // namespace corvale
