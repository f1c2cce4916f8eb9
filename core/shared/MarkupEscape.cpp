// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/MarkupEscape.h"

namespace corvale {

std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes)
{
    const bool escapeQuotes = quotes == MarkupQuotes::Escape;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += escapeQuotes ? "&quot;" : "\"";
            break;
        case '\'':
            out += escapeQuotes ? "&#39;" : "'";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace corvale
