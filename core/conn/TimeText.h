// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

namespace corvale {

std::tm LocalTime(std::time_t t);
// strftime in the C locale whatever the process locale is: stored files keep English names.
std::string FormatClassicTime(const std::tm& tm, const char* format);

// The date and time forms of file headers: "%A, %B %d, %Y" and "%H:%M:%S".
std::string HeaderDate(const std::tm& tm);
std::string HeaderTime(const std::tm& tm);

} // namespace corvale
