// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRule.h"

#include <ctime>
#include <string>
#include <string_view>

namespace corvale {

// The rule-file text: header lines and one line per rule, CR LF line ends.
std::string FormatRules(const ConnRuleList& list, bool isMonitor, std::time_t now);
// Empties list, then appends every rule line of text (CR LF or LF lines).
void ParseRules(std::string_view text, ConnRuleList& list);

// File forms; 0 or an errno value. On failure the list is unchanged. Only a regular file of at most
// kMaxReadSize is read, and opening one never waits (EISDIR, ENOTSUP, EFBIG otherwise).
int ReadRules(const std::string& path, ConnRuleList& list);
// Replaces the file in one step, keeping its owner and mode: killed halfway, the old file stays.
int WriteRules(const std::string& path, const ConnRuleList& list, bool isMonitor);

} // namespace corvale
