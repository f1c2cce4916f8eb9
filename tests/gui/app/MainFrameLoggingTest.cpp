// SPDX-License-Identifier: GPL-3.0-or-later
// Connection logging in the program's window: File > Logging... opens its dialog, whose Browse asks
// the frame's file dialog; logging starts with the frame as stored, and a block that cannot be
// written is told in the status bar.
#include "core/conn/ConnLogSettings.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"
#include "gui/conn/CDlgLogging.h"
#include "platform/SystemError.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using test::MainFrameFixture;

// An upper bound for qWaitFor, which returns as soon as its condition holds, so a passing test
// does not spend the full ten seconds.
constexpr int kWaitMs = 10000;

TEST_F(MainFrameFixture, LoggingCommandOpensTheDialog)
{
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.Commands()->State(ID_LOGGING).enabled);
    // The path is given before the command runs, because Browse is clicked while the dialog's own
    // event loop is holding this function up.
    files.Answer(QStringLiteral("/tmp/chosen.txt"));
    bool shown = false;
    // Execute does not return until the modal dialog closes. The zero timer is therefore set first
    // and fires inside the dialog's loop, where it has to end with reject. A failed ASSERT leaves
    // just the lambda, so the flag shown tells the test that the dialog was found.
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CDlgLogging*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        auto* enable = dialog->findChild<QAbstractButton*>(QStringLiteral("enableLogging"));
        // The click lands half a height in from the left edge, which is on the indicator: a box 20
        // pixels high is hit at (10, 10). The centre of a wide check box could lie beyond its
        // label and miss.
        QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(enable->height() / 2, enable->height() / 2));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("browseButton")), Qt::LeftButton);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("logPath"))->text(),
                  QStringLiteral("/tmp/chosen.txt"));
        dialog->reject();
    });
    ASSERT_TRUE(frame.Commands()->Execute(ID_LOGGING));
    EXPECT_TRUE(shown);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_TRUE(files.Requests()[0].save);
    EXPECT_EQ(files.Requests()[0].defaultName, QStringLiteral("ConnLogging"));
    EXPECT_FALSE(frame.ConnView()->Logger().Running()) << "Cancel changes nothing";
}

TEST_F(MainFrameFixture, StoredLoggingStartsWithTheFrameAndAFailedWriteIsToldInTheStatusBar)
{
    const std::filesystem::path folder = dir.Path() / "logs";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string file = (folder / "connections.txt").string();
    const uint8_t on = 1;
    Store(kLogEnableValue, REG_BINARY, &on, 1);
    // The text is stored without a terminating zero, as its size is the string's length.
    Store(kLogPathValue, REG_SZ, file.data(), uint32_t(file.size()));

    CMainFrame& frame = Start();
    ConnLogger& logger = frame.ConnView()->Logger();
    ASSERT_TRUE(logger.Running());
    EXPECT_EQ(logger.path, file);
    EXPECT_TRUE(std::filesystem::exists(file));

    // The folder goes: the next block cannot be written.
    std::filesystem::remove_all(folder);
    // Signal asks for a block now instead of waiting for the next regular one. With the folder
    // removed, opening the file fails with ENOENT, which is the code the expected text is built
    // from.
    logger.Signal();
    const QString told = QString::fromStdString(ConnLogger::FailureText(file, ENOENT));
    // The failure reaches the status bar some time after Signal returns, so the pane is polled
    // while events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.StatusPaneText(0) == told; }, kWaitMs))
        << frame.StatusPaneText(0).toStdString();
    EXPECT_TRUE(logger.Running()) << "logging goes on trying";
}

} // namespace
} // namespace corvale
