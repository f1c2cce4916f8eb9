// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/MenuResources.h"
#include "core/conn/ConnModelErrors.h"
#include "core/conn/ConnTypes.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CFrameSplitter.h"
#include "gui/app/CSysTray.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/HelpLauncher.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConProperty.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <tuple>

namespace corvale {
namespace {

using test::MainFrameFixture;

// ---- first start

TEST_F(MainFrameFixture, FirstStartWritesEveryDefaultAndShowsTheConnectionsView)
{
    CMainFrame& frame = Start();

    // The shell's values: type, size and value as a first read leaves them.
    struct Expected
    {
        // The size tells the stored form: 1 byte for a flag, 4 for a number, 16 for the four
        // 32-bit sides of the window rectangle.
        const char* name;
        uint32_t type;
        size_t size;
    } root[] = {
        {"MainFrame.Size Type", REG_BINARY, 4},
        {"MainFrame.Window Size", REG_BINARY, 16},
        {"MainFrame.ViewBar Width", REG_DWORD, 4},
        {"MainFrame.Window Width", REG_DWORD, 4},
        {"MainFrame.LastView", REG_BINARY, 4},
        {"MainFrame.Folder", REG_DWORD, 4},
        {"MainFrame.Show ViewBar", REG_BINARY, 1},
        {"Option.General.Start Up", REG_BINARY, 1},
        {"Option.General.Enable Sound", REG_BINARY, 1},
        {"Option.General.Minimize", REG_BINARY, 1},
        {"Option.General.Init Filter", REG_BINARY, 1},
        {"Option.General.Init Monitor", REG_BINARY, 1},
        {"Option.Device ID", REG_DWORD, 4},
        {"Option.Interface.Hide", REG_BINARY, 1},
        {"Option.Interface.Enable Blinking", REG_BINARY, 1},
        {"Option.Interface.Toolbar Text", REG_BINARY, 1},
    };
    for (const Expected& e : root) {
        const Stored s = Query(kRootKey, e.name);
        // The presence check stops the test, because for a missing value the type and data
        // compared next would be just the defaults of Stored.
        ASSERT_EQ(s.result, 0) << e.name;
        EXPECT_EQ(s.type, e.type) << e.name;
        EXPECT_EQ(s.data.size(), e.size) << e.name;
    }
    // QueryInt also returns 0 for a missing value; the loop above has shown that these exist, so 0
    // here is a stored 0.
    EXPECT_EQ(QueryInt("MainFrame.Size Type"), 0);
    EXPECT_EQ(QueryInt("MainFrame.LastView"), 102);
    EXPECT_EQ(QueryInt("MainFrame.Folder"), 0);
    EXPECT_EQ(QueryInt("Option.Device ID"), -1);
    EXPECT_EQ(Query(kRootKey, "MainFrame.Show ViewBar").data, std::vector<uint8_t>{1});
    EXPECT_EQ(Query(kRootKey, "Option.Interface.Toolbar Text").data, std::vector<uint8_t>{1});
    // The view bar takes a fifth of the width the window had when it was made.
    const RectL rect = QueryRect("MainFrame.Window Size");
    // The right side of the stored rectangle is exclusive, so the plain difference is the width. A
    // width of 1003 gives 200 for the view bar by integer division and 803 for the view, the
    // remainder going to the second column so that both add up to the whole.
    const int clientWidth = rect.right - rect.left;
    EXPECT_GT(clientWidth, 0);
    EXPECT_EQ(QueryInt("MainFrame.ViewBar Width"), clientWidth / 5);
    EXPECT_EQ(QueryInt("MainFrame.Window Width"), clientWidth - clientWidth / 5);
    // Texts and the shortcut table are written only by the Options sheet.
    for (const char* name : {"Option.Filter File", "Option.Monitor File", "AccelTable"})
        EXPECT_NE(Query(kRootKey, name).result, 0) << name;

    // The connections view's section, read when it is first shown.
    for (const char* name : {"General.TCP",
                             "General.UDP",
                             "General.Convert Ports",
                             "General.Auto Refresh",
                             "General.Refresh Time",
                             "General.Leave Time",
                             "General.Sound Play",
                             "General.Sound File",
                             "General.IPv6",
                             "ListCtrl.Column width",
                             "ListCtrl.Select a full row",
                             "ListCtrl.Gridlines",
                             "Color.TCP text",
                             "Color.TCP back",
                             "Color.UDP text",
                             "Color.UDP back",
                             "Color.Spy text",
                             "Color.Spy back",
                             "Color.New back",
                             "Color.Removed back",
                             "Monitor.Enabled",
                             "Filter.Enabled"}) {
        EXPECT_EQ(Query(kConnectionsKey, name).result, 0) << name;
    }

    EXPECT_EQ(frame.windowTitle(), "Corvale");
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_CONNECTIONS);
    EXPECT_EQ(frame.ViewBar()->GetOpenFolder(), 0);
    EXPECT_TRUE(frame.ViewBar()->isVisible());
    EXPECT_EQ(frame.Shortcuts().Entries(), CShortcutTable::BuiltIn());
    EXPECT_TRUE(frame.Lock().Held());
    EXPECT_EQ(frame.StatusPaneText(0), "For help, press F1.");
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: TCP: 0; UDP: 0; Updated: "));
}

TEST_F(MainFrameFixture, StoredViewOutsideTheFiveFallsBackToConnections)
{
    // The tracer is the highest view number accepted and the one after it is the first outside, so
    // the two halves of the test sit on both sides of the limit.
    const int32_t tracer = VIEW_TRACER;
    Store("MainFrame.LastView", REG_BINARY, &tracer, 4);
    EXPECT_EQ(Start().ViewFrame()->CurrentNumber(), VIEW_TRACER);
    Stop();
    EXPECT_EQ(QueryInt("MainFrame.LastView"), VIEW_TRACER);

    const int32_t none = VIEW_TRACER + 1;
    Store("MainFrame.LastView", REG_BINARY, &none, 4);
    EXPECT_EQ(Start().ViewFrame()->CurrentNumber(), VIEW_CONNECTIONS);
    Stop();
    // The fallback is also what gets stored at close, so the bad number does not outlive one run.
    EXPECT_EQ(QueryInt("MainFrame.LastView"), VIEW_CONNECTIONS);
}

TEST_F(MainFrameFixture, StartMinimisedWinsOverMaximised)
{
    const uint8_t on = 1;
    // In this value 0 stands for a normal window, 1 for a minimised and 2 for a maximised one, as
    // the layout tests below read them back.
    const int32_t maximised = 2;
    Store("Option.General.Minimize", REG_BINARY, &on, 1);
    Store("MainFrame.Size Type", REG_BINARY, &maximised, 4);
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.isMinimized());
    EXPECT_FALSE(frame.isMaximized());
    // Without a notification area the hide option must not lose the window.
    EXPECT_TRUE(frame.isVisible());
}

TEST_F(MainFrameFixture, HideOnMinimiseKeepsTheWindowWhenThereIsNoNotificationArea)
{
    // The test rests on a platform without a notification area; with one, hiding the window on
    // minimise would be the proper outcome and the checks below would not fit.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    const uint8_t on = 1;
    Store("Option.Interface.Hide", REG_BINARY, &on, 1);
    CMainFrame& frame = Start();
    frame.showMinimized();
    Settle();
    // The frame's own flag is checked beside Qt's window state because ToggleMinimized has to
    // bring both back together.
    EXPECT_TRUE(frame.IsMinimizedFlag());
    EXPECT_TRUE(frame.isVisible());
    frame.ToggleMinimized();
    Settle();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_FALSE(frame.IsMinimizedFlag());
}

