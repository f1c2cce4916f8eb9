// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/CMessageLog.h"

#include "core/conn/TimeText.h"

#include <QScrollBar>
#include <QTextCursor>

namespace corvale {

CMessageLog::CMessageLog(QWidget* parent) : QPlainTextEdit(parent), m_clock([] { return std::time(nullptr); })
{
    setObjectName(QStringLiteral("messageLog"));
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void CMessageLog::LogMessage(const std::string& text, int code)
{
    const std::string entry = LogEntryText(LocalTime(m_clock()), text, code);
    m_text += entry;
    // The edit breaks lines at LF alone.
    QString shown = QString::fromStdString(entry);
    shown.remove(QLatin1Char('\r'));
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace corvale
