// SPDX-License-Identifier: GPL-3.0-or-later
// The window against a hive it cannot use and rule files that are no files: it starts, says so once in
// the status bar, and never waits without a bound. An alarm ends the test program if it hangs.
#include "core/shared/CommandIds.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "platform/BoundedChild.h"

#include <QApplication>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {
namespace {

using test::MainFrameFixture;

const QString kIdle = "For help, press F1.";

class SettingsFaults : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        ::alarm(60);
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        ::alarm(0);
    }
    std::string HivePath() const { return reg.HivePath().string(); }
};

TEST_F(SettingsFaults, AFirstStartWritesTheHiveOnce)
{
    Start();
    EXPECT_EQ(reg.WriteCount(), 1u) << "every default of a first start in one write";
    struct stat st;
    ASSERT_EQ(::stat(HivePath().c_str(), &st), 0);
    Stop();
    EXPECT_EQ(reg.WriteCount(), 2u) << "the layout at close in one more";

    Start();
    EXPECT_EQ(reg.WriteCount(), 2u) << "a second start finds every value";
}

TEST_F(SettingsFaults, ALockHeldElsewhereDelaysTheWindowOnlyBrieflyAndIsToldOnce)
{
    test::LockHolder holder(HivePath() + ".lock");
    ASSERT_TRUE(holder.Holding());
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.isVisible());
    const QString told = frame.StatusPaneText(0);
    EXPECT_TRUE(told.startsWith("Settings could not be saved: another process holds the lock on "))
        << told.toStdString();
    // The defaults are in force all the same.
    EXPECT_EQ(QueryInt("MainFrame.LastView"), 102);

    // Told once: a command clears the notice, and the next failed write does not bring it back.
    ASSERT_TRUE(frame.Commands()->Execute(ID_VIEW_VIEWBAR));
    EXPECT_EQ(frame.StatusPaneText(0), kIdle);
    const int32_t width = 123;
    EXPECT_EQ(reg.SetValue(kRootKey, "MainFrame.Folder", REG_DWORD, &width, sizeof width), EWOULDBLOCK);
    Settle();
    EXPECT_EQ(frame.StatusPaneText(0), kIdle);
    EXPECT_FALSE(std::filesystem::exists(HivePath()));

    // Once the other process lets go, what was held back reaches the file with the next write.
    holder.Release();
    Stop();
    Registry fresh(HivePath());
    int32_t lastView = 0;
    uint32_t size = sizeof lastView;
    EXPECT_EQ(fresh.QueryValue(kRootKey, "MainFrame.LastView", nullptr, &lastView, &size), 0);
    EXPECT_EQ(lastView, 102);
}

TEST_F(SettingsFaults, AFifoAsTheHiveIsToldAndLeftAFifo)
{
    ASSERT_EQ(::mkfifo(HivePath().c_str(), 0600), 0);
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(),
              "Settings could not be read or saved (" + HivePath() + ": Operation not supported)");
    EXPECT_TRUE(std::filesystem::is_fifo(HivePath()));
    Stop();
    EXPECT_TRUE(std::filesystem::is_fifo(HivePath()));
}

TEST_F(SettingsFaults, AFifoOpenedAsARuleFileIsRefusedWithTheSystemsText)
{
    CMainFrame& frame = Start();
    const std::string fifo = (dir.Path() / "pipe.monitor").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.Answer(QString::fromStdString(fifo));
    ASSERT_TRUE(frame.Commands()->Execute(ID_FILE_OPEN));
    files.Answer(QString::fromStdString(fifo));
    ASSERT_TRUE(frame.Commands()->Execute(ID_FILE_SAVE));
    const std::vector<test::RecordingMessageBoxes::Record> boxes = messageBoxes.takeRecords();
    ASSERT_EQ(boxes.size(), 2u);
    for (const test::RecordingMessageBoxes::Record& box : boxes)
        EXPECT_TRUE(box.text.contains("Operation not supported")) << box.text.toStdString();
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

} // namespace
} // namespace corvale