// ---- layout

TEST_F(MainFrameFixture, RestoredLayoutRoundTrips)
{
    CMainFrame& first = Start();
    // setGeometry places the area inside the decorations, while the stored rectangle is the outer
    // one; both are compared after the restart, so an error by the width of the decorations would
    // show.
    first.setGeometry(50, 60, 700, 500);
    Settle();
    // The stored rectangle is the window's outer one, decorations included.
    const QRect outer = first.frameGeometry();
    // The sum of the two columns is kept while the split moves, so 150 for the view bar leaves
    // total - 150 for the view and the splitter has nothing to adjust.
    const int total = first.Splitter()->ColumnWidths().first + first.Splitter()->ColumnWidths().second;
    first.Splitter()->SetColumnWidths(150, total - 150);
    first.ViewBar()->SetOpenFolder(2);
    Stop();
    // The right and bottom sides are computed as position plus size, because QRect::right() is one
    // less: an outer rectangle at x 50 and 700 wide is stored with 750, where right() would give
    // 749.
    EXPECT_EQ(QueryRect("MainFrame.Window Size"),
              (RectL{outer.x(), outer.y(), outer.x() + outer.width(), outer.y() + outer.height()}));
    EXPECT_EQ(QueryInt("MainFrame.ViewBar Width"), 150);
    EXPECT_EQ(QueryInt("MainFrame.Window Width"), total - 150);
    EXPECT_EQ(QueryInt("MainFrame.Folder"), 2);
    EXPECT_EQ(QueryInt("MainFrame.Size Type"), 0);

    CMainFrame& second = Start();
    EXPECT_EQ(second.frameGeometry(), outer);
    EXPECT_EQ(second.geometry(), QRect(50, 60, 700, 500));
    EXPECT_EQ(second.Splitter()->ColumnWidths(), std::make_pair(150, total - 150));
    EXPECT_EQ(second.ViewBar()->GetOpenFolder(), 2);
}

// A rectangle stored on a screen that is gone comes back on the primary one, centred and no larger.
TEST_F(MainFrameFixture, StoredRectangleOffEveryScreenIsMovedOntoThePrimaryOne)
{
    // The cases are built from the real screen so that they hold for any size. On a screen of 800
    // by 600 at the origin, the first rectangle runs from x 1299 to 1899, keeps its 600 by 400 and
    // is centred at (100, 100). The second is 1600 by 1200 and is cut down to the screen. The
    // third starts at x 779, so 21 columns of it are still visible, which is too little to leave
    // it there.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char* what;
        RectL stored;
        QSize size;
    } cases[] = {
        {"right of the screen", {area.right() + 500, 60, area.right() + 1100, 460}, {600, 400}},
        {"above it, larger than it",
         {0, -3 * area.height(), 2 * area.width(), -area.height()},
         {area.width(), area.height()}},
        {"only a sliver of the title bar on it",
         {area.right() - 20, 60, area.right() + 580, 460},
         {600, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stop writes the size type and rectangle of the run that ends, so both are stored afresh
        // for each case.
        const int32_t sizeType = 0;
        Store("MainFrame.Size Type", REG_BINARY, &sizeType, sizeof sizeType);
        Store("MainFrame.Window Size", REG_BINARY, &c.stored, sizeof c.stored);
        CMainFrame& frame = Start();
        // The target is centred by its outer size, decorations included, since frameGeometry is
        // what it is compared with.
        const QPoint centred(area.x() + (area.width() - c.size.width()) / 2,
                             area.y() + (area.height() - c.size.height()) / 2);
        EXPECT_EQ(frame.frameGeometry(), QRect(centred, c.size));
        Stop();
    }
}

TEST_F(MainFrameFixture, StartedMinimisedTheStoredRectangleAppliesWhenRestored)
{
    CMainFrame& first = Start();
    first.setGeometry(50, 60, 700, 500);
    Settle();
    const QRect outer = first.frameGeometry();
    Stop();

    const uint8_t on = 1;
    Store("Option.General.Minimize", REG_BINARY, &on, 1);
    CMainFrame& second = Start();
    ASSERT_TRUE(second.isMinimized());
    // The window has been minimised since its start, so this is the first time it takes a normal
    // place; the stored rectangle must have been kept for that moment.
    second.ToggleMinimized();
    Settle();
    EXPECT_FALSE(second.isMinimized());
    EXPECT_EQ(second.frameGeometry(), outer);
}

// A window manager reports the decorations only some time after the window is mapped; until then the
// frame looks undecorated. Shown first without decorations, the window must still get the stored
// outer size once they are known, not grow by them on every start.
TEST_F(MainFrameFixture, StoredRectangleAppliesWhenTheDecorationsBecomeKnownLate)
{
    CMainFrame& first = Start();
    first.setGeometry(50, 60, 700, 500);
    Settle();
    const QRect outer = first.frameGeometry();
    // If frame and content had the same size, the test could not tell a window that grew by its
    // decorations from one that did not.
    ASSERT_NE(outer.size(), first.size()) << "the platform must draw decorations for this test";
    Stop();

    // Undecorated from its creation on, as under a window manager that has not framed it yet.
    struct Undecorated : QObject
    {
        bool done = false;
        bool eventFilter(QObject* watched, QEvent*) override
        {
            // The filter sits on the application and sees the events of all its objects, so the
            // frame is picked out by its object name. The flag done is set before setWindowFlag,
            // because that call can send events of its own that come back through this filter.
            if (!done && watched->objectName() == QLatin1String("mainFrame")) {
                done = true;
                static_cast<QWidget*>(watched)->setWindowFlag(Qt::FramelessWindowHint);
            }
            // False lets the event go on to its receiver; the filter changes the window but
            // swallows nothing.
            return false;
        }
    } undecorated;
    qApp->installEventFilter(&undecorated);
    CMainFrame& second = Start();
    qApp->removeEventFilter(&undecorated);
    ASSERT_TRUE(second.isVisible());
    // Confirms that the filter took effect: frame and content are equal in size as long as no
    // decorations are known.
    ASSERT_EQ(second.frameGeometry().size(), second.size());

    // The platform gives the window its decorations when it is made anew.
    second.setWindowFlag(Qt::FramelessWindowHint, false);
    second.windowHandle()->destroy();
    second.show();
    Settle();
    // Had the stored outer size been kept as the size of the content, the window would now be
    // larger than outer by the decorations.
    EXPECT_EQ(second.frameGeometry().size(), outer.size());
}

TEST_F(MainFrameFixture, MaximisedAtCloseStartsMaximisedWithoutTheStoredRectangle)
{
    CMainFrame& first = Start();
    first.setGeometry(50, 60, 400, 300);
    Settle();
    // The window has a normal rectangle of its own before it is maximised, so the second start has
    // something it could wrongly restore.
    first.showMaximized();
    Settle();
    Stop();
    EXPECT_EQ(QueryInt("MainFrame.Size Type"), 2);

    CMainFrame& second = Start();
    EXPECT_TRUE(second.isMaximized());
    EXPECT_EQ(second.SizeType(), 2);
    // Leaving the maximised state shows which normal place the window was given; it must not be
    // the one it had before the last close.
    second.showNormal();
    Settle();
    EXPECT_NE(second.frameGeometry(), QRect(50, 60, 400, 300));
}

TEST_F(MainFrameFixture, MinimisedAtCloseStartsNormalAtTheDefaultPlace)
{
    CMainFrame& first = Start();
    // The place of an untouched first start is the reference for the second one. It is read before
    // setGeometry moves the window.
    const QRect defaultPlace = first.geometry();
    first.setGeometry(50, 60, 400, 300);
    first.showMinimized();
    Settle();
    Stop();
    EXPECT_EQ(QueryInt("MainFrame.Size Type"), 1);

    CMainFrame& second = Start();
    EXPECT_FALSE(second.isMinimized());
    EXPECT_EQ(second.geometry(), defaultPlace);
}

TEST_F(MainFrameFixture, HiddenViewBarKeepsItsWidthsAndFolderFromTheLastCloseWithItShown)
{
    CMainFrame& first = Start();
    const int total = first.Splitter()->ColumnWidths().first + first.Splitter()->ColumnWidths().second;
    first.Splitter()->SetColumnWidths(150, total - 150);
    first.ViewBar()->SetOpenFolder(2);
    Stop();

    CMainFrame& second = Start();
    // These changes are made so that they can be lost: with the bar hidden at close, width 200 and
    // folder 1 are not stored, and the 150 and 2 of the first run stay.
    second.Splitter()->SetColumnWidths(200, total - 200);
    second.ViewBar()->SetOpenFolder(1);
    ASSERT_TRUE(second.Commands()->Execute(ID_VIEW_VIEWBAR));
    EXPECT_FALSE(second.IsViewBarShown());
    EXPECT_FALSE(second.Commands()->Action(ID_VIEW_VIEWBAR)->isChecked());
    Stop();
    EXPECT_EQ(Query(kRootKey, "MainFrame.Show ViewBar").data, std::vector<uint8_t>{0});
    EXPECT_EQ(QueryInt("MainFrame.ViewBar Width"), 150);
    EXPECT_EQ(QueryInt("MainFrame.Folder"), 2);

    CMainFrame& third = Start();
    EXPECT_FALSE(third.ViewBar()->isVisible());
    // With the bar hidden the view takes the splitter's whole inner width, so no empty column or
    // handle is left beside it.
    EXPECT_EQ(third.ViewFrame()->width(), third.Splitter()->contentsRect().width());
    ASSERT_TRUE(third.Commands()->Execute(ID_VIEW_VIEWBAR));
    Settle();
    EXPECT_TRUE(third.ViewBar()->isVisible());
    // Width and folder come back from the stored values, although this run began with the bar
    // hidden and has not laid it out before.
    EXPECT_EQ(third.Splitter()->ColumnWidths().first, 150);
    EXPECT_EQ(third.ViewBar()->GetOpenFolder(), 2);
}

// ---- toolbar

std::vector<QWidget*> ToolbarWidgets(QToolBar& bar)
{
    std::vector<QWidget*> widgets;
    for (QAction* action : bar.actions())
        widgets.push_back(bar.widgetForAction(action));
    return widgets;
}

TEST_F(MainFrameFixture, ToolbarIsRebuiltWhenTheCaptionOptionChangesOnly)
{
    CMainFrame& frame = Start();
    QToolBar& bar = *frame.ToolBar();
    ASSERT_EQ(bar.actions().size(), 14);
    std::vector<int> ids;
    // Separators have no command and are noted as 0, which fixes the grouping of the buttons
    // together with their order.
    for (QAction* action : bar.actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{57601, 57603, 0, 32773, 32797, 32799, 0, 32772, 32822, 0, 32806, 32807,
                                     0, 32808}));
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(frame.Commands()->Action(ID_CONN_ALL)->iconText(), "Connect");
    auto* connect = bar.findChild<QToolButton*>("toolButton32773");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(connect->menu(), frame.Commands()->Popup(kPopupConnectDrop));
    EXPECT_EQ(bar.findChild<QToolButton*>("toolButton57601")->toolTip(), "Open");

    const std::vector<QWidget*> before = ToolbarWidgets(bar);
    // The captions are on already, so the same setting again must leave the very same widgets; a
    // rebuild would give new ones.
    frame.ApplyToolbarText(true);
    EXPECT_EQ(ToolbarWidgets(bar), before);

    frame.ApplyToolbarText(false);
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar.actions().size(), 14);
    const std::vector<QWidget*> after = ToolbarWidgets(bar);
    // The old pointers are compared but not followed, since the buttons they name may be gone
    // after the rebuild.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NE(after[i], before[i]) << "slot " << i << " was kept";
    EXPECT_GE(bar.findChild<QToolButton*>("toolButton57601")->minimumWidth(), 32);
}

