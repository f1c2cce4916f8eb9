// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CFolderBarCtrl.h"

#include "gui/widgets/CFolderBarItem.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Fills a folder bar with four folders and sixteen items and uses it by mouse, keyboard and
// program calls. A call or a click on a folder button opens a folder, and the items found by
// object name are then that folder's own. Clicks come back through itemClicked with folder, item
// index and the item's data, which the tests compare with the table. Opening a folder rearranges
// the bar through posted events, so the tests let these run before they read geometry or click an
// item.
struct ItemRow
{
    int folder;
    const char* caption;
    int command;
};

// The bar as the main frame fills it.
const char* const kFolders[] = {"Connections", "Statistics", "System", "Utilities"};
const ItemRow kItems[] = {
    {0, "TCP", 32774},     {0, "UDP", 32775},      {0, "Settings", 32786},  {1, "TCP", 32792},
    {1, "UDP", 32793},     {1, "IP", 32794},       {1, "ICMP", 32795},      {1, "Settings", 32798},
    {2, "Network", 32800}, {2, "Adapters", 32801}, {2, "Interface", 32802}, {2, "Routes", 32804},
    {2, "ARP", 32803},     {2, "Settings", 32810}, {3, "Ping", 32806},      {3, "Tracer", 32807},
};

class FolderBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Items refer to a folder by the order in which it was added, so 0 is Connections and 3 is
        // Utilities.
        for (const char* caption : kFolders)
            bar.AddFolder(caption);
        for (const ItemRow& item : kItems)
            bar.AddItem(item.folder, item.caption, QIcon(), item.command);
        bar.resize(110, 520);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // Collects item0, item1 and so on until a name is missing. Only the open folder's items turn
    // up here, so the tests call this again once another folder has been opened instead of keeping
    // old pointers.
    std::vector<CFolderBarItem*> Items()
    {
        std::vector<CFolderBarItem*> items;
        for (int i = 0;; ++i) {
            auto* item = bar.findChild<CFolderBarItem*>(QString("item%1").arg(i));
            if (!item)
                return items;
            items.push_back(item);
        }
    }
    QPushButton* FolderButton(int folder)
    {
        return bar.findChild<QPushButton*>(QString("folder%1").arg(folder));
    }
    QScrollArea* Scroll() { return bar.findChild<QScrollArea*>("folderScroll"); }
    // Layout requests travel as posted events, a few rounds deep.
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    CFolderBarCtrl bar;
};

TEST_F(FolderBarTest, OpenFolderShowsItsItemsBetweenTheFolderButtons)
{
    EXPECT_EQ(bar.GetOpenFolder(), 0) << "the first folder is open from the start";
    QSignalSpy changed(&bar, &CFolderBarCtrl::folderChanged);
    bar.SetOpenFolder(2);
    Settle();
    EXPECT_EQ(bar.GetOpenFolder(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 2);

    const auto items = Items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->text(), "Network");
    EXPECT_EQ(items[5]->text(), "Settings");
    const int scrollTop = Scroll()->geometry().top();
    const int scrollBottom = Scroll()->geometry().bottom();
    // With folder 2 open, the buttons of folders 0 to 2 stay above the items and that of folder 3
    // moves below them.
    for (int folder = 0; folder < 3; ++folder)
        EXPECT_LT(FolderButton(folder)->geometry().bottom(), scrollTop) << folder;
    EXPECT_GT(FolderButton(3)->geometry().top(), scrollBottom);
    // QRect::bottom() is the last row inside the rectangle, hence height() - 1.
    EXPECT_EQ(FolderButton(3)->geometry().bottom(), bar.height() - 1) << "the rest sit at the bottom";
    EXPECT_LT(FolderButton(0)->y(), FolderButton(1)->y());

    // Folders run from 0 to 3, so 4 and -1 are the nearest indices outside.
    bar.SetOpenFolder(4);
    bar.SetOpenFolder(-1);
    EXPECT_EQ(bar.GetOpenFolder(), 2) << "a folder that does not exist is ignored";
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(FolderBarTest, ClickingAnItemReportsItsFolderIndexAndData)
{
    QSignalSpy clicked(&bar, &CFolderBarCtrl::itemClicked);
    QTest::mouseClick(FolderButton(1), Qt::LeftButton);
    EXPECT_EQ(bar.GetOpenFolder(), 1);
    // The new items need their final places before one of them can be clicked.
    Settle();
    const auto items = Items();
    ASSERT_EQ(items.size(), 5u);
    QTest::mouseClick(items[4], Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    // The fifth item of folder 1 is its Settings entry: folder 1, index 4, data 32798.
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), 4);
    EXPECT_EQ(clicked[0][2].toInt(), 32798);
    QTest::mouseClick(items[2], Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1) << "only the left button clicks";
}

