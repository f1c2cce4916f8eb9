#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "core/conn/ConnRule.h"

namespace corvale {

// The rule-file text: header lines and one line per rule, CR LF line ends.
std::string FormatRules(const ConnRuleList& list, bool isMonitor, std::time_t now);
// Empties list, then appends every rule line of text (CR LF or LF lines).
void ParseRules(std::string_view text, ConnRuleList& list);

// File forms; 0 or an errno value. On failure the list is unchanged.
int ReadRules(const std::string& path, ConnRuleList& list);
int WriteRules(const std::string& path, const ConnRuleList& list, bool isMonitor);

} // namespace corvale