TEST_F(MainFrameFixture, StoredCaptionOptionOffStartsWithIconsOnly)
{
    const uint8_t off = 0;
    Store("Option.Interface.Toolbar Text", REG_BINARY, &off, 1);
    CMainFrame& frame = Start();
    EXPECT_FALSE(frame.ToolbarTextShown());
    EXPECT_EQ(frame.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// ---- view bar

TEST_F(MainFrameFixture, ViewBarClickSendsTheCommandOfItsCell)
{
    CMainFrame& frame = Start();
    // The spy keeps one entry per signal, in order; at(0).at(0) is the first argument of the first
    // one, the command's number.
    QSignalSpy executed(frame.Commands(), &CommandTable::executed);
    auto* udp = frame.ViewBar()->findChild<QWidget*>("item1");
    ASSERT_NE(udp, nullptr);
    QTest::mouseClick(udp, Qt::LeftButton);
    ASSERT_EQ(executed.count(), 1);
    EXPECT_EQ(executed.at(0).at(0).toInt(), ID_CONN_UDP);
    EXPECT_EQ(frame.ConnView()->Title(), "UDP Connections");
    EXPECT_EQ(frame.ConnView()->Model().ViewMode(), ConnModel::ModeUdp);

    // A cell without a command sends nothing.
    frame.OnViewBarItemClicked(5);
    EXPECT_EQ(executed.count(), 1);
    frame.ViewBar()->SetOpenFolder(3);
    frame.OnViewBarItemClicked(1);
    ASSERT_EQ(executed.count(), 2);
    EXPECT_EQ(executed.at(1).at(0).toInt(), ID_VIEW_TRACER);
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_TRACER);
}

// ---- tray

TEST(SysTray, BlinkTicksUntilTheDurationIsUsedUp)
{
    CSysTray tray;
    tray.AddBlinkIcon(QIcon());
    tray.AddBlinkIcon(QIcon());

    // A duration of 0 still starts the blink; it is the first tick that finds nothing left and
    // ends it.
    tray.StartBlink(500, 0);
    EXPECT_TRUE(tray.IsBlinking());
    EXPECT_EQ(tray.Timer().interval(), 500);
    tray.OnTimer();
    EXPECT_FALSE(tray.IsBlinking());
    EXPECT_EQ(tray.ShownIcon(), BlinkState::kNormalIcon);

    tray.StartBlink(500, 2000);
    std::vector<int> shown;
    // The limit of 20 ticks keeps a blink that does not end from hanging the test. The tick that
    // ends it is noted as -9 and not as an icon, so the list shows both the order of the icons and
    // the number of ticks.
    while (tray.IsBlinking() && shown.size() < 20) {
        tray.OnTimer();
        shown.push_back(tray.IsBlinking() ? tray.ShownIcon() : -9);
    }
    // The position is kept from the last blink: it continues with the second icon.
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, -9}));
    EXPECT_EQ(tray.ShownIcon(), BlinkState::kNormalIcon);

    tray.SetBlinkEnabled(false);
    tray.StartBlink(500, 2000);
    EXPECT_FALSE(tray.IsBlinking());
}

