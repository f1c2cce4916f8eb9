// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CViewEx.h"

#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// A view as the result views build on the base: stores widths, reports status, pops a menu.
class TestView : public CViewEx
{
public:
    TestView() : CViewEx(105) {}

    void OnInitialUpdate() override
    {
        CViewEx::OnInitialUpdate();
        SetTitle("Ping");
        InsertColumn(0, "Reply", 80);
        InsertColumn(1, "Time", 60, Qt::AlignRight);
        // The position goes on unchanged, so the callback must already deliver it in screen
        // coordinates, as the right click test expects.
        List()->SetRightClickCallback(
            [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(157, pos); });
    }
    void OnColumnWidthChanged(int column, int width) override { widths.emplace_back(column, width); }
    // The base version ignores the text, so a view that wants a status has to override this and
    // pass it to StoreStatusText.
    void SetStatusText(const QString& text, bool store) override { StoreStatusText(text, store); }

    std::vector<std::pair<int, int>> widths;
};

class ViewExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The geometry test counts on this size, and the window must be exposed before the layout
        // and mouse positions can be relied on.
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.OnInitialUpdate();
    }
    TestView view;
};

TEST_F(ViewExTest, CaptionOnTopAndTheListRightUnderIt)
{
    EXPECT_EQ(view.ViewNumber(), 105);
    // The caption takes a fixed 24 pixels and the list the rest: 300 - 24 = 276 here, and 120 - 24
    // = 96 after the resize.
    EXPECT_EQ(view.Caption()->geometry(), QRect(0, 0, 400, 24));
    EXPECT_EQ(view.List()->geometry(), QRect(0, 24, 400, 276));
    view.resize(250, 120);
    QApplication::processEvents();
    EXPECT_EQ(view.Caption()->geometry(), QRect(0, 0, 250, 24));
    EXPECT_EQ(view.List()->geometry(), QRect(0, 24, 250, 96));
    EXPECT_EQ(view.Title(), "Ping");
    EXPECT_TRUE(view.IsInitialized());
}

TEST_F(ViewExTest, InitialUpdateFocusesTheList)
{
    // Qt reports no focus widget while none of the application's windows is active, so activation
    // has to come first.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(QApplication::focusWidget(), view.List());
}

TEST_F(ViewExTest, FinishedBorderDragReachesTheView)
{
    QHeaderView* header = view.List()->horizontalHeader();
    // The last pixel of section 0 lies within the header's resize grip; for an 80 pixel column
    // starting at 0 that is 79.
    const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, {border, 5});
    // The move is built by hand so that it carries the left button as held; the header drops a
    // drag when a move arrives with no button down.
    QMouseEvent move(QEvent::MouseMove, QPointF(border - 30, 5),
                     header->viewport()->mapToGlobal(QPointF(border - 30, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, {border - 30, 5});
    // Dragging 30 pixels left takes the column from 80 to 50. The single entry also shows that the
    // move and the release do not each report a width.
    EXPECT_EQ(view.widths, (std::vector<std::pair<int, int>>{{0, 50}}));
}

TEST_F(ViewExTest, StatusTextIsKeptOnlyWhenStored)
{
    QSignalSpy changed(&view, &CViewEx::statusChanged);
    view.SetStatusText("Pinging 10.0.0.1", true);
    view.SetStatusText("transient", false);
    EXPECT_EQ(view.StatusText(), "Pinging 10.0.0.1");
    EXPECT_EQ(changed.count(), 2) << "the frame refreshes its pane either way";

    // The same call on a bare CViewEx shows that both the storing and the signal come from the
    // override.
    CViewEx plain(103);
    QSignalSpy plainChanged(&plain, &CViewEx::statusChanged);
    plain.SetStatusText("ignored", true);
    EXPECT_EQ(plain.StatusText(), "");
    EXPECT_EQ(plainChanged.count(), 0) << "the base does nothing";
}

TEST_F(ViewExTest, RightClickAsksTheFrameForTheMenuAtTheScreenPoint)
{
    // A row index of -1 appends. Without a row the click would hit empty space and there would be
    // nothing to select.
    view.List()->InsertItem(-1, QStringList{"a", "1"});
    QSignalSpy menu(&view, &CViewEx::contextMenuRequested);
    // visualRect answers in viewport coordinates, so the click and the mapping to the screen both
    // have to go through the viewport.
    const QPoint pos = view.List()->visualRect(view.List()->RowModel()->index(0, 1)).center();
    QTest::mouseClick(view.List()->viewport(), Qt::RightButton, {}, pos);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 157);
    EXPECT_EQ(menu[0][1].toPoint(), view.List()->viewport()->mapToGlobal(pos));
    // The right click also selects the row and marks it, so a menu command finds the row it was
    // opened on.
    EXPECT_EQ(view.GetSelectedCount(), 1);
    EXPECT_EQ(view.GetSelectionMark(), 0);
}

TEST_F(ViewExTest, HelpersReachTheList)
{
    view.List()->InsertItem(-1, QStringList{"a", "1"});
    view.List()->InsertItem(-1, QStringList{"b", "2"});
    EXPECT_TRUE(view.SetItemText(1, 1, "5 ms"));
    EXPECT_EQ(view.GetItemText(1, 1), "5 ms");
    // Only rows 0 and 1 exist; reading past the end gives an empty string.
    EXPECT_EQ(view.GetItemText(2, 0), "");
    EXPECT_EQ(view.FindItem("b", 0), 1);
    view.SetItemBackColor(0, 0x00FF00);
    EXPECT_EQ(view.List()->GetItemColors(0)->back, 0x00FF00u);
    EXPECT_TRUE(view.DeleteItem(0));
    EXPECT_EQ(view.List()->GetItemCount(), 1);
    // The 2 is the number of widths in the array and has to match its length.
    const uint32_t widths[] = {120, 40};
    view.SetListStyle(widths, 2, false, true);
    EXPECT_EQ(view.List()->GetColumnWidth(0), 120);
    EXPECT_FALSE(view.List()->GridLines());
    view.DeleteAllItems();
    EXPECT_EQ(view.List()->GetItemCount(), 0);
    CommandState state;
    // The base handles no commands and returns false for both the command and its update.
    EXPECT_FALSE(view.OnCommand(32772));
    EXPECT_FALSE(view.OnUpdateCommand(32772, state));
}

} // namespace
} // namespace corvale
