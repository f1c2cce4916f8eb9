// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CAdvListCtrl.h"

#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Drives a CAdvListCtrl with synthetic mouse, key and paint events and checks what a user would
// notice: selection, mark, menu callback, column widths, colours and scroll position. The fixture
// hands its tests a shown list of eight rows and three columns, while the scroll anchor test
// builds a list per case because the scroll mode and starting row differ. Edits go in through the
// list's own methods and are read back through those methods, the view's geometry or signal spies.
// SetRedraw(false) and SetRedraw(true) bracket a batch, whose final effects are checked after the
// closing call.
class AdvListCtrlTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so widths, selection and colours set in one
    // test do not reach the next.
    void SetUp() override
    {
        list.resize(500, 300);
        list.InsertColumn(0, "Protocol", 60);
        list.InsertColumn(1, "Local Address", 110);
        list.InsertColumn(2, "Status", 100, Qt::AlignHCenter);
        // Index -1 appends, so row i carries the text "row" plus i in column 0. Later checks use
        // that text to tell which row they are looking at after indices have moved.
        for (int i = 0; i < 8; ++i)
            list.InsertItem(-1, QStringList{QString("row%1").arg(i), "10.0.0.1", "LISTEN"});
        list.show();
        // Row rectangles and mouse hits are only meaningful once the window is up and laid out. A
        // fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // The point is in viewport coordinates, so it has to be sent to list.viewport() and not to the
    // list itself, whose origin also takes in the header. A row scrolled out of view gives a point
    // outside the viewport.
    QPoint RowPoint(int row, int column = 1) const
    {
        return list.visualRect(list.RowModel()->index(row, column)).center();
    }
    void Click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list.viewport(), button, modifiers, RowPoint(row));
    }
    // Builds the event by hand so that a drag can be split into press, moves and release. Qt wants
    // NoButton as the cause of a move, while `buttons` holds what is down after the event: still
    // the left button during the drag, none at the release. The event is delivered before the call
    // returns.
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
    // The row height follows the font: one text line plus four pixels.
    EXPECT_EQ(list.verticalHeader()->sectionSize(0), list.fontMetrics().height() + 4);

    QHeaderView* header = list.horizontalHeader();
    // Twenty pixels into the heading is well clear of its border, where a press would start a
    // resize instead of a click.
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
    // The last pixel of column 1, here 60 + 110 - 1 = 169, lies in the header's resize grip, so a
    // press there takes hold of that column's right border.
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;

    SendMouse(target, QEvent::MouseButtonPress, {border, y}, Qt::LeftButton);
    // Eight moves of five pixels end at +40, which takes the column from 110 to 150. The width
    // follows each move, but the signal has to wait for the release.
    for (int dx = 5; dx <= 40; dx += 5)
        SendMouse(target, QEvent::MouseMove, {border + dx, y}, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0) << "nothing while the border is still moving";
    EXPECT_EQ(list.GetColumnWidth(1), 150);
    SendMouse(target, QEvent::MouseButtonRelease, {border + 40, y}, Qt::NoButton);
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the column first and its final width second.
    EXPECT_EQ(finished[0][0].toInt(), 1);
    EXPECT_EQ(finished[0][1].toInt(), 150);

    // A click on a heading and a width set by the program report nothing.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, y));
    list.SetColumnWidth(2, 33);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AdvListCtrlTest, RightClickCallbackRunsAfterTheSelection)
{
    // Each call stores a copy of the selection as it stands inside the callback. Reading it after
    // the clicks would show only the last state and miss a callback that ran too early.
    std::vector<std::vector<int>> seen;
    std::vector<int> clickedRow;
    list.SetRightClickCallback([&](Qt::KeyboardModifiers, const QPoint& pos) {
        seen.push_back(list.GetSelectedRows());
        clickedRow.push_back(list.indexAt(pos).row());
    });

    Click(3, Qt::RightButton);
    // A plain click leaves {1}, and Ctrl+click adds row 3 to make {1, 3}. The right click on row 3
    // then has a selection of two rows to preserve.
    Click(1);
    Click(3, Qt::LeftButton, Qt::ControlModifier);
    Click(3, Qt::RightButton); // on a selected row: the selection stays
    Click(6, Qt::RightButton); // on another row: that row alone

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<int>{3}));
    EXPECT_EQ(seen[1], (std::vector<int>{1, 3}));
    EXPECT_EQ(seen[2], (std::vector<int>{6}));
    // The position handed over must be in viewport coordinates, since indexAt() turns it back into
    // the clicked row.
    EXPECT_EQ(clickedRow, (std::vector<int>{3, 3, 6}));
    EXPECT_EQ(list.GetSelectionMark(), 6);
}