TEST(SysTray, RealTimerEndsTheBlink)
{
    CSysTray tray;
    tray.AddBlinkIcon(QIcon());
    // The duration is no multiple of the interval: two ticks of 10 take 15 to 5 and then to -5, so
    // the remainder may go below zero.
    tray.StartBlink(10, 15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.IsBlinking(); }, 5000));
    EXPECT_EQ(tray.Blink().Remaining(), -5);
}

TEST_F(MainFrameFixture, AlarmBlinksForLeaveTimeWhenBlinkingIsOn)
{
    CMainFrame& frame = Start();
    frame.RaiseAlarm(ConnItem{});
    EXPECT_TRUE(frame.Tray()->IsBlinking());
    EXPECT_EQ(frame.Tray()->Timer().interval(), 500);
    // The time left equals the whole leave time, here its default, because no event has run since
    // the alarm and no tick was taken off.
    EXPECT_EQ(frame.Tray()->Blink().Remaining(), 3000);
    Stop();

    const uint8_t off = 0;
    // The option is stored between two runs, so the second start reads it; the running program is
    // not told of it.
    Store("Option.Interface.Enable Blinking", REG_BINARY, &off, 1);
    CMainFrame& quiet = Start();
    quiet.RaiseAlarm(ConnItem{});
    EXPECT_FALSE(quiet.Tray()->IsBlinking());
}

// ---- command table

class CommandRules : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // A listener, an established connection and a UDP socket make one row for each kind the
        // command rules tell apart. They are set before Start so that the first read finds them.
        ip.SetTcp({Tcp("0.0.0.0", 21, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN),
                   Tcp("10.0.0.1", 40000, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB)});
        ip.SetUdp({{InetAddr("0.0.0.0"), NetPort(53)}});
    }
    // Selects the one row whose column shows text.
    void Select(CMainFrame& frame, int column, const QString& text)
    {
        CConnView* view = frame.ConnView();
        CAdvListCtrl* list = view->List();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            // SelectItem is called for the rows that do not match as well, so an earlier selection
            // is cleared. Several rows can match: "TCP" in the protocol column selects two of the
            // three, and the mark ends on the later one.
            const bool match = view->GetItemText(row, column) == text;
            list->SelectItem(row, match);
            if (match)
                list->SetSelectionMark(row);
        }
    }
    bool Enabled(CMainFrame& frame, int id) { return frame.Commands()->State(id).enabled; }
};

TEST_F(MainFrameFixture, ViewBarItemsFollowTheirCommandsEnabledState)
{
    CMainFrame& frame = Start();
    CFolderBarCtrl* bar = frame.ViewBar();
    for (int folder = 0; folder < bar->GetFolderCount(); ++folder) {
        for (int item = 0; item < bar->GetItemCount(folder); ++item) {
            const int id = ViewBarCommand(folder, item);
            // The bar's cells are compared with the command table itself and not with a fixed
            // list, so the loop stays right when a rule changes. The checks after it name a few
            // cells that have to be enabled, as two equal but wrong answers would pass the loop.
            EXPECT_EQ(bar->IsItemEnabled(folder, item), frame.Commands()->State(id).enabled) << id;
        }
    }
    EXPECT_TRUE(bar->IsItemEnabled(0, 1));
    EXPECT_TRUE(bar->IsItemEnabled(1, 0));
    EXPECT_TRUE(bar->IsItemEnabled(3, 0));
    EXPECT_TRUE(bar->IsItemEnabled(3, 1));
    // The item widgets are named by index alone, so folder 3 is opened first for item0 to be its
    // ping entry.
    bar->SetOpenFolder(3);
    Settle();
    auto* ping = bar->findChild<QWidget*>("item0");
    ASSERT_NE(ping, nullptr);
    EXPECT_TRUE(ping->isEnabled());
}

TEST_F(CommandRules, CloseConnectionOnlyForAnEstablishedRowOfTheShownView)
{
    CMainFrame& frame = Start();
    ASSERT_EQ(frame.ConnView()->List()->GetItemCount(), 3);
    EXPECT_FALSE(Enabled(frame, ID_CLOSE_CONNECTION));
    Select(frame, ColStatus, "ESTABLISHED");
    EXPECT_TRUE(Enabled(frame, ID_CLOSE_CONNECTION));
    Select(frame, ColStatus, "LISTEN");
    EXPECT_FALSE(Enabled(frame, ID_CLOSE_CONNECTION));
    // UDP has no connection state, so a UDP row must not enable the command even though a row is
    // selected.
    Select(frame, ColProtocol, "UDP");
    EXPECT_FALSE(Enabled(frame, ID_CLOSE_CONNECTION));

    // The menu asks the rule when it is about to show.
    Select(frame, ColStatus, "ESTABLISHED");
    QMenu* menu = frame.Commands()->Popup(kPopupConnView);
    QAction* close = frame.Commands()->Action(ID_CLOSE_CONNECTION);
    // The action is put into the wrong state on purpose, so that the enabled state found
    // afterwards can come from nowhere but the menu's signal.
    close->setEnabled(false);
    emit menu->aboutToShow();
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(close->text(), "&Close Connection\tF8");
}

TEST_F(CommandRules, MonitorAddNeedsASelection)
{
    CMainFrame& frame = Start();
    EXPECT_FALSE(Enabled(frame, ID_MONITOR_ADD));
    Select(frame, ColProtocol, "UDP");
    EXPECT_TRUE(Enabled(frame, ID_MONITOR_ADD));
    // The command reads the selection, so one selected row must add exactly one rule to the model.
    ASSERT_TRUE(frame.Commands()->Execute(ID_MONITOR_ADD));
    EXPECT_EQ(frame.ConnView()->Model().MonitorRules().size(), 1u);
}

// Settings > Connections and the Open commands of the Monitor and Filter menus reach the
// connections view, which opens its sheet on the page each names.
TEST_F(CommandRules, ConnectionSettingsCommandsOpenTheSheetOnTheirPage)
{
    CMainFrame& frame = Start();
    for (const auto& [id, page] : {std::pair{ID_SETTINGS_CONNECTIONS, 0}, std::pair{ID_MONITOR_OPEN, 3},
                                   std::pair{ID_FILTER_OPEN, 4}}) {
        EXPECT_TRUE(Enabled(frame, id)) << id;
        // -1 is no page, so a sheet that does not come up fails the comparison instead of passing
        // for page 0, the first expected one.
        int shown = -1;
        // Set before Execute, which stays in the sheet's modal loop until the timer rejects the
        // sheet.
        QTimer::singleShot(0, [&shown] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            shown = sheet->GetActiveIndex();
            sheet->reject();
        });
        EXPECT_TRUE(frame.Commands()->Execute(id)) << id;
        EXPECT_EQ(shown, page) << id;
    }
}

