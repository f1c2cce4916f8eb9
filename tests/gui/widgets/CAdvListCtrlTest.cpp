// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CAdvListCtrl.h"

#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

class AdvListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.resize(500, 300);
        list.InsertColumn(0, "Protocol", 60);
        list.InsertColumn(1, "Local Address", 110);
        list.InsertColumn(2, "Status", 100, Qt::AlignHCenter);
        for (int i = 0; i < 8; ++i)
            list.InsertItem(-1, QStringList{QString("row%1").arg(i), "10.0.0.1", "LISTEN"});
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QPoint RowPoint(int row, int column = 1) const
    {
        return list.visualRect(list.RowModel()->index(row, column)).center();
    }
    void Click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list.viewport(), button, modifiers, RowPoint(row));
    }
    void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, target->mapToGlobal(pos),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    CAdvListCtrl list;
};

TEST_F(AdvListCtrlTest, ReportLookWithHeadersThatDoNotSortOrSelect)
{
    EXPECT_FALSE(list.verticalHeader()->isVisible());
    EXPECT_TRUE(list.horizontalHeader()->sectionsMovable());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.verticalHeader()->sectionSize(0), list.fontMetrics().height() + 4);

    QHeaderView* header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 20, 5));
    EXPECT_EQ(list.GetSelectedCount(), 0) << "a header click selects nothing";
    EXPECT_EQ(list.GetItemText(0, 0), "row0") << "and sorts nothing";
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(AdvListCtrlTest, BorderDragReportsOnceWithTheFinalWidth)
{
    QSignalSpy finished(&list, &CAdvListCtrl::columnResizeFinished);
    QHeaderView* header = list.horizontalHeader();
    QWidget* target = header->viewport();
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;

    SendMouse(target, QEvent::MouseButtonPress, {border, y}, Qt::LeftButton);
    for (int dx = 5; dx <= 40; dx += 5)
        SendMouse(target, QEvent::MouseMove, {border + dx, y}, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0) << "nothing while the border is still moving";
    EXPECT_EQ(list.GetColumnWidth(1), 150);
    SendMouse(target, QEvent::MouseButtonRelease, {border + 40, y}, Qt::NoButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 1);
    EXPECT_EQ(finished[0][1].toInt(), 150);

    // A click on a heading and a width set by the program report nothing.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, y));
    list.SetColumnWidth(2, 33);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AdvListCtrlTest, RightClickCallbackRunsAfterTheSelection)
{
    std::vector<std::vector<int>> seen;
    std::vector<int> clickedRow;
    list.SetRightClickCallback([&](Qt::KeyboardModifiers, const QPoint& pos) {
        seen.push_back(list.GetSelectedRows());
        clickedRow.push_back(list.indexAt(pos).row());
    });

    Click(3, Qt::RightButton);
    Click(1);
    Click(3, Qt::LeftButton, Qt::ControlModifier);
    Click(3, Qt::RightButton); // on a selected row: the selection stays
    Click(6, Qt::RightButton); // on another row: that row alone

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<int>{3}));
    EXPECT_EQ(seen[1], (std::vector<int>{1, 3}));
    EXPECT_EQ(seen[2], (std::vector<int>{6}));
    EXPECT_EQ(clickedRow, (std::vector<int>{3, 3, 6}));
    EXPECT_EQ(list.GetSelectionMark(), 6);
}

TEST_F(AdvListCtrlTest, MenuKeyCallsBackAtTheCurrentRow)
{
    std::vector<int> rows;
    list.SetRightClickCallback(
        [&](Qt::KeyboardModifiers, const QPoint& pos) { rows.push_back(list.indexAt(pos).row()); });
    list.SetSelectionMark(5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), list.mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(list.viewport(), &event);
    EXPECT_EQ(rows, (std::vector<int>{5}));
}

