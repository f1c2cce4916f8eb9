// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CListRowModel.h"

#include "gui/widgets/QtTestApp.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace corvale {
namespace {

// Every word of the payload differs, so that a row that lost or mixed up part of it shows.
RowPayload Key(uint64_t n)
{
    // Word 0 is the key itself and the others are ~n - i in wrapping unsigned arithmetic. The
    // whole payload can thus be rebuilt from word 0, which is how Keys() finds a damaged row.
    RowPayload payload;
    for (size_t i = 0; i < RowPayload::kWords; ++i)
        payload.words[i] = i == 0 ? n : ~n - i;
    return payload;
}

QString ProvidedText(const RowPayload& payload, int column)
{
    // Names its source: the cell of key 7 in column 1 reads "7:1".
    return QStringLiteral("%1:%2").arg(payload.words[0]).arg(column);
}

class ListRowModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Discards model tester messages left from before, so that TearDown() sees only those of
        // this test.
        test::TakeLoggedMessages("qt.modeltest");
        model.InsertColumn(0, "Protocol");
        model.InsertColumn(1, "Local Address");
        model.InsertColumn(2, "Status", Qt::AlignHCenter);
        model.SetTextProvider(ProvidedText);
    }
    // The model tester in Warning mode only logs a broken model rule. Expecting an empty log here
    // turns such a message into a failure.
    void TearDown() override { EXPECT_EQ(test::TakeLoggedMessages("qt.modeltest"), QStringList()); }

    // On an empty model each row's key equals its index, which the tests rely on when they name
    // rows.
    void Fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            model.InsertRow(-1, Key(uint64_t(i)));
    }
    // Reads the keys in row order and checks on the way that each row still has its full payload.
    std::vector<uint64_t> Keys() const
    {
        std::vector<uint64_t> keys;
        for (int i = 0; i < model.GetRowCount(); ++i) {
            const RowPayload payload = model.GetPayload(i);
            keys.push_back(payload.words[0]);
            EXPECT_EQ(payload, Key(payload.words[0])) << "row " << i << " kept part of its payload only";
        }
        return keys;
    }

    CListRowModel model;
};

TEST_F(ListRowModelTest, LazyTextsAndStoredTextsThatOverrideThem)
{
    int calls = 0;
    // Replaces the fixture's provider with one that gives the same texts but counts its calls.
    model.SetTextProvider([&](const RowPayload& payload, int column) {
        ++calls;
        return ProvidedText(payload, column);
    });
    Fill(1000);
    EXPECT_EQ(calls, 0) << "no text is formatted before a cell is read";

    EXPECT_EQ(model.GetText(7, 1), "7:1");
    EXPECT_EQ(model.data(model.index(7, 2)).toString(), "7:2");
    // One call for each of the two reads, one through GetText() and one through data().
    EXPECT_EQ(calls, 2);

    ASSERT_TRUE(model.SetText(7, 1, "stored"));
    EXPECT_EQ(model.GetText(7, 1), "stored");
    EXPECT_EQ(model.GetText(7, 2), "7:2") << "only the stored cell is overridden";
    // Even a null string counts as stored. If it were taken for "nothing stored", the provider's
    // "8:0" would show again.
    ASSERT_TRUE(model.SetText(8, 0, QString()));
    EXPECT_EQ(model.GetText(8, 0), "") << "a stored empty text overrides as well";
    EXPECT_EQ(model.FindText("stored", 1), 7);

    // Stored texts follow their columns when a column is inserted before them.
    model.InsertColumn(0, "First");
    // The text stored in column 1 is now in column 2. The provider is asked with the current
    // column number, so the new column 0 reads "7:0".
    EXPECT_EQ(model.GetText(7, 2), "stored");
    EXPECT_EQ(model.GetText(7, 0), "7:0");
    EXPECT_EQ(model.GetText(8, 1), "");

    // Rows made from texts need no provider.
    const int row = model.InsertRow(0, QStringList{"a", "b"});
    EXPECT_EQ(row, 0);
    EXPECT_EQ(model.GetText(0, 1), "b");
    // A row made from texts has a payload whose first word is 0, so the provider answers "0:2" for
    // the cell left open.
    EXPECT_EQ(model.GetText(0, 2), "0:2") << "cells past the given texts come from the provider";
}

TEST_F(ListRowModelTest, CellsOutsideTheListAreEmptyAndEditsOutsideAreRefused)
{
    // Rows and columns both run from 0 to 2, so 3 and -1 are the first indices outside.
    Fill(3);
    EXPECT_EQ(model.GetText(3, 0), "");
    EXPECT_EQ(model.GetText(-1, 0), "");
    EXPECT_EQ(model.GetText(0, 3), "");
    EXPECT_FALSE(model.SetText(3, 0, "x"));
    EXPECT_FALSE(model.SetText(0, 3, "x"));
    EXPECT_FALSE(model.SetColors(3, ItemColors{}));
    EXPECT_FALSE(model.DeleteRow(3));
    EXPECT_FALSE(model.DeleteRow(-1));
    EXPECT_EQ(model.GetRowCount(), 3);
    EXPECT_EQ(model.InsertRow(99, Key(9)), 3) << "an index past the count appends";
    // Any negative index appends as well. The return value is the index the row really got: 4
    // after four rows.
    EXPECT_EQ(model.InsertRow(-5, Key(10)), 4);
}

