// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRule.h"

#include <string>
#include <vector>

namespace corvale {

// The two rule pages of the connection settings sheet share one design; the Monitor page adds an
// action.
enum class RulePage
{
    Monitor,
    Filter
};

// Columns of a rule page's list; the Filter page has no Action column.
enum RuleColumn : int
{
    RuleColProtocol = 0,
    RuleColLocalAddress = 1,
    RuleColLocalPort = 2,
    RuleColRemoteAddress = 3,
    RuleColRemotePort = 4,
    RuleColStatus = 5,
    RuleColAction = 6,
};

struct RuleColumnSpec
{
    std::string heading;
    int width = 0;
};
std::vector<RuleColumnSpec> RuleListColumns(RulePage page);

// The items of the page's drop-down lists, in order; the first is selected when the page opens.
const std::vector<std::string>& RuleProtocolItems(); // "" (any protocol), "TCP", "UDP"
const std::vector<std::string>& RuleStatusItems();   // "" (any state), the twelve states, "N/A"
const std::vector<std::string>& RuleActionItems();   // "Play sound", "Close"

// What choosing a protocol does to the other fields: a UDP socket has no remote end, and its rows
// carry the state LISTEN.
struct RuleProtocolChoice
{
    bool remoteEnabled = true;
    bool statusEnabled = true;
    int statusItem = -1; // the status item to select; -1 keeps the selection
};
RuleProtocolChoice ChooseRuleProtocol(const std::string& protocol);

// The texts of a page's controls, as Add reads them and a row's activation puts them back.
struct RuleFieldTexts
{
    std::string protocol;
    std::string localAddr;
    std::string localPort;
    std::string remoteAddr;
    std::string remotePort;
    std::string status;
    std::string action; // Monitor page only
};

// One text per column of the page.
using RuleRowTexts = std::vector<std::string>;

// A rule's row as the page shows it when it opens.
RuleRowTexts RuleTexts(const ConnRule& rule, RulePage page);

// A field that Add refuses: its column, its name for the message box's caption, and what is wrong.
struct RuleFieldError
{
    RuleColumn column = RuleColProtocol;
    std::string field;
    std::string text;
};

// The working copy of one rule list as its page edits it, with the texts of its rows in the same
// order. Add reads the fields strictly: an address is an IPv4 address in a form inet_aton takes
// (short forms included) or an IPv6 address, a port a decimal number up to 65535; either may be
// empty or "N/A" for "any". An IPv6 address field makes an IPv6 rule.
class RuleListEditor
{
public:
    enum class AddOutcome
    {
        Nothing,   // every field empty
        Refused,   // a field is wrong; error says which and why
        Duplicate, // the list has a rule with the same protocol, flags and values already
        Added,     // the rule and its row are first in the list now
    };
    struct AddResult
    {
        AddOutcome outcome = AddOutcome::Nothing;
        RuleFieldError error;
    };

    explicit RuleListEditor(RulePage page);

    RulePage Page() const { return m_page; }
    void Load(ConnRuleList rules);
    const ConnRuleList& Rules() const { return m_rules; }
    const std::vector<RuleRowTexts>& Rows() const { return m_rows; }

    AddResult Add(const RuleFieldTexts& fields);
    // Removes the rules of these rows (any order, repeats and rows past the end ignored); answers
    // the rows removed, highest first, so that a list removing them in that order stays in step.
    std::vector<int> Remove(std::vector<int> rows);
    void RemoveAll();
    // A row's texts for the controls; the action is left empty, as the action list keeps its choice.
    RuleFieldTexts FieldsOfRow(int row) const;

private:
    RulePage m_page;
    ConnRuleList m_rules;
    std::vector<RuleRowTexts> m_rows;
};

} // namespace corvale
