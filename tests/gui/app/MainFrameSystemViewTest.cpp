// SPDX-License-Identifier: GPL-3.0-or-later
// The system view in the frame: view bar, toolbar button and drop-down, menus, shortcut, status.
#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "core/sys/SysRowsFixture.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"
#include "gui/sys/CSysView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/CSheet.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace corvale {
namespace {

// Drives the system view through the whole frame, using a fake system with one interface, one
// route and a host name. SetUp fills the fake before a test calls Start, so the first read already
// finds these rows. The tests then reach the view by view bar, toolbar, menu, shortcut and manager
// dialogs, and judge the outcome by the view's number, its title and the run of tags that Tags
// reads from its list. Changes made to the fake later show up after a refresh.
class FrameSystemView : public test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        ip.networkParams.value.hostName = "host";
        ip.ifTable.value = {test::Link(1, "lo", 24)};
        ip.forwardTable.value = {test::Route("127.0.0.0", "255.0.0.0", "0.0.0.0", 1)};
    }

    static CSysView* SysView(CMainFrame& frame)
    {
        // The cast gives null if the frame has no such view or it is of another class; Tags uses
        // the result unchecked, so the first test asserts it before anything else.
        return qobject_cast<CSysView*>(frame.ViewFrame()->GetView(VIEW_SYSTEM));
    }
    static std::vector<QString> Tags(CMainFrame& frame)
    {
        // Neighbouring rows with the same tag are folded into one entry: NET, NET, IF, IP gives
        // NET, IF, IP. A tag that came back after another one would be listed again, so the result
        // also shows that sections are not mixed.
        std::vector<QString> runs;
        CAdvListCtrl* list = SysView(frame)->List();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const QString tag = list->GetItemText(row, SysColName);
            if (runs.empty() || runs.back() != tag)
                runs.push_back(tag);
        }
        return runs;
    }
};

TEST_F(FrameSystemView, EveryWayToTheSystemViewIsEnabledAndSwitchesToIt)
{
    CMainFrame& frame = Start();
    ASSERT_NE(SysView(frame), nullptr);
    CommandTable& commands = *frame.Commands();

    // The view bar's System folder: every item enabled, Routes shows the routing table.
    frame.ViewBar()->SetOpenFolder(2);
    // The item states are brought up to date by hand here, so that the loop does not depend on
    // when the frame next does it by itself.
    frame.UpdateViewBarState();
    for (int item = 0; item < frame.ViewBar()->GetItemCount(2); ++item)
        EXPECT_TRUE(frame.ViewBar()->IsItemEnabled(2, item)) << item;
    // The widget's name holds the item's index but not its folder, so folder 2 has to be open
    // before the look-up.
    auto* routes = frame.ViewBar()->findChild<QWidget*>("item3");
    ASSERT_NE(routes, nullptr);
    QTest::mouseClick(routes, Qt::LeftButton);
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_SYSTEM);
    EXPECT_EQ(SysView(frame)->Title(), "IP routing table");
    EXPECT_EQ(Tags(frame), std::vector<QString>{"IP"});
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("System: Updated: "))
        << frame.StatusPaneText(1).toStdString();

    // The toolbar button with its drop-down, and its menu's commands.
    auto* button = frame.ToolBar()->findChild<QToolButton*>("toolButton32799");
    ASSERT_NE(button, nullptr);
    commands.UpdateAction(ID_SYS_ALL);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->menu(), commands.Popup(kPopupSysDrop));
    // Emitting the signal makes the menu bring its actions up to date as if it were opening,
    // without a popup that would have to be closed again.
    emit button->menu()->aboutToShow();
    for (QAction* action : button->menu()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    ASSERT_TRUE(commands.Execute(ID_SYS_NETWORK));
    EXPECT_EQ(Tags(frame), std::vector<QString>{"NET"});
    // The network command has just cut the list down to NET, so the three tags after the click can
    // come from nothing but the button's own command.
    button->click();
    EXPECT_EQ(SysView(frame)->Title(), "System Properties");
    EXPECT_EQ(Tags(frame), (std::vector<QString>{"NET", "IF", "IP"}));

    // Alt+3 from another view.
    ASSERT_TRUE(commands.Execute(ID_CONN_ALL));
    ASSERT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_CONNECTIONS);
    // The key goes to the connections list because that is the view on show; the shortcut has to
    // work from there.
    QTest::keyClick(frame.ConnView()->List(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_SYSTEM);

    // F5 refreshes the shown system view.
    ip.forwardTable.value.push_back(test::Route("10.0.0.0", "255.0.0.0", "0.0.0.0", 1));
    // The count is taken after the fake got its second route but before the refresh, so the growth
    // is the work of the command and not of the change itself.
    const int before = SysView(frame)->List()->GetItemCount();
    ASSERT_TRUE(commands.Execute(ID_REFRESH));
    EXPECT_GT(SysView(frame)->List()->GetItemCount(), before);
}