// F3 and the double click: the dialog for the selected rows, opened without waiting for it.
TEST_F(CommandRules, PropertyOpensTheDialogForTheSelection)
{
    CMainFrame& frame = Start();
    EXPECT_FALSE(Enabled(frame, ID_CONN_PROPERTY));
    // Execute asks the same rule as the menus: a disabled command returns false and its handler
    // does not run.
    EXPECT_FALSE(frame.Commands()->Execute(ID_CONN_PROPERTY));
    Select(frame, ColProtocol, "UDP"); // no address of it needs a reverse look-up
    EXPECT_TRUE(Enabled(frame, ID_CONN_PROPERTY));
    ASSERT_TRUE(frame.Commands()->Execute(ID_CONN_PROPERTY));
    // The dialog is found as a child of the frame after Execute has returned, which shows that the
    // command did not wait for it.
    auto* dialog = frame.findChild<CConProperty*>(QStringLiteral("connectionProperty"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Pages().Caption(), "Connection 1 of 1");
    EXPECT_EQ(dialog->Pages().Fields().protocol, "UDP");
    dialog->close();
}

TEST_F(CommandRules, SendToPingNeedsATcpRow)
{
    CMainFrame& frame = Start();
    // This selects both TCP rows, the listener as well as the established one, and the command is
    // enabled for them together.
    Select(frame, ColProtocol, "TCP");
    EXPECT_TRUE(Enabled(frame, ID_SEND_TO_PING));
    Select(frame, ColProtocol, "UDP");
    EXPECT_FALSE(Enabled(frame, ID_SEND_TO_PING));
    EXPECT_FALSE(Enabled(frame, ID_SEND_TO_TRACER));

    Select(frame, ColStatus, "ESTABLISHED");
    ASSERT_TRUE(frame.Commands()->Execute(ID_SEND_TO_PING));
    // The command does more than hand over the address: it also brings the ping view to the front.
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_PING);
}

// Every command has its dialog now; these wait for a selected row of their view.
TEST_F(CommandRules, CommandsOfASelectionAreInTheMenusAndDisabledWithoutOne)
{
    CMainFrame& frame = Start();
    for (int id : {ID_CONN_PROPERTY, ID_PING_TO_TRACER, ID_TRACER_TO_PING}) {
        // An action has to exist even though the command is disabled, otherwise the menu would
        // have no entry to show in grey.
        ASSERT_NE(frame.Commands()->Action(id), nullptr) << id;
        EXPECT_FALSE(Enabled(frame, id)) << id;
        EXPECT_FALSE(frame.Commands()->Execute(id)) << id;
    }
    for (int id : {ID_FILE_OPEN, ID_FILE_SAVE, ID_APP_EXIT, ID_CONN_ALL, ID_CONN_TCP, ID_REFRESH,
                   ID_VIEW_TOOLBAR, ID_HELP_CONTENTS, ID_HELP_SUPPORT, ID_HELP_FAQ, ID_TRAY_RESTORE,
                   ID_TOOL_START, ID_TOOL_CLEAR, ID_VIEW_PING, ID_VIEW_TRACER})
        EXPECT_TRUE(Enabled(frame, id)) << id;
    // Save as text is enabled by the shown list's rows and does nothing outside a tool view.
    EXPECT_TRUE(Enabled(frame, ID_SAVE_AS_TEXT));
}