TEST_F(FolderBarTest, KeyboardMovesAlongTheItemsAndActivates)
{
    // hasFocus() is true only in the active window, so the focus checks depend on this.
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    QSignalSpy clicked(&bar, &CFolderBarCtrl::itemClicked);
    auto items = Items();
    items[0]->setFocus();
    QTest::keyClick(items[0], Qt::Key_Down);
    EXPECT_TRUE(items[1]->hasFocus());
    QTest::keyClick(items[1], Qt::Key_Down);
    QTest::keyClick(items[2], Qt::Key_Down); // past the last: stays
    EXPECT_TRUE(items[2]->hasFocus());
    QTest::keyClick(items[2], Qt::Key_Space);
    ASSERT_EQ(clicked.count(), 1);
    // The key activates the third item of folder 0, whose data is 32786.
    EXPECT_EQ(clicked[0][2].toInt(), 32786);
}

TEST_F(FolderBarTest, DisabledItemsTakeNoClickAndTheKeysPassThemOver)
{
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    QSignalSpy clicked(&bar, &CFolderBarCtrl::itemClicked);
    bar.SetItemEnabled(0, 1, false);
    bar.SetItemEnabled(1, 0, false); // a folder that is not open keeps it until it opens
    auto items = Items();
    EXPECT_FALSE(items[1]->isEnabled());
    // A disabled widget gets no mouse clicks from Qt, so nothing may be reported.
    QTest::mouseClick(items[1], Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);

    items[0]->setFocus();
    // Down from item 0 must land on item 2, and Up must skip item 1 in the same way.
    QTest::keyClick(items[0], Qt::Key_Down);
    EXPECT_TRUE(items[2]->hasFocus()) << "the disabled item is passed over";
    QTest::keyClick(items[2], Qt::Key_Up);
    EXPECT_TRUE(items[0]->hasFocus());

    bar.SetOpenFolder(1);
    Settle();
    EXPECT_FALSE(Items()[0]->isEnabled());
    EXPECT_TRUE(Items()[1]->isEnabled());
    bar.SetOpenFolder(0);
    Settle();
    // Folder 0 was closed and opened again, so its items are looked up afresh. The disabled state
    // has to come from the bar's own record.
    items = Items();
    EXPECT_FALSE(items[1]->isEnabled()) << "kept while its folder was closed";
    EXPECT_FALSE(bar.IsItemEnabled(0, 1));
    EXPECT_TRUE(bar.IsItemEnabled(0, 2));
    EXPECT_FALSE(bar.IsItemEnabled(0, 7)) << "no such item";

    bar.SetItemEnabled(0, 1, true);
    EXPECT_TRUE(items[1]->isEnabled());
    QTest::mouseClick(items[1], Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][2].toInt(), 32775);
}

TEST_F(FolderBarTest, ItemsScrollWhenTheyDoNotFitAndOpeningResetsTheScroll)
{
    bar.resize(110, 260);
    bar.SetOpenFolder(2);
    Settle();
    QScrollBar* scroll = Scroll()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "six large items do not fit in 260 px";
    scroll->setValue(scroll->maximum());
    // Folder 2 is already open, and only opening a folder resets the scroll, so another one is
    // opened in between.
    bar.SetOpenFolder(1);
    bar.SetOpenFolder(2);
    Settle();
    EXPECT_EQ(scroll->value(), 0);
}

} // namespace
} // namespace corvale
