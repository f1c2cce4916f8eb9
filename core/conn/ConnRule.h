#pragma once

#include "core/conn/ConnTypes.h"

#include <cstdint>
#include <vector>

namespace corvale {

enum RuleProtocol : int32_t
{
    RuleTcp = 0,
    RuleUdp = 1,
    RuleAny = 2
};
enum RuleAction : int32_t
{
    ActionAlarm = 0,
    ActionClose = 1
};

struct ConnRule
{
    int32_t protocol = RuleAny;
    bool useLocalAddr = false;
    bool useLocalPort = false;
    bool useRemoteAddr = false;
    bool useRemotePort = false;
    bool useState = false;
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
    uint32_t state = 0;
    int32_t action = ActionAlarm;

    bool operator==(const ConnRule&) const = default;
};

using ConnRuleList = std::vector<ConnRule>;

bool ProtocolMatches(const ConnRule& rule, bool udp);
bool KeyMatches(const ConnRule& rule, const ConnKey& key);
ConnRule RuleFromConnection(const ConnKey& key);
// The five use flags and five values equal, protocol and action not compared.
bool SameRuleFields(const ConnRule& a, const ConnRule& b);

} // namespace corvale
