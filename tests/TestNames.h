// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace corvale::test {

// A case's description as the name of its test ("same TCP key" -> "SameTCPKey"): letters and digits
// only, each word begun with a capital, so that CTest lists the case by what it checks.
inline std::string TestNameOf(std::string_view words)
{
    std::string name;
    bool wordStart = true;
    for (const char ch : words) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(c)) : ch;
        wordStart = false;
    }
    return name;
}

} // namespace corvale::test