TEST_F(AdvListCtrlTest, MenuKeyCallsBackAtTheCurrentRow)
{
    std::vector<int> rows;
    list.SetRightClickCallback(
        [&](Qt::KeyboardModifiers, const QPoint& pos) { rows.push_back(list.indexAt(pos).row()); });
    list.SetSelectionMark(5);
    // The event's own position is the viewport's top left corner, over row 0. Getting row 5 back
    // shows that the callback's position comes from the current row and not from the event.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), list.mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(list.viewport(), &event);
    EXPECT_EQ(rows, (std::vector<int>{5}));
}

// Shift+F10 opens the menu at the current row, wherever the mouse is, and brings a current row that
// was scrolled away back into view first. (The Menu key arrives from the window system as a
// keyboard menu request, above.)
TEST_F(AdvListCtrlTest, ShiftF10OpensTheMenuAtTheCurrentRow)
{
    // Sixty rows are far more than 300 pixels can show, so row 55 is out of view when the list is
    // at its top.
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
        // The mark is set before scrolling to the top, so that a scroll caused by the new current
        // row is undone and row 55 really starts out of view.
        list.SetSelectionMark(c.current);
        list.scrollToTop();
        // The mouse rests on row 1, which is no case's current row, so a menu placed at the mouse
        // would record 1 and fail.
        QTest::mouseMove(list.viewport(), RowPoint(1));
        QTest::keyClick(&list, c.key, c.modifiers);
        // Exactly one callback is expected for an opening key. The vector also catches a menu that
        // opens twice.
        EXPECT_EQ(rows, c.opens ? std::vector<int>{c.current} : std::vector<int>{});
    }
}

