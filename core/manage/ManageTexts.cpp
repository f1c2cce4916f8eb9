// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/ManageTexts.h"

#include <cstring>

namespace corvale {

namespace {

std::string Replace(const char* format, const char* mark, const std::vector<std::string>& values)
{
    const size_t markLength = std::strlen(mark);
    std::string text;
    size_t next = 0;
    for (const char* p = format; *p != '\0';) {
        if (std::strncmp(p, mark, markLength) == 0 && next < values.size()) {
            text += values[next++];
            p += markLength;
        } else {
            text += *p++;
        }
    }
    return text;
}

} // namespace

std::string FillText(const char* format, const std::vector<std::string>& values)
{
    return Replace(format, "%s", values);
}

std::string FillHex(const char* format, uint32_t number)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    do {
        hex.insert(hex.begin(), kDigits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return Replace(format, "%x", {hex});
}

} // namespace corvale
