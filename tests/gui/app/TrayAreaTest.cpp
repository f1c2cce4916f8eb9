// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon on a real X server whose notification area (trayer) starts after the program, as it
// does at log-on when the program is started from autostart.
#include "gui/app/AppIcons.h"
#include "gui/app/CSysTray.h"
#include "gui/app/ChildProcess.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/app/XServer.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

namespace corvale {
namespace {

std::unique_ptr<test::XServer> g_server;
std::string g_skip;

// The toolkit must meet the X server from its start: the server comes first, then the application.
class XApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (test::FindProgram("trayer").empty()) {
            g_skip = "trayer is missing (scripts/install-deps.sh installs it)";
            return;
        }
        g_server = std::make_unique<test::XServer>();
        if (g_server->Display().empty()) {
            g_skip = g_server->Error();
            return;
        }
        ::setenv("DISPLAY", g_server->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No desktop bus: the icon goes through the X11 notification area protocol.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("WAYLAND_DISPLAY");
        static int argc = 1;
        static char name[] = "corvale-tray-test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset();
        g_server.reset();
    }

private:
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new XApplication);

// A panel at the bottom right with a notification area, started when the test says so.
std::unique_ptr<test::ChildProcess> StartNotificationArea()
{
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{test::FindProgram("trayer"), "--edge", "bottom", "--align", "right",
                                 "--widthtype", "pixel", "--width", "120", "--heighttype", "pixel",
                                 "--height", "28"},
        std::map<std::string, std::string>{});
}

bool Embedded(CSysTray& tray)
{
    return tray.IsAvailable() && !tray.TrayIcon().geometry().isEmpty();
}

class TrayArea : public test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty())
            GTEST_SKIP() << g_skip;
        MainFrameFixture::SetUp();
    }
};

TEST_F(TrayArea, TheIconAppearsWhenTheNotificationAreaStartsLater)
{
    CSysTray tray;
    ASSERT_TRUE(tray.Create(AppIcon(), "Corvale"));
    EXPECT_TRUE(tray.IsShown());
    QTest::qWait(200);
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(tray.IsAvailable());

    const auto area = StartNotificationArea();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Embedded(tray); }, 15000))
        << "the icon was not embedded; trayer said:\n"
        << area->Stderr();
    EXPECT_TRUE(area->Running());
}

TEST_F(TrayArea, HidingOnMinimiseBeginsWithTheNotificationArea)
{
    const uint8_t on = 1;
    Store("Option.Interface.Hide", REG_BINARY, &on, 1);
    CMainFrame& frame = Start();
    ASSERT_TRUE(frame.isVisible());

    // No notification area yet: hiding would lose the window, so minimising keeps it.
    frame.ToggleMinimized();
    Settle();
    EXPECT_TRUE(frame.isVisible());
    frame.ToggleMinimized();
    Settle();
    ASSERT_TRUE(frame.isVisible());
    ASSERT_FALSE(frame.IsMinimizedFlag());

    const auto area = StartNotificationArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Embedded(*frame.Tray()); }, 15000)) << area->Stderr();
    frame.ToggleMinimized();
    Settle();
    EXPECT_FALSE(frame.isVisible()) << "only the tray icon should be left";
    EXPECT_TRUE(frame.IsMinimizedFlag());
    // A left click on the icon brings the window back.
    emit frame.Tray()->leftButtonDown();
    Settle();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.IsMinimizedFlag());
}

} // namespace
} // namespace corvale
