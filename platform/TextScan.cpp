// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextScan.h"

namespace corvale {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view NextLine(std::string_view& text, bool* whole)
{
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // At npos, end + 1 would wrap to 0 and give the same line again.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (whole)
        *whole = end != std::string_view::npos;
    return line;
}

std::string_view NextWord(std::string_view& line)
{
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    const std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

} // namespace corvale