TEST_F(ListRowModelTest, RolesCarryColoursAndAlignment)
{
    Fill(2);
    model.SetColors(1, ItemColors{0x702020, 0xE1EDCB});
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid())
        << "a row without colours is drawn in the list's own";
    // Red is the low byte: 0x702020 gives (32, 32, 112), and 0xE1EDCB gives (203, 237, 225).
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(32, 32, 112));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(203, 237, 225));
    // The column was given only a horizontal alignment; the model adds the vertical centring.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Local Address");
}

TEST_F(ListRowModelTest, EditsOutsideABatchSignalEachChange)
{
    // The tester checks the model's rules on each signal, and Warning mode sends what it finds to
    // the log read in TearDown().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Fill(5);
    model.DeleteRow(2);
    model.SetColors(1, ItemColors{1, 2});
    model.SetText(0, 0, "x");
    model.DeleteAllRows();
    EXPECT_EQ(inserted.count(), 5);
    // One removal for the single row and one for the remaining four, which DeleteAllRows() takes
    // out together.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.GetRowCount(), 0);
}

// The connections view's refresh: in a big list, deletes and inserts at ascending indices inside one batch.
TEST_F(ListRowModelTest, BatchSendsOneLayoutChangeAndKeepsSelectionByRow)
{
    Fill(2000);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The selection model holds persistent indexes, so it follows its rows only if the model moves
    // those indexes itself during the layout change.
    QItemSelectionModel selection(&model);
    selection.select(model.index(500, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(1500, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(10, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model.index(1500, 1), QItemSelectionModel::NoUpdate);

    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.SetRedraw(false);
    model.SetRedraw(false); // nested, as a command that suspends redraw around a refresh does
    model.DeleteRow(10);
    // The indices left after each delete shift the target: counting from 0, the k-th delete takes
    // key 201 + 98k. That never hits 500 or 1500, so both selected rows survive.
    for (int row = 200; row < model.GetRowCount(); row += 97)
        model.DeleteRow(row);
    // New keys start above 100000, so they cannot be mistaken for the original 0 to 1999.
    for (int row = 3; row <= model.GetRowCount(); row += 113)
        model.InsertRow(row, Key(100000 + uint64_t(row)), ItemColors{0, 0xE1EDCB});
    model.SetColors(0, ItemColors{1, 2});
    model.SetRedraw(true);
    EXPECT_EQ(layout.count(), 0) << "the inner end of a nested batch sends nothing";
    // Batches are counted, so two SetRedraw(false) calls need two SetRedraw(true) calls, and only
    // this outer one sends the change.
    model.SetRedraw(true);

    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // The colour change made in the batch gets no signal of its own, as the layout change already
    // covers it.
    EXPECT_EQ(changed.count(), 0);

    std::vector<uint64_t> selected;
    for (const QModelIndex& index : selection.selectedRows())
        selected.push_back(model.GetPayload(index.row()).words[0]);
    // The selection model promises no order for its rows, so the keys are sorted before the
    // comparison.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<uint64_t>{500, 1500})) << "the deleted row left the selection";
    ASSERT_TRUE(selection.currentIndex().isValid());
    EXPECT_EQ(model.GetPayload(selection.currentIndex().row()).words[0], 1500u);
    EXPECT_EQ(selection.currentIndex().column(), 1);
}

// The arranger shows the rows with even keys, highest key first; its slips (a row twice, one past
// the end) are left out.
TEST_F(ListRowModelTest, ArrangerPicksAndOrdersTheShownRowsAndTheSelectionFollowsThemByRow)
{
    Fill(20);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QItemSelectionModel selection(&model);
    selection.select(model.index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model.index(6, 1), QItemSelectionModel::NoUpdate);
    // Reads the keys the way a view would, through index() and data(): "18:0" is cut at the colon
    // to give 18.
    const auto shownKeys = [&] {
        std::vector<uint64_t> keys;
        for (int shown = 0; shown < model.rowCount(); ++shown)
            keys.push_back(model.index(shown, 0).data().toString().section(':', 0, 0).toULongLong());
        return keys;
    };

    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The arranger appends rows of the list in the order they are to be shown; a row it leaves out
    // is hidden.
    model.SetArranger([&](std::vector<uint32_t>& order) {
        std::vector<std::pair<uint64_t, uint32_t>> even;
        for (int row = 0; row < model.GetRowCount(); ++row)
            if (model.GetPayload(row).words[0] % 2 == 0)
                even.push_back({model.GetPayload(row).words[0], uint32_t(row)});
        // Sorting through reverse iterators puts the highest key first.
        std::sort(even.rbegin(), even.rend());
        for (const auto& [key, row] : even)
            order.push_back(row);
        if (!order.empty())
            order.push_back(order.front());
        order.push_back(uint32_t(model.GetRowCount()));
    });
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(shownKeys(), (std::vector<uint64_t>{18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
    // Ten rows are shown, from key 18 down in steps of two, so row 6 stands at (18 - 6) / 2 = 6.
    // Row 7 is odd and has no place, and shown row 10 is past the end; both give -1.
    EXPECT_EQ(model.ShownRow(6), 6);
    EXPECT_EQ(model.ShownRow(7), -1);
    EXPECT_EQ(model.RowOfShown(0), 18);
    EXPECT_EQ(model.RowOfShown(10), -1);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.RowOfShown(selection.selectedRows().front().row()), 6);
    EXPECT_EQ(model.RowOfShown(selection.currentIndex().row()), 6);

    // Edits outside a batch are the arranger's to place: each is a layout change of its own.
    model.InsertRow(0, Key(30));
    model.DeleteRow(model.GetRowCount() - 1); // key 19, not shown
    EXPECT_EQ(inserted.count(), 0);
    // One change came from setting the arranger, one from the insert and one from the delete,
    // which counts although key 19 was not shown.
    EXPECT_EQ(layout.count(), 3);
    EXPECT_EQ(shownKeys(), (std::vector<uint64_t>{30, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
    // The insert at 0 moved key 6 from row 6 to row 7, so the row is recognised by its payload.
    EXPECT_EQ(model.GetPayload(model.RowOfShown(selection.currentIndex().row())).words[0], 6u);
    // SetText() takes a row of the list and index() a row as shown, so shown row 1 is translated
    // before the edit.
    model.SetText(model.RowOfShown(1), 2, "stored");
    EXPECT_EQ(model.index(1, 2).data().toString(), "stored");

    // Back to every row in order; the selection stays on its row.
    model.SetArranger(nullptr);
    EXPECT_FALSE(model.Arranged());
    // One insert and one delete leave twenty rows, now shown again whatever their keys.
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(model.GetPayload(selection.currentIndex().row()).words[0], 6u);
    EXPECT_EQ(model.ShownRow(3), 3);
}

TEST_F(ListRowModelTest, BatchOfDataChangesOnlySendsOneDataChange)
{
    Fill(100);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetRedraw(false);
    model.SetColors(40, ItemColors{1, 2});
    model.SetText(20, 1, "x");
    model.UpdateRow(60);
    model.SetRedraw(true);
    EXPECT_EQ(layout.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The one signal spans the lowest to the highest row touched, 20 to 60, whatever the order of
    // the edits. The rows in between are reported as well.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 20);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 60);

    model.SetRedraw(false);
    model.SetRedraw(true);
    EXPECT_EQ(changed.count(), 1) << "an empty batch sends nothing";
    // An unmatched end must not push the count below zero, or the next SetRedraw(false) would fail
    // to open a batch.
    model.SetRedraw(true); // one end too many is ignored
    EXPECT_FALSE(model.InBatch());
}

// Edits at random indices, in and out of batches, against a plain vector doing the same.
TEST_F(ListRowModelTest, RandomEditsMatchAPlainVector)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // A fixed seed with plain remainders gives the same edits on every run, so a failing round can
    // be repeated.
    std::mt19937 random(12345);
    std::vector<uint64_t> expected;
    uint64_t next = 0;
    for (int round = 0; round < 60; ++round) {
        // Rounds 0, 3, 6 and so on edit outside a batch, the other two thirds inside one.
        const bool batch = round % 3 != 0;
        if (batch)
            model.SetRedraw(false);
        for (int op = 0; op < 80; ++op) {
            const int count = int(expected.size());
            // 0 to 4 insert, 5 to 8 delete, and 9 clears the list once in eight times and
            // otherwise does nothing. An empty list forces an insert, so the remainder by `count`
            // below never divides by zero.
            const int kind = int(random() % 10);
            if (kind < 5 || count == 0) {
                // The range includes `count` itself, which appends.
                const int at = int(random() % uint32_t(count + 1));
                model.InsertRow(at, Key(next));
                // The key is advanced only here, after the model has received the same value.
                expected.insert(expected.begin() + at, next++);
            } else if (kind < 9) {
                const int at = int(random() % uint32_t(count));
                model.DeleteRow(at);
                expected.erase(expected.begin() + at);
            } else if (random() % 8 == 0) {
                model.DeleteAllRows();
                expected.clear();
            }
            // The row count must be right even while the batch is still open.
            ASSERT_EQ(model.GetRowCount(), int(expected.size()));
        }
        if (batch)
            model.SetRedraw(true);
        // Runs once the batch has closed and compares each key and payload, not just the count.
        ASSERT_EQ(Keys(), expected) << "round " << round;
    }
}

} // namespace
} // namespace corvale
