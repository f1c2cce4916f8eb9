// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace corvale::test {

namespace {

// Starts the one QApplication the widget tests share and keeps a copy of what Qt logs from then
// on. The environment installs Record before it makes the application, so messages from that
// construction are kept too. Record appends category and text to a shared list, then passes the
// message on to the earlier handler; TakeLoggedMessages removes one category's entries under the
// same mutex.
std::mutex g_lock;
std::vector<std::pair<QString, QString>> g_messages;
QtMessageHandler g_previous = nullptr;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        std::lock_guard lock(g_lock);
        g_messages.emplace_back(QString::fromUtf8(context.category ? context.category : ""), message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

// One QApplication for the whole program, made before the first test and gone after the last.
class QtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_previous = qInstallMessageHandler(Record);
        // QApplication keeps references to argc and argv for its whole life, so all three are
        // static.
        static int argc = 1;
        static char name[] = "corvale-ui-test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

QStringList TakeLoggedMessages(const char* category)
{
    std::lock_guard lock(g_lock);
    QStringList taken;
    const QString wanted = QString::fromUtf8(category);
    std::erase_if(g_messages, [&](const auto& entry) {
        if (entry.first != wanted)
            return false;
        taken << entry.second;
        return true;
    });
    return taken;
}

} // namespace corvale::test
