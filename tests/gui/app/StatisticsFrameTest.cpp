// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics view in the frame: every way to reach it and its commands through the command table.
#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/stats/CStatView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/CSheet.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace corvale {
namespace {

// Drives the statistics view through a whole main frame and checks that commands, toolbar button,
// view bar and menus arrive at the same view. The fixture puts known counters into the fake IP
// source, each test then calls Start(), and the view reads those counters when a command shows or
// refreshes it. Switching back to the connections view between steps makes the next command do the
// switch itself. Calls counted on the fake source tell which view a refresh went to.
class StatisticsFrame : public test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        ip.tcpStats.value.dwActiveOpens = 7;
        ip.icmpStats.value.in.dwEchos = 2;
    }
    CStatView* StatView(CMainFrame& frame)
    {
        // Null when the frame has no view under that number or it is of another class, so each
        // test asserts the result before using it.
        return qobject_cast<CStatView*>(frame.ViewFrame()->GetView(VIEW_STATISTICS));
    }
    // The captions as the menu shows them: each menu puts its own on the shared actions as it opens.
    QStringList Actions(QMenu* menu)
    {
        // Emitted by hand because the menu is not popped up here; the texts must be read after it.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

TEST_F(StatisticsFrame, ViewCommandsSwitchToTheViewAndShowItsStatus)
{
    CMainFrame& frame = Start();
    CStatView* view = StatView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_CONNECTIONS);
    CommandTable& commands = *frame.Commands();

    // The row counts belong together: 15 + 5 + 23 + 26 = 69, so the last case shows the four
    // protocols' rows in one list.
    const struct
    {
        int id;
        const char* caption;
        int rows;
    } cases[] = {
        {ID_STAT_TCP, "TCP Statistics", 15},      {ID_STAT_UDP, "UDP Statistics", 5},
        {ID_STAT_IP, "IP Statistics", 23},        {ID_STAT_ICMP, "ICMP Statistics", 26},
        {ID_STAT_ALL, "Protocol Statistics", 69},
    };
    for (const auto& c : cases) {
        // Without this the view would already be shown from the second case on, and a command that
        // failed to switch would pass.
        frame.ViewFrame()->SwitchView(VIEW_CONNECTIONS);
        EXPECT_TRUE(commands.State(c.id).enabled) << c.id;
        ASSERT_TRUE(commands.Execute(c.id)) << c.id;
        EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_STATISTICS) << c.id;
        EXPECT_EQ(view->Title(), c.caption);
        EXPECT_EQ(view->List()->GetItemCount(), c.rows) << c.id;
        EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Statistics: Updated: "))
            << frame.StatusPaneText(1).toStdString();
    }

    // Refresh goes to the shown view.
    const int reads = ip.tcpStats.calls;
    ASSERT_TRUE(commands.Execute(ID_REFRESH));
    EXPECT_EQ(ip.tcpStats.calls, reads + 1);
    frame.ViewFrame()->SwitchView(VIEW_CONNECTIONS);
    ASSERT_TRUE(commands.Execute(ID_REFRESH));
    EXPECT_EQ(ip.tcpStats.calls, reads + 1) << "only the shown view refreshes";
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: "));

    // The view's timer refreshes it while another view is shown; the status pane stays with that view.
    ASSERT_TRUE(commands.Execute(ID_STAT_AUTO_REFRESH));
    // The option starts on, so the first run of the command turns it off: unchecked, timer
    // stopped, one byte 0 stored. The second run turns it on again.
    EXPECT_FALSE(commands.Action(ID_STAT_AUTO_REFRESH)->isChecked());
    EXPECT_FALSE(view->RefreshTimer().isActive());
    const Stored stored = Query(kStatisticsKey, "General.Auto Refresh");
    EXPECT_EQ(stored.data, std::vector<uint8_t>{0});
    ASSERT_TRUE(commands.Execute(ID_STAT_AUTO_REFRESH));
    EXPECT_TRUE(commands.Action(ID_STAT_AUTO_REFRESH)->isChecked());
}

TEST_F(StatisticsFrame, ToolbarViewBarAndMenusReachTheView)
{
    CMainFrame& frame = Start();
    CStatView* view = StatView(frame);
    ASSERT_NE(view, nullptr);

    auto* button = frame.ToolBar()->findChild<QToolButton*>("toolButton32797");
    ASSERT_NE(button, nullptr);
    // The enabled state may come only once events have run, so this waits up to five seconds
    // instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(Actions(button->menu()), (QStringList{"TCP", "UDP", "IP", "ICMP"}));
    // A click on the button itself, not on a menu entry, shows all protocols together.
    button->click();
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_STATISTICS);
    EXPECT_EQ(view->Title(), "Protocol Statistics");

    // The view bar's statistics folder: TCP, UDP, IP, ICMP and Settings, all offered.
    CFolderBarCtrl* bar = frame.ViewBar();
    for (int item = 0; item < 5; ++item)
        EXPECT_TRUE(bar->IsItemEnabled(1, item)) << item;
    // The click below passes only an item number, so the open folder decides its meaning: item 3
    // of folder 1 is ICMP, after TCP, UDP and IP.
    bar->SetOpenFolder(1);
    frame.ViewFrame()->SwitchView(VIEW_CONNECTIONS);
    frame.OnViewBarItemClicked(3);
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_STATISTICS);
    EXPECT_EQ(view->Title(), "ICMP Statistics");
    // The 2 that SetUp put into in.dwEchos, now as list text.
    EXPECT_EQ(view->List()->GetItemText(7, 2), "2");

    QMenu* popup = frame.Commands()->Popup(view->kContextMenu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Actions(popup), (QStringList{"Auto Refresh", "Refresh\tF5", "-", "Statistics\tAlt+2", "-",
                                           "TCP", "UDP", "IP", "ICMP", "-", "Settings"}));
    for (QAction* action : popup->actions())
        EXPECT_TRUE(action->isSeparator() || frame.Commands()->State(action->data().toInt()).enabled)
            << action->text().toStdString();
}

TEST_F(StatisticsFrame, SettingsCommandOpensTheSheetOverTheFrame)
{
    CMainFrame& frame = Start();
    CStatView* view = StatView(frame);
    ASSERT_NE(view, nullptr);
    bool shown = false;
    // Queued before the command runs, because Execute does not return while the modal sheet is
    // open; the timer fires inside the sheet's own event loop.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        shown = true;
        EXPECT_EQ(sheet->windowTitle(), "Statistics Setting");
        EXPECT_EQ(sheet->parentWidget(), &frame);
        // Closes the sheet, which lets Execute return.
        sheet->findChild<QPushButton*>("okButton")->click();
    });
    ASSERT_TRUE(frame.Commands()->Execute(ID_SETTINGS_STATISTICS));
    // A failed ASSERT in the lambda leaves only the lambda, and a timer that never fired would
    // report nothing; this flag covers both.
    EXPECT_TRUE(shown);
    EXPECT_EQ(Query(kStatisticsKey, "Color.ICMP.back").data, (std::vector<uint8_t>{0xFA, 0xFA, 0xFA, 0}));
}

} // namespace
} // namespace corvale
