// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

namespace corvale {

// The code of a log line that has no system text after it.
inline constexpr int kNoCode = -1;

// Where a manager dialog's operations write their outcomes: its message log.
class ManageLog
{
public:
    virtual ~ManageLog() = default;
    // The text, and unless code is kNoCode the system's text for code (0 gives its text for
    // success).
    virtual void LogMessage(const std::string& text, int code) = 0;
};

// One entry of the log as it is appended: "[%H:%M:%S] ", the text and "\r\n", then the system's
// text for code and "\r\n" unless code is kNoCode.
std::string LogEntryText(const std::tm& localTime, const std::string& text, int code);

} // namespace corvale