// Shift+F10 opens the menu at the current row, wherever the mouse is, and brings a current row that
// was scrolled away back into view first. (The Menu key arrives from the window system as a
// keyboard menu request, above.)
TEST_F(AdvListCtrlTest, ShiftF10OpensTheMenuAtTheCurrentRow)
{
    for (int i = 8; i < 60; ++i)
        list.InsertItem(-1, QStringList{QString("row%1").arg(i), "10.0.0.1", "LISTEN"});
    std::vector<int> rows;
    list.SetRightClickCallback(
        [&](Qt::KeyboardModifiers, const QPoint& pos) { rows.push_back(list.indexAt(pos).row()); });
    const struct
    {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
        bool opens;
    } cases[] = {
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, 3, true},
        {"Shift+F10 on a row scrolled away", Qt::Key_F10, Qt::ShiftModifier, 55, true},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, 2, false},
        {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rows.clear();
        list.SetSelectionMark(c.current);
        list.scrollToTop();
        QTest::mouseMove(list.viewport(), RowPoint(1));
        QTest::keyClick(&list, c.key, c.modifiers);
        EXPECT_EQ(rows, c.opens ? std::vector<int>{c.current} : std::vector<int>{});
    }
}

// A list moves by rows: Home and End go to the first and last row, with or without Shift, and also
// before any row is current (start -1).
TEST_F(AdvListCtrlTest, HomeAndEndGoToTheFirstAndLastRow)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int start;
        int mark;
        std::vector<int> selected;
    } cases[] = {
        {Qt::Key_End, {}, 2, 7, {7}},
        {Qt::Key_Home, {}, 5, 0, {0}},
        {Qt::Key_End, Qt::ShiftModifier, 5, 7, {5, 6, 7}},
        {Qt::Key_Home, Qt::ShiftModifier, 2, 0, {0, 1, 2}},
        {Qt::Key_End, {}, -1, 7, {7}},
    };
    for (const auto& c : cases) {
        if (c.start >= 0) {
            Click(c.start);
        } else {
            list.selectionModel()->clear();
            ASSERT_EQ(list.GetSelectionMark(), -1);
        }
        QTest::keyClick(&list, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(list.GetSelectionMark(), c.mark) << "key " << c.key << " from row " << c.start;
        EXPECT_EQ(list.GetSelectedRows(), c.selected) << "key " << c.key << " from row " << c.start;
    }
}

TEST_F(AdvListCtrlTest, DoubleClickReportsTheRow)
{
    QSignalSpy doubled(&list, &CAdvListCtrl::rowDoubleClicked);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled[0][0].toInt(), 4);
}

TEST_F(AdvListCtrlTest, SelectionAndMarkFollowTheirRowsThroughABatch)
{
    list.SelectItem(2);
    list.SelectItem(5);
    list.SetSelectionMark(5);
    list.SetRedraw(false);
    list.DeleteItem(0);
    list.InsertItem(1, QStringList{"new"});
    list.InsertItem(-1, QStringList{"last"});
    list.DeleteItem(3); // row4
    list.SetRedraw(true);
    std::vector<QString> texts;
    for (int row : list.GetSelectedRows())
        texts.push_back(list.GetItemText(row, 0));
    EXPECT_EQ(texts, (std::vector<QString>{"row2", "row5"}));
    EXPECT_EQ(list.GetItemText(list.GetSelectionMark(), 0), "row5");
    EXPECT_EQ(list.horizontalHeader()->count(), 3);
    EXPECT_EQ(list.verticalHeader()->count(), list.GetItemCount()) << "the view took the new row count";
    EXPECT_EQ(list.GetColumnWidth(1), 110) << "column widths survive the batch";
}

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(AdvListCtrlTest, ABatchRepaintsOnlyWhatItChangedOrHeldBack)
{
    QApplication::processEvents();
    PaintCounter counter(list.viewport());

    list.SetRedraw(false);
    list.SetRedraw(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "a refresh that changed nothing repaints nothing";

    list.SetRedraw(false);
    list.SetItemText(2, 1, "10.0.0.9");
    list.SetRedraw(true);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "a changed row is repainted";

    // A paint that arrives inside a batch (a message box's own event loop) is made up at its end.
    counter.paints = 0;
    list.SetRedraw(false);
    list.viewport()->repaint();
    const int heldBack = counter.paints;
    list.SetRedraw(true);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, heldBack);
}

