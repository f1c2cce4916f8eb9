// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/ManageLog.h"

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace corvale::test {

// One line a manager logged: its text and code.
struct LoggedLine
{
    std::string text;
    int code = kNoCode;

    bool operator==(const LoggedLine&) const = default;
};

// Keeps the lines a manager logs, in order; from any thread.
class RecordingManageLog : public ManageLog
{
public:
    void LogMessage(const std::string& text, int code) override
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back({text, code});
    }
    std::vector<LoggedLine> Take()
    {
        std::lock_guard lock(m_lock);
        std::vector<LoggedLine> lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    std::mutex m_lock;
    std::vector<LoggedLine> m_lines;
};

inline void PrintTo(const LoggedLine& line, std::ostream* os)
{
    *os << '"' << line.text << "\" (" << line.code << ')';
}

} // namespace corvale::test
