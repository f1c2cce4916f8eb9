// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/ManageLog.h"

#include "core/conn/TimeText.h"
#include "platform/SystemError.h"

namespace corvale {

namespace {

constexpr const char* kTimeFormat = "[%H:%M:%S] ";
constexpr const char* kLineEnd = "\r\n";

} // namespace

std::string LogEntryText(const std::tm& localTime, const std::string& text, int code)
{
    std::string entry = FormatClassicTime(localTime, kTimeFormat) + text + kLineEnd;
    if (code != kNoCode)
        entry += FormatSystemError(code) + kLineEnd;
    return entry;
}

} // namespace corvale