// Rows inserted or removed above the visible part, in a batch or one by one, leave the rows on
// screen where they were, in both scroll modes; the selection stays on its rows; a list at its top
// stays there and shows the new top rows.
TEST(AdvListCtrlAnchor, RowsOnScreenStayPutWhileRowsAboveComeAndGo)
{
    enum Edit
    {
        InsertAbove,
        RemoveAbove,
        RemoveFirstVisible,
        InsertBelow,
    };
    const struct
    {
        const char* what;
        Edit edit;
        bool batch;
        int top; // the first visible row before, -1 for the top of the list
        // Text in column 0 of the row at the viewport's top edge after the edit.
        const char* firstAfter;
    } cases[] = {
        {"five inserted above in a batch", InsertAbove, true, 20, "row20"},
        {"five inserted above one by one", InsertAbove, false, 20, "row20"},
        {"three removed above in a batch", RemoveAbove, true, 20, "row20"},
        {"three removed above one by one", RemoveAbove, false, 20, "row20"},
        {"the first visible row removed: the next keeps its place", RemoveFirstVisible, true, 20, "row19"},
        {"inserted below the visible part", InsertBelow, true, 20, "row20"},
        {"at the top: new rows show at the top", InsertAbove, true, -1, "new0"},
        {"at the top, one by one", InsertAbove, false, -1, "new0"},
    };
    for (const QAbstractItemView::ScrollMode mode :
         {QAbstractItemView::ScrollPerItem, QAbstractItemView::ScrollPerPixel}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (mode == QAbstractItemView::ScrollPerItem ? " per item" : " per pixel"));
            CAdvListCtrl list;
            list.setVerticalScrollMode(mode);
            list.resize(400, 300);
            list.InsertColumn(0, "Name", 100);
            for (int i = 0; i < 100; ++i)
                list.InsertItem(-1, QStringList{QString("row%1").arg(i)});
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            // Row 25 is touched by none of the edits, so it must still be selected and current
            // afterwards, whatever index it has by then.
            list.SelectItem(25);
            list.SetSelectionMark(25);
            // Per pixel the top row is cut by a few pixels, which must stay so.
            const int cut = mode == QAbstractItemView::ScrollPerPixel ? 3 : 0;
            // The scroll bar counts rows in one mode and pixels in the other. Per pixel, the value
            // is therefore the row's offset in the vertical header plus the cut.
            if (c.top >= 0) {
                list.verticalScrollBar()->setValue(mode == QAbstractItemView::ScrollPerItem
                                                       ? c.top
                                                       : list.verticalHeader()->sectionPosition(c.top) + cut);
            } else {
                list.scrollToTop();
            }
            // Where the top row starts relative to the viewport: 0 per item, -3 per pixel when the
            // row is cut.
            const int before = list.rowViewportPosition(list.rowAt(0));

            if (c.batch)
                list.SetRedraw(false);
            for (int k = 0; k < 5; ++k) {
                switch (c.edit) {
                case InsertAbove:
                    // Ascending indices 0 to 4 put new0 to new4 in order ahead of row0, so new0 is
                    // the list's first row in the cases that stay at the top.
                    list.InsertItem(k, QStringList{QString("new%1").arg(k)});
                    break;
                case RemoveAbove:
                    // Index 2 is deleted three times; the rows behind it move up each time, so
                    // row2, row3 and row4 go.
                    if (k < 3)
                        list.DeleteItem(2);
                    break;
                case RemoveFirstVisible:
                    // With row20 gone, row21 keeps its place one row below the top edge. The gap
                    // above it is filled by row19 sliding down, which is why row19 is expected
                    // first, at the offset row20 had.
                    if (k == 0)
                        list.DeleteItem(20);
                    break;
                case InsertBelow:
                    list.InsertItem(90, QStringList{QString("new%1").arg(k)});
                    break;
                }
            }
            if (c.batch)
                list.SetRedraw(true);
            // Lets posted layout and scroll work run before the geometry is read.
            QApplication::processEvents();

            const int first = list.rowAt(0);
            // rowAt() answers with a row as shown, while GetItemText() takes a row of the list, so
            // ItemOfShown() has to translate between them.
            EXPECT_EQ(list.GetItemText(list.ItemOfShown(first), 0).toStdString(), c.firstAfter);
            if (c.top >= 0)
                EXPECT_EQ(list.rowViewportPosition(first), before);
            else
                EXPECT_EQ(list.verticalScrollBar()->value(), 0);
            // The index may have moved, from 25 to 30 after five inserts above for example, so the
            // row is recognised by its text.
            const std::vector<int> selected = list.GetSelectedRows();
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(list.GetItemText(selected[0], 0).toStdString(), "row25");
            EXPECT_EQ(list.GetItemText(list.GetSelectionMark(), 0).toStdString(), "row25");
        }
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
            // The click makes the row current and also sets the anchor from which Shift extends:
            // from row 5, Shift+End selects 5 to 7.
            Click(c.start);
        } else {
            // clear() drops the current index along with the selection; clearSelection() would
            // leave a current row and the mark would not be -1.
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
    // An item view takes a double click only on the cell that was pressed before it, so a full
    // press and release on the same row come first.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(4));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled[0][0].toInt(), 4);
}

TEST_F(AdvListCtrlTest, SelectionAndMarkFollowTheirRowsThroughABatch)
{
    // SelectItem() adds to the selection, so rows 2 and 5 are both selected when the batch starts.
    list.SelectItem(2);
    list.SelectItem(5);
    list.SetSelectionMark(5);
    list.SetRedraw(false);
    list.DeleteItem(0);
    list.InsertItem(1, QStringList{"new"});
    list.InsertItem(-1, QStringList{"last"});
    list.DeleteItem(3); // row4
    list.SetRedraw(true);
    // The edits move rows, so the check goes by text: row2 ends at index 2 again, and row5 goes
    // from index 5 to 4.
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
    // The filter sees each event before the widget does. The tests pass the viewport, because a
    // scroll area's contents are painted there and not on the list widget.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not suppress the
        // painting.
        return false;
    }
    int paints = 0;
};

TEST_F(AdvListCtrlTest, ABatchRepaintsOnlyWhatItChangedOrHeldBack)
{
    // Paints still pending from showing the window are flushed first, or they would be counted
    // against the empty batch.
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
    // The lower bound is deliberate: the window system may split or add paints, so an exact number
    // would not be stable.
    EXPECT_GE(counter.paints, 1) << "a changed row is repainted";

    // A paint that arrives inside a batch (a message box's own event loop) is made up at its end.
    counter.paints = 0;
    list.SetRedraw(false);
    // repaint() paints at once instead of posting a request, so this paint is certain to arrive
    // while the batch is open.
    list.viewport()->repaint();
    // Remembers the paints made inside the batch, so that the comparison below sees only those
    // that follow its end.
    const int heldBack = counter.paints;
    list.SetRedraw(true);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, heldBack);
}