TEST_F(FrameSystemView, PopupMenuOffersEveryCommandAndTheManagers)
{
    CMainFrame& frame = Start();
    QMenu* popup = frame.Commands()->Popup(kPopupSysView);
    ASSERT_NE(popup, nullptr);
    emit popup->aboutToShow();
    QMenu* manage = nullptr;
    int commandsSeen = 0;
    for (QAction* action : popup->actions()) {
        // The entry with a submenu is set aside for the managers and is not counted; separators
        // are skipped too, which leaves the eight plain commands.
        if (action->menu() != nullptr) {
            manage = action->menu();
            continue;
        }
        if (action->isSeparator())
            continue;
        ++commandsSeen;
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(commandsSeen, 8);
    ASSERT_NE(manage, nullptr);
    emit manage->aboutToShow();
    ASSERT_EQ(manage->actions().size(), 3);
    for (QAction* action : manage->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

// Each manager opens modal over the frame; its Show button switches the system view to its
// section behind it, and the dialog stays open.
TEST_F(FrameSystemView, ManagersOpenModalAndShowTheirSection)
{
    // One adapter with default values gives the IP Configuration section a row, without which Tags
    // would return nothing for it.
    ip.adapters.value = {IpAdapterInfo{}};
    CMainFrame& frame = Start();
    const struct
    {
        int id;
        const char* dialog;
        const char* title;
        std::vector<QString> tags;
    } cases[] = {
        {ID_MANAGE_IPCONFIG, "ipConfigDialog", "IP Configuration", {"Adapter"}},
        {ID_MANAGE_ARP, "arpDialog", "ARP Cache", {"ARP"}},
        {ID_MANAGE_ROUTE, "routeDialog", "IP Route", {"IP"}},
    };
    for (const auto& c : cases) {
        // Back to the connections view first, otherwise the system view left by the case before
        // would satisfy the check after the Show button.
        frame.Commands()->Execute(ID_CONN_ALL);
        ASSERT_TRUE(frame.Commands()->Execute(c.id)) << c.id;
        // Execute has returned although the dialog is modal, so it is looked up among the frame's
        // children here and needs no timer.
        auto* dialog = frame.findChild<QDialog*>(QString::fromLatin1(c.dialog));
        ASSERT_NE(dialog, nullptr) << c.dialog;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), c.title);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("showButton")), Qt::LeftButton);
        EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_SYSTEM);
        EXPECT_EQ(Tags(frame), c.tags) << c.dialog;
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
        // The events that follow the close have to run before the dialog is gone from the frame; a
        // leftover would be found by name here.
        Settle();
        EXPECT_EQ(frame.findChild<QDialog*>(QString::fromLatin1(c.dialog)), nullptr) << c.dialog;
    }
}

TEST_F(FrameSystemView, SettingsCommandRunsTheSheetFromAnyView)
{
    CMainFrame& frame = Start();
    ASSERT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_CONNECTIONS);
    QString title;
    // The command blocks in the sheet's modal loop, so the timer reads the title and rejects the
    // sheet from inside it. If no sheet comes up, the title stays empty and the last check fails.
    QTimer::singleShot(0, &frame, [&] {
        if (auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget())) {
            title = sheet->windowTitle();
            sheet->reject();
        }
    });
    ASSERT_TRUE(frame.Commands()->Execute(ID_SETTINGS_SYSTEM));
    EXPECT_EQ(title, "System Settings");
}

} // namespace
} // namespace corvale
