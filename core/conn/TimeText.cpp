// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/TimeText.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace corvale {

std::tm LocalTime(std::time_t t)
{
    std::tm tm{};
    // A failed conversion yields an all-zero tm, not a half-filled one.
    if (!localtime_r(&t, &tm))
        tm = std::tm{};
    return tm;
}

std::string FormatClassicTime(const std::tm& tm, const char* format)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&tm, format);
    return text.str();
}

std::string HeaderDate(const std::tm& tm)
{
    return FormatClassicTime(tm, "%A, %B %d, %Y");
}

std::string HeaderTime(const std::tm& tm)
{
    return FormatClassicTime(tm, "%H:%M:%S");
}

} // namespace corvale