TEST_F(CommandRules, ToggleCommandsFlipThenShowTheirCheck)
{
    CMainFrame& frame = Start();
    CommandTable& commands = *frame.Commands();
    EXPECT_TRUE(commands.State(ID_CONN_AUTO_REFRESH).checked);
    // Execute changes the setting first and then brings the action's check up to date, so the
    // action can be read straight away without opening a menu. The timer is the real effect behind
    // the check.
    ASSERT_TRUE(commands.Execute(ID_CONN_AUTO_REFRESH));
    EXPECT_FALSE(commands.Action(ID_CONN_AUTO_REFRESH)->isChecked());
    EXPECT_FALSE(frame.ConnView()->RefreshTimer().isActive());

    ASSERT_TRUE(commands.Execute(ID_VIEW_TOOLBAR));
    // isHidden tells whether the bar itself was hidden and does not depend on the state of the
    // window around it.
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(commands.Action(ID_VIEW_TOOLBAR)->isChecked());
    ASSERT_TRUE(commands.Execute(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(commands.State(ID_VIEW_STATUS_BAR).checked);
}

// The IPv6 switch in the View menu's connections submenu: checked while the IPv6 rows are shown,
// offered while the connections view is the shown one, stored at once, kept for the next start.
TEST_F(CommandRules, Ipv6SwitchOfTheViewMenuHidesAndShowsTheIpv6Rows)
{
    MibTcp6Row listener;
    listener.dwState = MIB_TCP_STATE_LISTEN;
    listener.ucLocalAddr[15] = 1; // ::1
    listener.dwLocalPort = NetPort(631);
    // The IPv6 row is added to the three of the fixture before the start, which makes four rows.
    ip.SetTcp6({listener});
    {
        // The block ends with Stop, so the references and pointers into this first program go out
        // of scope with it and cannot be used on the second one.
        CMainFrame& frame = Start();
        CommandTable& commands = *frame.Commands();
        CAdvListCtrl* list = frame.ConnView()->List();
        ASSERT_EQ(list->GetItemCount(), 4);
        // The IPv6 listener is at index 2, after the two TCP rows and before the UDP row; the
        // status text counts it among the TCP connections, hence 3.
        EXPECT_EQ(list->GetItemText(2, ColProtocol), "TCPv6");
        EXPECT_EQ(list->GetItemText(2, ColLocalAddress), "::1");
        EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: TCP: 3; UDP: 1; Updated: "));

        QMenu* view = frame.menuBar()->findChild<QMenu*>(QStringLiteral("menuView"));
        ASSERT_NE(view, nullptr);
        QMenu* connections = nullptr;
        // The submenu is picked by its text among the entries that have a menu of their own, since
        // a plain entry has no menu to return.
        for (QAction* entry : view->actions()) {
            if (entry->menu() != nullptr && entry->text() == "Connections")
                connections = entry->menu();
        }
        ASSERT_NE(connections, nullptr);
        QAction* ipv6 = commands.Action(ID_CONN_IPV6);
        ASSERT_NE(ipv6, nullptr);
        ASSERT_TRUE(connections->actions().contains(ipv6));
        // The signal comes first, so that the text and flags read afterwards are those a user
        // would see on opening the submenu.
        const auto shownInMenu = [&] {
            emit connections->aboutToShow();
            return std::tuple(ipv6->text(), ipv6->isEnabled(), ipv6->isCheckable(), ipv6->isChecked());
        };
        EXPECT_EQ(shownInMenu(), std::tuple(QString("IPv&6"), true, true, true));
        EXPECT_EQ(ipv6->statusTip(), "Show or hide IPv6 connections");

        ASSERT_TRUE(commands.Execute(ID_CONN_IPV6));
        // Four rows become three at once, without a refresh in between, and the count in the
        // status pane falls with them.
        ASSERT_EQ(list->GetItemCount(), 3);
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(list->GetItemText(row, ColProtocol).endsWith("v6")) << row;
        EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: TCP: 2; UDP: 1; Updated: "));
        EXPECT_EQ(Query(kConnectionsKey, "General.IPv6").data, std::vector<uint8_t>{0});
        EXPECT_EQ(shownInMenu(), std::tuple(QString("IPv&6"), true, true, false));

        // Another view shown: the switch is not offered and does nothing.
        ASSERT_TRUE(frame.ViewFrame()->SwitchView(VIEW_PING));
        EXPECT_FALSE(Enabled(frame, ID_CONN_IPV6));
        // The refused command must also leave the stored value alone, which is why the registry is
        // read again below.
        EXPECT_FALSE(commands.Execute(ID_CONN_IPV6));
        EXPECT_FALSE(std::get<1>(shownInMenu()));
        EXPECT_EQ(Query(kConnectionsKey, "General.IPv6").data, std::vector<uint8_t>{0});
        ASSERT_TRUE(frame.ViewFrame()->SwitchView(VIEW_CONNECTIONS));
        EXPECT_TRUE(Enabled(frame, ID_CONN_IPV6));
        Stop();
    }

    // Stored off: the next start shows no IPv6 rows until the switch is turned on again.
    CMainFrame& frame = Start();
    ASSERT_EQ(frame.ConnView()->List()->GetItemCount(), 3);
    EXPECT_FALSE(frame.Commands()->State(ID_CONN_IPV6).checked);
    // The fake still reports the listener, so switching on brings the row back at its old index
    // and not at the end of the list.
    ASSERT_TRUE(frame.Commands()->Execute(ID_CONN_IPV6));
    EXPECT_EQ(frame.ConnView()->List()->GetItemCount(), 4);
    EXPECT_EQ(frame.ConnView()->List()->GetItemText(2, ColProtocol), "TCPv6");
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: TCP: 3; UDP: 1; Updated: "));
    EXPECT_EQ(Query(kConnectionsKey, "General.IPv6").data, std::vector<uint8_t>{1});
}

// ---- status bar

TEST_F(CommandRules, StatusPanesShowPromptsAndTheShownViewsStatus)
{
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: TCP: 2; UDP: 1; Updated: "));
    // The event is sent by hand in place of a mouse moving over a button; an empty tip is what
    // follows when the mouse leaves.
    QStatusTipEvent tip(frame.Commands()->Action(ID_FILE_OPEN)->statusTip());
    QApplication::sendEvent(&frame, &tip);
    EXPECT_EQ(frame.StatusPaneText(0), "Open an existing document");
    QStatusTipEvent empty{QString()};
    QApplication::sendEvent(&frame, &empty);
    EXPECT_EQ(frame.StatusPaneText(0), "For help, press F1.");

    // A hidden view's status does not reach the pane.
    frame.UpdateStatusBar(frame.ViewFrame()->GetView(VIEW_PING));
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Connections: "));
}

TEST_F(CommandRules, ACloseRefusalStaysInPaneZeroUntilTheNextCommand)
{
    // The fake's answer is fixed before the start, so the later attempt to close a connection
    // fails with this code.
    ip.SetSetTcpEntryResult(EPERM);
    CMainFrame& frame = Start();
    Select(frame, ColStatus, "ESTABLISHED");
    ASSERT_TRUE(frame.Commands()->Execute(ID_CLOSE_CONNECTION));
    frame.ConnView()->WaitForClose(); // closing runs on a worker; its outcome comes as an event
    // The worker is done by now, but its outcome waits as an event for this thread; without this
    // pass the pane would still show the idle text.
    QCoreApplication::processEvents();
    const QString refusal = QString::fromStdString(CloseRefusalText(EPERM));
    EXPECT_EQ(frame.StatusPaneText(0), refusal);

    // A prompt shows over it while the mouse is on a button, and it comes back when the mouse leaves.
    QStatusTipEvent tip(frame.Commands()->Action(ID_FILE_OPEN)->statusTip());
    QApplication::sendEvent(&frame, &tip);
    EXPECT_EQ(frame.StatusPaneText(0), "Open an existing document");
    QStatusTipEvent empty{QString()};
    QApplication::sendEvent(&frame, &empty);
    EXPECT_EQ(frame.StatusPaneText(0), refusal);
    QMenu* menu = frame.Commands()->Popup(kPopupConnView);
    // A menu reaches the pane by another way than the status tips above: hovering an entry shows
    // its prompt and hiding the menu takes it back. The refusal has to come through both.
    emit menu->hovered(frame.Commands()->Action(ID_REFRESH));
    emit menu->aboutToHide();
    EXPECT_EQ(frame.StatusPaneText(0), refusal);
    frame.ConnView()->Update(); // the refresh timer's work is no command
    EXPECT_EQ(frame.StatusPaneText(0), refusal);

    // The same refresh work as above, but this time as a command, and that is what clears the
    // refusal.
    ASSERT_TRUE(frame.Commands()->Execute(ID_REFRESH));
    EXPECT_EQ(frame.StatusPaneText(0), "For help, press F1.");

    // A connection that has gone meanwhile is no failure: nothing is shown.
    ip.SetSetTcpEntryResult(ENOENT);
    Select(frame, ColStatus, "ESTABLISHED");
    ASSERT_TRUE(frame.Commands()->Execute(ID_CLOSE_CONNECTION));
    frame.ConnView()->WaitForClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusPaneText(0), "For help, press F1.");
}

// ---- keyboard

TEST_F(MainFrameFixture, BuiltInShortcutsWorkUntilTheStoredTableReplacesThem)
{
    {
        CMainFrame& frame = Start();
        QSignalSpy executed(frame.Commands(), &CommandTable::executed);
        QWidget* list = frame.ConnView()->List();
        // The view is moved to UDP first, so that Alt+1 has something to change, and the spy is
        // emptied so that the counts below start at zero.
        frame.Commands()->Execute(ID_CONN_UDP);
        executed.clear();
        QTest::keyClick(list, Qt::Key_1, Qt::AltModifier);
        ASSERT_EQ(executed.count(), 1);
        EXPECT_EQ(executed.at(0).at(0).toInt(), ID_CONN_ALL);
        EXPECT_EQ(frame.ConnView()->Title(), "Connections");
        // The count stays at 1, so the key was not passed on to some other command either.
        QTest::keyClick(list, Qt::Key_F8);
        EXPECT_EQ(executed.count(), 1) << "F8 is not built in";
        files.Answer(QString()); // Ctrl+O opens the dialog, which is cancelled
        QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(executed.count(), 2);
        EXPECT_EQ(executed.at(1).at(0).toInt(), ID_FILE_OPEN);
        Stop();
    }

    // F8 shows UDP connections; File.Open removed (flags 0, key 0).
    const uint8_t stored[] = {0x03, 0, 0x77, 0, 0x07, 0x80, 0x00, 0, 0x00, 0, 0x01, 0xE1};
    // The table is stored after the first run has ended and is read by the next start.
    Store("AccelTable", REG_BINARY, stored, sizeof stored);
    CMainFrame& frame = Start();
    // The two, and Ctrl+Q that the stored table leaves free.
    ASSERT_EQ(frame.Shortcuts().Entries().size(), 3u);
    QSignalSpy executed(frame.Commands(), &CommandTable::executed);
    QWidget* list = frame.ConnView()->List();
    // Both keys worked in the first run. Neither may do anything now, because the stored table
    // replaces the built-in one and is not merged with it.
    QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(executed.count(), 0);
    QTest::keyClick(list, Qt::Key_F8);
    ASSERT_EQ(executed.count(), 1);
    EXPECT_EQ(executed.at(0).at(0).toInt(), ID_CONN_UDP);
}

// Ctrl+Q quits through the shortcut table, built in or joined to a stored table where it is free; a
// stored binding of Ctrl+Q keeps its command.
TEST_F(MainFrameFixture, CtrlQQuitsUnlessTheStoredTableBindsIt)
{
    const struct
    {
        const char* what;
        std::vector<uint8_t> stored; // empty: no stored table
        int command;
        bool quits;
    } cases[] = {
        {"built in", {}, ID_APP_EXIT, true},
        {"a stored table without it: F8 shows UDP", {0x03, 0, 0x77, 0, 0x07, 0x80}, ID_APP_EXIT, true},
        {"Ctrl+Q stored for the TCP connections", {0x0B, 0, 'Q', 0, 0x06, 0x80}, ID_CONN_TCP, false},
    };
    // The cases share one registry, so their order matters: the one without a stored table has to
    // come first, and each later one overwrites the table of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.stored.empty())
            Store("AccelTable", REG_BINARY, c.stored.data(), static_cast<uint32_t>(c.stored.size()));
        CMainFrame& frame = Start();
        QSignalSpy executed(frame.Commands(), &CommandTable::executed);
        QSignalSpy closed(&frame, &CMainFrame::closed);
        QTest::keyClick(frame.ConnView()->List(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(executed.count(), 1);
        EXPECT_EQ(executed.at(0).at(0).toInt(), c.command);
        EXPECT_EQ(closed.count(), c.quits ? 1 : 0);
        // After a quit the frame is closed already, so the application is just destroyed; Stop
        // would close the frame a second time.
        if (c.quits)
            app.reset();
        else
            Stop();
    }
}

// ---- rule files

TEST_F(CommandRules, RuleFilesGoThroughTheDialogsAndFailuresShowTheSystemsText)
{
    CMainFrame& frame = Start();
    Select(frame, ColStatus, "ESTABLISHED");
    frame.Commands()->Execute(ID_MONITOR_ADD);

    const QString saved = QString::fromStdString((dir.Path() / "mine.monitor").string());
    files.Answer(saved);
    ASSERT_TRUE(frame.Commands()->Execute(ID_FILE_SAVE));
    EXPECT_TRUE(std::filesystem::exists(saved.toStdString()));

    // The rules are emptied between saving and opening, so the one found afterwards can have come
    // from the file alone.
    frame.ConnView()->Model().SetMonitorRules({});
    files.Answer(saved);
    ASSERT_TRUE(frame.Commands()->Execute(ID_FILE_OPEN));
    EXPECT_EQ(frame.ConnView()->Model().MonitorRules().size(), 1u);
    EXPECT_TRUE(messageBoxes.takeRecords().empty());

    // The two failures take different ways: a file to read that is not there, and a file to write
    // in a folder "no" that does not exist. Both end in the same system text, one box each.
    files.Answer(QString::fromStdString((dir.Path() / "absent.filter").string()));
    frame.Commands()->Execute(ID_FILE_OPEN);
    files.Answer(QString::fromStdString((dir.Path() / "no" / "such.monitor").string()));
    frame.Commands()->Execute(ID_FILE_SAVE);
    const std::vector<test::RecordingMessageBoxes::Record> boxes = messageBoxes.takeRecords();
    ASSERT_EQ(boxes.size(), 2u);
    for (const test::RecordingMessageBoxes::Record& box : boxes) {
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.contains("No such file or directory")) << box.text.toStdString();
    }
    EXPECT_TRUE(boxes[0].text.contains("absent.filter"));

    // Both dialogs offer the rule files; saving proposes ConSettings.monitor.
    const auto& asked = files.Requests();
    ASSERT_EQ(asked.size(), 4u);
    const QString filter = "Monitor files (*.monitor)|*.monitor|Filter files (*.filter)|*.filter|"
                           "All files (*.*)|*.*||";
    const bool saves[] = {true, false, false, true};
    // The requests stand in the order of the commands: save, open, open, save. All of them carry
    // the same filter, including those whose file then failed.
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].save, saves[i]) << i;
        EXPECT_EQ(asked[i].filter, filter) << i;
    }
    EXPECT_EQ(asked[0].defaultSuffix, "monitor");
    EXPECT_EQ(asked[0].defaultName, "ConSettings");
}

