// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/widgets/FileDialog.h"

#include <deque>
#include <gtest/gtest.h>

namespace corvale::test {

// Answers the frame's file dialogs with the names a test gives it, in their order, and keeps what
// each dialog was asked with. A dialog without an answer fails the test and is cancelled.
class ScriptedFileDialog : public FileDialog
{
public:
    struct Request
    {
        bool save = false;
        QString filter;
        QString defaultSuffix;
        QString defaultName;
    };

    // The next dialog answers name; an empty name cancels it.
    void Answer(const QString& name) { m_answers.push_back(name); }
    const std::vector<Request>& Requests() const { return m_requests; }

    QString GetOpenFileName(QWidget*, const QString& filter) override
    {
        m_requests.push_back({false, filter, {}, {}});
        return Next();
    }
    QString GetSaveFileName(QWidget*, const QString& filter, const QString& defaultSuffix,
                            const QString& defaultName) override
    {
        m_requests.push_back({true, filter, defaultSuffix, defaultName});
        return Next();
    }

private:
    QString Next()
    {
        if (m_answers.empty()) {
            ADD_FAILURE() << "a file dialog was opened that the test did not answer";
            return {};
        }
        QString name = m_answers.front();
        m_answers.pop_front();
        return name;
    }

    std::deque<QString> m_answers;
    std::vector<Request> m_requests;
};

} // namespace corvale::test
