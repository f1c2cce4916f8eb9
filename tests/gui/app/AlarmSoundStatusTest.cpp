// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace corvale {
namespace {

namespace fs = std::filesystem;

// The test program lies in a directory of its own with the bundled beep.wav beside it, as the
// program does. ALSA reads a private configuration: none at all (a machine without a sound card)
// unless a test gives the default PCM a file to write.
class AlarmSoundStatus : public test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        m_oldAlsa = old != nullptr ? old : "";
        std::ofstream(dir.Path() / "asound.conf").close();
        ::setenv("ALSA_CONFIG_PATH", (dir.Path() / "asound.conf").c_str(), 1);
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        if (m_oldAlsa.empty())
            ::unsetenv("ALSA_CONFIG_PATH");
        else
            ::setenv("ALSA_CONFIG_PATH", m_oldAlsa.c_str(), 1);
    }

    void UseFileDevice()
    {
        std::ofstream(dir.Path() / "asound.conf")
            << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << Played().string()
            << "\"\n  format \"raw\"\n}\npcm.null { type null }\n";
    }
    fs::path Played() const { return dir.Path() / "played.raw"; }
    static std::string Bundled()
    {
        return QCoreApplication::applicationDirPath().toStdString() + "/beep.wav";
    }
    void StoreSoundFile(const std::string& path)
    {
        ASSERT_EQ(
            reg.SetValue(kConnectionsKey, "General.Sound File", REG_SZ, path.data(), uint32_t(path.size())),
            0);
    }
    // The frame's alarm, then the refresh after its sound has ended.
    void AlarmAndRefresh(CMainFrame& frame)
    {
        frame.RaiseAlarm(ConnItem{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.ConnView()->Sound().Busy(); }, 5000));
        frame.ConnView()->Update();
    }

private:
    std::string m_oldAlsa;
};

TEST_F(AlarmSoundStatus, SoundFileThatCannotBeOpenedIsToldOnceInTheStatusBar)
{
    StoreSoundFile("/no/such/dir/alarm.wav");
    CMainFrame& frame = Start();
    QSignalSpy told(frame.ConnView(), &CConnView::alarmSoundFailed);

    frame.RaiseAlarm(ConnItem{});
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(),
              "Alarm sound cannot be played: /no/such/dir/alarm.wav: No such file or directory");
    AlarmAndRefresh(frame);
    AlarmAndRefresh(frame);
    EXPECT_EQ(told.count(), 1);
}

TEST_F(AlarmSoundStatus, DeviceThatCannotBeOpenedIsToldAtTheNextRefresh)
{
    CMainFrame& frame = Start();
    QSignalSpy told(frame.ConnView(), &CConnView::alarmSoundFailed);
    // The player finds out on its own thread; the refresh after that tells.
    AlarmAndRefresh(frame);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(),
              "Alarm sound cannot be played: audio device \"default\": No such file or directory");
}

// A build tree that moved, or an upgrade into a new directory: the stored default names a file
// that has gone, and the alarm plays the program's own bundled sound.
TEST_F(AlarmSoundStatus, StoredDefaultThatHasGonePlaysTheBundledSound)
{
    ASSERT_TRUE(fs::exists(Bundled()));
    UseFileDevice();
    StoreSoundFile("/no/such/old/build/beep.wav");
    CMainFrame& frame = Start();
    QSignalSpy told(frame.ConnView(), &CConnView::alarmSoundFailed);
    AlarmAndRefresh(frame);
    EXPECT_EQ(told.count(), 0);

    std::ifstream wave(Bundled(), std::ios::binary);
    const std::string sound = std::string(std::istreambuf_iterator<char>(wave), {}).substr(44);
    std::ifstream played(Played(), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(played), {}) == sound) << "the bundled sound";
    // The stored value stays the user's setting.
    char stored[256] = {};
    uint32_t size = sizeof stored;
    ASSERT_EQ(reg.QueryValue(kConnectionsKey, "General.Sound File", nullptr, stored, &size), 0);
    EXPECT_EQ(std::string(stored, size), "/no/such/old/build/beep.wav");
}

} // namespace
} // namespace corvale
