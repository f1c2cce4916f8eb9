// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CHelpWindow.h"
#include "gui/app/HelpLauncher.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"

#include <QFileInfo>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace corvale::test {
namespace {

namespace fs = std::filesystem;

// Two help pages: the connections page at the shown view's topic, linking to the rules page.
class HelpWindowTest : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        fs::create_directories(help);
        std::ofstream(help / "connections.html")
            << "<html><head><title>Connections</title></head><body><h1 id=\"topic-0x50066\">The list</h1>"
               "<p>See <a href=\"rules.html#filters\">the rules</a>.</p></body></html>";
        std::ofstream(help / "rules.html") << "<html><head><title>Rules</title></head><body><h1 "
                                              "id=\"filters\">Filter rules</h1></body></html>";
    }

    CMainFrame& StartWithHelp()
    {
        CMainFrame& frame = Start();
        frame.SetHelpDirectory(help);
        return frame;
    }

    // A stand-in for the desktop's opener: it records its one argument and exits with the code.
    void FakeOpener(int exitCode)
    {
        fs::create_directories(bin);
        const fs::path script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" > '" << (dir.Path() / "opened").string()
                              << "'\nexit " << exitCode << "\n";
        ::chmod(script.c_str(), 0755);
    }

    std::string Opened()
    {
        std::ifstream in(dir.Path() / "opened");
        std::string line;
        std::getline(in, line);
        return line;
    }

    static void PressHelp(CMainFrame& frame) { QTest::keyClick(frame.ConnView()->List(), Qt::Key_F1); }

    fs::path help = dir.Path() / "help";
    fs::path bin = dir.Path() / "bin";
};

// PATH points at a directory of the test's own for the desktop's opener; restored afterwards.
class ScopedPath
{
public:
    explicit ScopedPath(const fs::path& dir)
        : m_old(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", dir.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

TEST_F(HelpWindowTest, WithoutABrowserThePageOpensInTheOwnWindowItsLinksWorkAndEscapeCloses)
{
    CMainFrame& frame = StartWithHelp();
    frame.Help()->SetOpener([](const QUrl&, const std::function<void()>& failed) { failed(); });
    PressHelp(frame);
    CHelpWindow* window = frame.Help()->Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    QTextBrowser* browser = window->Browser();
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), "connections.html");
    EXPECT_EQ(browser->source().fragment(), "topic-0x50066");
    EXPECT_TRUE(browser->toPlainText().contains("The list"));
    EXPECT_EQ(window->windowTitle(), "Connections - Corvale Help");

    // A link to another help page opens it in the same window.
    QTextCursor link = browser->document()->find("the rules");
    ASSERT_FALSE(link.isNull());
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser->cursorRect(link).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), "rules.html");
    EXPECT_EQ(browser->source().fragment(), "filters");
    EXPECT_TRUE(browser->toPlainText().contains("Filter rules"));

    // Help asked again while it is open: the same window, at the new page.
    frame.Help()->Open(QUrl::fromLocalFile(QString::fromStdString((help / "connections.html").string())));
    EXPECT_EQ(frame.Help()->Window(), window);
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), "connections.html");

    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The desktop's opener run for real, as a script of the test's own on PATH.
TEST_F(HelpWindowTest, TheDesktopOpenerGetsTheUrlAsOneArgumentAndItsFailureOpensTheOwnWindow)
{
    const struct
    {
        const char* what;
        bool present;
        int exitCode;
        bool ownWindow;
    } cases[] = {
        {"the opener succeeds", true, 0, false},
        {"the opener finds no browser", true, 3, true},
        {"the opener fails", true, 4, true},
        {"no opener at all", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bin);
        fs::remove(dir.Path() / "opened");
        fs::create_directories(bin);
        if (c.present)
            FakeOpener(c.exitCode);
        const ScopedPath path(bin);
        CMainFrame& frame = StartWithHelp();
        PressHelp(frame);
        if (c.present) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Opened().empty(); }, 10000));
        }
        // The opener's end is seen a moment after it wrote.
        QTest::qWait(200);
        const bool shown = frame.Help()->Window() != nullptr && frame.Help()->Window()->isVisible();
        EXPECT_EQ(shown, c.ownWindow);
        if (c.present) {
            const QString url =
                QUrl::fromLocalFile(QString::fromStdString((help / "connections.html").string())).toString() +
                "#topic-0x50066";
            EXPECT_EQ(Opened(), "1:" + url.toStdString());
        }
        Stop();
    }
}

} // namespace
} // namespace corvale::test