TEST_F(AdvListCtrlTest, BackColourKeepsOrMakesTheRowsColours)
{
    list.SetItemColors(1, ItemColors{0x702020, 0xFFFFFF});
    list.SetItemBackColor(1, 0x8060F8);
    EXPECT_EQ(list.GetItemColors(1), (ItemColors{0x702020, 0x8060F8}));

    ASSERT_FALSE(list.GetItemColors(2));
    list.SetItemBackColor(2, 0xE1EDCB);
    EXPECT_EQ(list.GetItemColors(2),
              (ItemColors{ToColorRef(list.palette().color(QPalette::Text)), 0xE1EDCB}));

    list.SetItemBackColor(8, 0x123456);
    list.SetItemBackColor(-1, 0x123456);
    EXPECT_EQ(list.GetItemCount(), 8);
    EXPECT_FALSE(list.GetItemColors(8));
}

TEST_F(AdvListCtrlTest, FindItemIsExactAndTakesTheFirst)
{
    list.SetItemText(2, 1, "192.168.1.1");
    list.SetItemText(5, 1, "192.168.1.1");
    list.SetItemText(6, 0, "TCP");
    EXPECT_EQ(list.FindItem("192.168.1.1", 1), 2);
    EXPECT_EQ(list.FindItem("tcp", 0), -1);
    EXPECT_EQ(list.FindItem("TCP", 0), 6);
    EXPECT_EQ(list.FindItem("TCP ", 0), -1);
    EXPECT_EQ(list.FindItem("TCP", 7), -1);
}

TEST_F(AdvListCtrlTest, DeleteAllItemsTakesEveryRowWithItsColours)
{
    list.SetItemColors(0, ItemColors{1, 2});
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetItemText(0, 0), "");
    QSignalSpy removed(list.RowModel(), &QAbstractItemModel::rowsRemoved);
    list.DeleteAllItems();
    EXPECT_EQ(removed.count(), 0) << "on an empty list it does nothing";
    EXPECT_EQ(list.InsertItem(0, QStringList{"x"}), 0);
    EXPECT_FALSE(list.GetItemColors(0)) << "no colours are left over from the deleted row";
    EXPECT_EQ(list.GetColumnWidth(0), 60) << "the columns stay as they were";
}

TEST_F(AdvListCtrlTest, ListStyleTakesWidthsAsSixteenBits)
{
    const uint32_t widths[] = {0x10050, 0, 0xFFFF};
    list.SetListStyle(widths, 3, false, false);
    EXPECT_EQ(list.GetColumnWidth(0), 0x50);
    EXPECT_EQ(list.GetColumnWidth(1), 0);
    EXPECT_EQ(list.GetColumnWidth(2), 0xFFFF);
    EXPECT_FALSE(list.GridLines());
    EXPECT_FALSE(list.FullRowSelect());
    list.SetListStyle(widths, 1, true, true);
    EXPECT_TRUE(list.GridLines());
    EXPECT_TRUE(list.FullRowSelect());
}

// Rows are painted in their own colours; a row without colours keeps the list's.
TEST_F(AdvListCtrlTest, RowsPaintInTheirColours)
{
    list.SetItemColors(1, ItemColors{0x000000, 0x8060F8});
    list.SetGridLines(false);
    const QImage image = list.viewport()->grab().toImage();
    const QRect plain = list.visualRect(list.RowModel()->index(0, 1));
    const QRect colored = list.visualRect(list.RowModel()->index(1, 1));
    EXPECT_EQ(image.pixelColor(colored.right() - 3, colored.center().y()), QColor(248, 96, 128));
    EXPECT_EQ(image.pixelColor(plain.right() - 3, plain.center().y()), list.palette().color(QPalette::Base));
}

} // namespace
} // namespace corvale
