// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "core/conn/IpAddress.h"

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
    // An IPv6 address field: its family V6, its bytes here and the 32-bit value 0. IPv4 fields
    // keep the family V4 and these bytes zero, so rules of IPv4 addresses are as they always were.
    IpFamily localFamily = IpFamily::V4;
    IpFamily remoteFamily = IpFamily::V4;
    Ip6Bytes localAddr6{};
    Ip6Bytes remoteAddr6{};

    bool operator==(const ConnRule&) const = default;
};

using ConnRuleList = std::vector<ConnRule>;

// The address fields as values of either family, and setting them in that form.
IpAddress RuleLocalAddress(const ConnRule& rule);
IpAddress RuleRemoteAddress(const ConnRule& rule);
void SetRuleLocalAddress(ConnRule& rule, const IpAddress& addr);
void SetRuleRemoteAddress(ConnRule& rule, const IpAddress& addr);

// What a rule is tested against: a connection of either family. Ports in network order in the
// low 16 bits, as in ConnKey.
struct RuleRow
{
    IpAddress localAddr;
    uint32_t localPort = 0;
    IpAddress remoteAddr;
    uint32_t remotePort = 0;
    uint32_t state = 0;
    bool udp = false;
};
RuleRow RuleRowOf(const ConnKey& key);

bool ProtocolMatches(const ConnRule& rule, bool udp);
// An address field matches an address of its own family only; an unused one matches both.
bool KeyMatches(const ConnRule& rule, const ConnKey& key);
bool RowMatches(const ConnRule& rule, const RuleRow& row);
ConnRule RuleFromConnection(const ConnKey& key);
ConnRule RuleFromRow(const RuleRow& row);
// The five use flags and five values (addresses with their family) equal, protocol and action not
// compared.
bool SameRuleFields(const ConnRule& a, const ConnRule& b);

} // namespace corvale
