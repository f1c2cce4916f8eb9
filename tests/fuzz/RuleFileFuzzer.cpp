// SPDX-License-Identifier: GPL-3.0-or-later
// Rule files: whatever rules a text gives, written as a rule file and read back, are the same list.
#include "FuzzCheck.h"
#include "core/conn/RuleFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ConnRuleList rules;
    ParseRules(text, rules);
    // Every rule comes from a line of its own.
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    FUZZ_CHECK(rules.size() <= lines);

    for (const bool isMonitor : {true, false}) {
        const std::string written = FormatRules(rules, isMonitor, 1700000000);
        ConnRuleList again = {ConnRule{}};
        ParseRules(written, again);
        FUZZ_CHECK(again == rules);
    }
    return 0;
}
