// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/ManageLog.h"

#include <QPlainTextEdit>
#include <ctime>
#include <functional>
#include <string>

namespace corvale {

// The message log of a manager dialog: a read-only multi-line edit that only grows while the
// dialog is open, each entry time-stamped, scrolled to its end after each.
class CMessageLog : public QPlainTextEdit, public ManageLog
{
    Q_OBJECT

public:
    using Clock = std::function<std::time_t()>;

    explicit CMessageLog(QWidget* parent = nullptr);

    void LogMessage(const std::string& text, int code) override;
    // The log as it was appended, lines ending in CR LF.
    const std::string& Text() const { return m_text; }
    // Where the entries' times come from; the system clock unless a test sets one.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    std::string m_text;
    Clock m_clock;
};

} // namespace corvale
