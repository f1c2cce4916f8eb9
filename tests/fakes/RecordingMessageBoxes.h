// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/widgets/MessageBoxes.h"

#include <QMessageBox>
#include <vector>

namespace corvale::test {

// Keeps the message boxes the program shows instead of showing them.
class RecordingMessageBoxes : public MessageBoxes
{
public:
    struct Record
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
    };

    void Critical(QWidget*, const QString& title, const QString& text) override
    {
        m_records.push_back({QMessageBox::Critical, title, text});
    }
    void Warning(QWidget*, const QString& title, const QString& text) override
    {
        m_records.push_back({QMessageBox::Warning, title, text});
    }
    void Information(QWidget*, const QString& title, const QString& text) override
    {
        m_records.push_back({QMessageBox::Information, title, text});
    }

    // The boxes shown since the last call.
    std::vector<Record> takeRecords()
    {
        std::vector<Record> records;
        records.swap(m_records);
        return records;
    }

private:
    std::vector<Record> m_records;
};

} // namespace corvale::test