TEST(FileDialogFilters, StoredFilterBecomesTheToolkitsNameFilters)
{
    // The stored form alternates a description and its patterns, parted by bars and closed by two.
    // The pattern *.* becomes *, since taken literally it would miss file names without a dot.
    EXPECT_EQ(FileDialog::NameFilters("Monitor files (*.monitor)|*.monitor|Filter files (*.filter)|*.filter|"
                                      "All files (*.*)|*.*||"),
              (QStringList{"Monitor files (*.monitor)", "Filter files (*.filter)", "All files (*)"}));
    // The brackets are filled from the pattern part and not from the description: "(*.wav)" gives
    // way to both patterns, and the semicolon between them becomes a space.
    EXPECT_EQ(FileDialog::NameFilters("Windows PCM (*.wav)|*.WAV;*.wav|All files (*.*)|*.*||"),
              (QStringList{"Windows PCM (*.WAV *.wav)", "All files (*)"}));
    // An empty text must give an empty list and not a list with one empty filter.
    EXPECT_TRUE(FileDialog::NameFilters("").isEmpty());
}

// ---- keyboard

// The list of the shown view has the focus at start, whichever view that is.
TEST_F(MainFrameFixture, TheShownViewsListHasTheFocusAtStart)
{
    for (const int32_t view : {VIEW_CONNECTIONS, VIEW_STATISTICS, VIEW_PING}) {
        SCOPED_TRACE(view);
        Store("MainFrame.LastView", REG_BINARY, &view, sizeof view);
        CMainFrame& frame = Start();
        ASSERT_EQ(frame.ViewFrame()->CurrentNumber(), view);
        // Asked of the frame, focusWidget names the child that has or would get the focus, so the
        // check holds even if the window is not active.
        EXPECT_EQ(frame.focusWidget(), frame.ViewFrame()->GetView(view)->List())
            << (frame.focusWidget() != nullptr ? frame.focusWidget()->metaObject()->className() : "none")
            << " " << (frame.focusWidget() != nullptr ? frame.focusWidget()->objectName().toStdString() : "");
        Stop();
    }
}