TEST_F(AdvListCtrlTest, BackColourKeepsOrMakesTheRowsColours)
{
    list.SetItemColors(1, ItemColors{0x702020, 0xFFFFFF});
    // Only the second member, the background, changes; the row's text colour stays 0x702020.
    list.SetItemBackColor(1, 0x8060F8);
    EXPECT_EQ(list.GetItemColors(1), (ItemColors{0x702020, 0x8060F8}));

    // A row without colours of its own gives an empty result. Setting only a background then needs
    // a text colour too, which comes from the list's palette.
    ASSERT_FALSE(list.GetItemColors(2));
    list.SetItemBackColor(2, 0xE1EDCB);
    EXPECT_EQ(list.GetItemColors(2),
              (ItemColors{ToColorRef(list.palette().color(QPalette::Text)), 0xE1EDCB}));

    // Rows 8 and -1 lie just outside 0 to 7. The calls must neither add a row nor leave colours
    // behind.
    list.SetItemBackColor(8, 0x123456);
    list.SetItemBackColor(-1, 0x123456);
    EXPECT_EQ(list.GetItemCount(), 8);
    EXPECT_FALSE(list.GetItemColors(8));
}

TEST_F(AdvListCtrlTest, FindItemIsExactAndTakesTheFirst)
{
    // Rows 2 and 5 hold the same text, so finding 2 shows that the search runs from the top.
    list.SetItemText(2, 1, "192.168.1.1");
    list.SetItemText(5, 1, "192.168.1.1");
    list.SetItemText(6, 0, "TCP");
    EXPECT_EQ(list.FindItem("192.168.1.1", 1), 2);
    // Case counts, a trailing space is not trimmed, and a column that does not exist finds
    // nothing.
    EXPECT_EQ(list.FindItem("tcp", 0), -1);
    EXPECT_EQ(list.FindItem("TCP", 0), 6);
    EXPECT_EQ(list.FindItem("TCP ", 0), -1);
    EXPECT_EQ(list.FindItem("TCP", 7), -1);
}

TEST_F(AdvListCtrlTest, DeleteAllItemsTakesEveryRowWithItsColours)
{
    // Row 0 gets colours so that a new row at the same index would reveal any that outlived the
    // deletion.
    list.SetItemColors(0, ItemColors{1, 2});
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetItemText(0, 0), "");
    // The spy is set up after the first deletion, so it counts only what the second call, on an
    // empty list, sends.
    QSignalSpy removed(list.RowModel(), &QAbstractItemModel::rowsRemoved);
    list.DeleteAllItems();
    EXPECT_EQ(removed.count(), 0) << "on an empty list it does nothing";
    EXPECT_EQ(list.InsertItem(0, QStringList{"x"}), 0);
    EXPECT_FALSE(list.GetItemColors(0)) << "no colours are left over from the deleted row";
    EXPECT_EQ(list.GetColumnWidth(0), 60) << "the columns stay as they were";
}

TEST_F(AdvListCtrlTest, ListStyleTakesWidthsAsSixteenBits)
{
    // Only the low sixteen bits count: 0x10050 becomes 0x50, or 80 pixels, while 0xFFFF is the
    // largest width that passes unchanged and 0 is kept as a width.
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
    // Without grid lines, a pixel near the cell's edge can only be background or text.
    list.SetGridLines(false);
    // Grabbing the viewport and not the list keeps the picture in the same coordinates as
    // visualRect().
    const QImage image = list.viewport()->grab().toImage();
    const QRect plain = list.visualRect(list.RowModel()->index(0, 1));
    const QRect colored = list.visualRect(list.RowModel()->index(1, 1));
    // Three pixels in from the right edge is clear of the short, left-aligned text. The value
    // holds red in its low byte: 0x8060F8 is red 0xF8 = 248, green 0x60 = 96 and blue 0x80 = 128.
    EXPECT_EQ(image.pixelColor(colored.right() - 3, colored.center().y()), QColor(248, 96, 128));
    EXPECT_EQ(image.pixelColor(plain.right() - 3, plain.center().y()), list.palette().color(QPalette::Base));
}

} // namespace
} // namespace corvale