// Shift+F10 opens each view's context menu at its list's current row, not at the mouse.
TEST_F(MainFrameFixture, ShiftF10OpensTheShownViewsMenuAtTheCurrentRow)
{
    ip.SetTcp({Tcp("10.0.0.1", 80, "10.0.0.2", 5000, MIB_TCP_STATE_ESTAB),
               Tcp("10.0.0.1", 81, "10.0.0.2", 5001, MIB_TCP_STATE_ESTAB)});
    CMainFrame& frame = Start();
    for (const int view : {VIEW_CONNECTIONS, VIEW_STATISTICS, VIEW_SYSTEM, VIEW_PING, VIEW_TRACER}) {
        SCOPED_TRACE(view);
        frame.ViewFrame()->SwitchView(view);
        CAdvListCtrl* list = frame.ViewFrame()->GetView(view)->List();
        // Row 1 is preferred because the place of row 0 is close to the top corner used for an
        // empty list. A list with one row gives 0 and an empty one gives -1.
        const int row = list->GetItemCount() > 1 ? 1 : list->GetItemCount() - 1;
        if (row >= 0)
            list->SetSelectionMark(row);
        // The mouse is put in the far corner, so a menu opened at the pointer would land at
        // another place than the one expected.
        QTest::mouseMove(list->viewport(),
                         QPoint(list->viewport()->width() - 5, list->viewport()->height() - 5));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // The row number counts items, while the table is laid out by shown rows, so it is
        // translated before its rectangle is asked for. An empty list leaves the rectangle
        // invalid, and the menu is then expected at the viewport's top left corner.
        const QRect rect = row >= 0
                               ? list->visualRect(list->RowModel()->index(list->RowModel()->ShownRow(row), 0))
                               : QRect();
        const QPoint at = list->viewport()->mapToGlobal(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
        EXPECT_EQ(menu->pos(), at);
        menu->close();
        // The menu has to be gone before the next view, or activePopupWidget could still return
        // this one.
        Settle();
    }
}

// ---- the list keeping still

// The connections list over the fake system: listeners on ports from 40000 in table order, so that
// a refresh inserts a new port below 40000 above all the others.
class ListAnchorTest : public MainFrameFixture
{
protected:
    static std::vector<MibTcpRow> Listeners(int firstPort, int count)
    {
        std::vector<MibTcpRow> rows;
        for (int port = firstPort; port < firstPort + count; ++port)
            rows.push_back(Tcp("127.0.0.1", uint16_t(port), "0.0.0.0", 0, MIB_TCP_STATE_LISTEN));
        return rows;
    }
    static std::vector<MibTcpRow> Join(std::vector<MibTcpRow> a, const std::vector<MibTcpRow>& b)
    {
        // The first list is taken by value, so it can be extended and returned without touching
        // the caller's rows. Rows of a come before those of b, which is the table order the list
        // then follows.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    CAdvListCtrl& List() { return *app->Frame()->ConnView()->List(); }
    std::string PortShownAt(int shown)
    {
        // A shown position is first turned into the item behind it, because the text is read by
        // item and the two numberings can differ.
        return List().GetItemText(List().ItemOfShown(shown), ColLocalPort).toStdString();
    }
    // rowAt(0) is the row under the top pixel of the viewport, which may be partly scrolled out.
    std::string FirstVisiblePort() { return PortShownAt(List().rowAt(0)); }
    std::string SelectedPort()
    {
        const std::vector<int> rows = List().GetSelectedRows();
        // None or several selected rows give an empty string, so comparing with a port also proves
        // that exactly one row is selected.
        return rows.size() == 1 ? List().GetItemText(rows[0], ColLocalPort).toStdString() : "";
    }
    void Refresh()
    {
        // The view is updated directly, so a test decides itself when the next reading of the fake
        // takes place.
        app->Frame()->ConnView()->Update();
        Settle();
    }
    // The list scrolled so that the shown row is at its top, with that row selected and current.
    void LookAt(int top, int selected)
    {
        List().SelectItem(List().ItemOfShown(selected));
        List().SetSelectionMark(List().ItemOfShown(selected));
        // Scrolling comes after the mark is set, because making a row current can scroll the list
        // by itself.
        List().scrollTo(List().RowModel()->index(top, 0), QAbstractItemView::PositionAtTop);
        Settle();
        ASSERT_EQ(List().rowAt(0), top);
    }
};

TEST_F(ListAnchorTest, RowsAboveTheViewComingAndGoingLeaveTheFirstVisibleConnectionAndTheSelection)
{
    ip.SetTcp(Listeners(40000, 100));
    Start();
    ASSERT_EQ(List().GetShownCount(), 100);
    LookAt(40, 45);
    ASSERT_EQ(FirstVisiblePort(), "40040");
    ASSERT_EQ(SelectedPort(), "40045");
    // The pixel position of the top row is kept too; comparing ports alone would not notice a
    // shift by part of a row.
    const int top = List().rowViewportPosition(List().rowAt(0));

    // Five new connections at the head of the table.
    ip.SetTcp(Join(Listeners(39000, 5), Listeners(40000, 100)));
    Refresh();
    // With five rows added above, port 40040 moves from row 40 to row 45. The scroll position has
    // to follow by five rows for the view to look unchanged.
    EXPECT_EQ(List().GetShownCount(), 105);
    EXPECT_EQ(FirstVisiblePort(), "40040");
    EXPECT_EQ(List().rowViewportPosition(List().rowAt(0)), top);
    EXPECT_EQ(SelectedPort(), "40045");

    // Ten of the first ones gone: removed at once, dropped two refreshes later.
    ip.SetTcp(Join(Listeners(39000, 5), Listeners(40010, 90)));
    // The checks run after each of the three refreshes, because the rows above change twice: when
    // they are marked as removed and when they are dropped.
    for (int refresh = 0; refresh < 3; ++refresh) {
        SCOPED_TRACE(refresh);
        Refresh();
        EXPECT_EQ(FirstVisiblePort(), "40040");
        EXPECT_EQ(SelectedPort(), "40045");
    }
    // From 105 rows the ten that went are taken off, which leaves the 5 new and 90 old ones.
    EXPECT_EQ(List().GetShownCount(), 95);
}

TEST_F(ListAnchorTest, AListAtItsTopStaysThereAndShowsTheNewRows)
{
    ip.SetTcp(Listeners(40000, 100));
    Start();
    List().scrollToTop();
    Settle();
    ip.SetTcp(Join(Listeners(39000, 3), Listeners(40000, 100)));
    Refresh();
    // Here keeping the first visible connection in place would be wrong: it would push the three
    // new rows out of sight above the list.
    EXPECT_EQ(List().verticalScrollBar()->value(), List().verticalScrollBar()->minimum());
    EXPECT_EQ(FirstVisiblePort(), "39000");
}

// ---- help

class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Addresses are kept in the order they were opened, one for each help command of the test.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(MainFrameFixture, HelpOpensThePageOfTheShownViewAtItsTopic)
{
    UrlCatcher catcher;
    CMainFrame& frame = Start();
    // This opener does not call its failure callback, which counts as a browser that started, so
    // no help window may be made.
    frame.Help()->SetOpener([&](const QUrl& url, const std::function<void()>&) { catcher.open(url); });
    // The directory holds no help pages; the opener just collects addresses, so what is tested is
    // how they are put together.
    frame.SetHelpDirectory(dir.Path());
    QTest::keyClick(frame.ConnView()->List(), Qt::Key_F1); // the help key, outside the shortcut table
    frame.Commands()->Execute(ID_HELP_SUPPORT);
    frame.Commands()->Execute(ID_HELP_FAQ);
    EXPECT_EQ(frame.Help()->Window(), nullptr) << "the browser started: no window of our own";
    ASSERT_EQ(catcher.urls.size(), 3);
    const QString base = QUrl::fromLocalFile(QString::fromStdString(dir.Path().string())).toString();
    // The page and the part after # both depend on what was asked: F1 takes them from the shown
    // view, the two menu commands have their own.
    EXPECT_EQ(catcher.urls[0].toString(), base + "/connections.html#topic-0x50066");
    EXPECT_EQ(catcher.urls[1].toString(), base + "/support.html#topic-0x18030");
    EXPECT_EQ(catcher.urls[2].toString(), base + "/faq.html#faq");
}

// ---- close request

TEST_F(MainFrameFixture, CloseReleasesTheLockAndStopsTheTray)
{
    CMainFrame& frame = Start();
    QSignalSpy closed(&frame, &CMainFrame::closed);
    // The alarm sets the tray blinking, so the close has a running blink to stop as well.
    frame.RaiseAlarm(ConnItem{});
    ASSERT_TRUE(frame.Commands()->Execute(ID_APP_EXIT));
    EXPECT_EQ(closed.count(), 1);
    // Read while the application object still exists, so the lock and the tray were let go by the
    // close itself and not by a destructor.
    EXPECT_FALSE(frame.Lock().Held());
    EXPECT_FALSE(frame.Tray()->IsShown());
    EXPECT_EQ(QueryInt("MainFrame.LastView"), VIEW_CONNECTIONS);
}

} // namespace
} // namespace corvale

#include "MainFrameTest.moc"
