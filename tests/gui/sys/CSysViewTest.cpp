// SPDX-License-Identifier: GPL-3.0-or-later
// The system view offscreen against the fake platform: modes, failure rows, settings sheet.
#include "gui/sys/CSysView.h"

#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "core/sys/SysRowsFixture.h"
#include "fakes/FakeIpHelper.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CColorCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSheetPage.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::TempDir;

// Records the threads that read the interface table.
class ThreadRecordingIp : public FakeIpHelper
{
public:
    int GetIfTable(MibIfTable& table, bool sorted) override
    {
        {
            // The inner block ends the lock before the call is forwarded, so the mutex is not held
            // during the read itself and IfThreads() need not wait for it.
            std::lock_guard lock(m_threadMutex);
            ifThreads.push_back(std::this_thread::get_id());
        }
        return FakeIpHelper::GetIfTable(table, sorted);
    }
    // Returns a copy made under the lock, so the caller can look through it while a worker adds
    // further ids.
    std::vector<std::thread::id> IfThreads()
    {
        std::lock_guard lock(m_threadMutex);
        return ifThreads;
    }

private:
    std::mutex m_threadMutex;
    std::vector<std::thread::id> ifThreads;
};

class SysViewTest : public ::testing::Test
{
protected:
    // One small machine shared by the tests: a loopback and an Ethernet interface, with one
    // address, one route and one neighbour. The row counts 9 and 4 expected further down depend on
    // this data, so extending it changes them.
    void SetUp() override
    {
        m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg");
        m_ip.networkParams.value.hostName = "host";
        m_ip.adapters.value = {IpAdapterInfo{}};
        m_ip.adapters.value[0].adapterName = "eth0";
        m_ip.ifTable.value = {test::Link(1, "lo", 24), test::Link(2, "eth0", 6, {2, 0, 0, 0, 0, 1})};
        m_ip.ipAddrTable.value = {test::Addr(2, "192.0.2.10", "255.255.255.0")};
        m_ip.forwardTable.value = {test::Route("0.0.0.0", "0.0.0.0", "192.0.2.1", 2, 0, 4, 3)};
        m_ip.netTable.value = {test::Neighbour(2, "192.0.2.1", {2, 0, 0, 0, 0, 2}, 3)};
        m_ip.net6Table.result = kNoDataError;
    }
    // Ends the view while the registry and the fake it was constructed with are still there.
    void TearDown() override { m_view.reset(); }

    // The view as the frame makes it: built, shown, first update.
    CSysView& Show()
    {
        // Settings that the view should start with have to be stored before this call, since the
        // first update reads them.
        m_view = std::make_unique<CSysView>(*m_reg, m_ip);
        m_view->resize(900, 500);
        m_view->show();
        m_view->OnInitialUpdate();
        return *m_view;
    }
    CAdvListCtrl& List() { return *m_view->List(); }

    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < List().GetItemCount(); ++row)
            texts.push_back(List().GetItemText(row, column).toStdString());
        return texts;
    }
    // The column-0 texts of the list, one per run of equal tags.
    std::vector<std::string> TagRuns()
    {
        // Rows tagged NET, NET, IF, IP, IP give NET, IF, IP. A tag that comes back after another
        // one is listed again, so sections that are split or out of order do not pass as whole.
        std::vector<std::string> runs;
        for (const std::string& tag : Column(SysColName)) {
            if (runs.empty() || runs.back() != tag)
                runs.push_back(tag);
        }
        return runs;
    }
    // The rows of one tag as description and value.
    std::vector<std::pair<std::string, std::string>> RowsOf(const std::string& tag)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        // Walks the whole list and keeps its order, so back() of the result is the last row of
        // that section. An unknown tag gives an empty vector.
        for (int row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, SysColName).toStdString() == tag)
                rows.emplace_back(List().GetItemText(row, SysColDescription).toStdString(),
                                  List().GetItemText(row, SysColValue).toStdString());
        }
        return rows;
    }
    std::optional<ItemColors> ColorsOf(const std::string& tag, const std::string& description)
    {
        // The first match wins where a description occurs more than once in a section. With no
        // match the result is nullopt, which differs from any expected colour pair and fails the
        // comparison.
        for (int row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, SysColName).toStdString() == tag &&
                List().GetItemText(row, SysColDescription).toStdString() == description)
                return List().GetItemColors(row);
        }
        return std::nullopt;
    }

    std::optional<std::string> Stored(const std::string& name)
    {
        std::string data(512, '\0');
        // Holds the room in the buffer on the way in and the stored length on the way out. Cutting
        // the string to it keeps zero bytes that are part of the value.
        uint32_t size = uint32_t(data.size());
        if (m_reg->QueryValue(kSystemKey, name, nullptr, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    void Store(const std::string& name, const std::string& bytes)
    {
        ASSERT_EQ(m_reg->SetValue(kSystemKey, name, REG_BINARY, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // Runs the settings command, doing `steps` on the sheet once it shows; the steps end it.
    void RunSheet(const std::function<void(CSheet&)>& steps)
    {
        bool ran = false;
        // Has to be queued before the command, which stays in the sheet's modal loop until the
        // sheet closes. The view is the timer's context object, so the steps are dropped if the
        // view is destroyed first.
        QTimer::singleShot(0, m_view.get(), [&] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(*sheet);
            // Gets OnCommand out of the modal loop when the steps stop early, for example at a
            // failed ASSERT.
            if (sheet->isVisible())
                sheet->reject();
        });
        ASSERT_TRUE(m_view->OnCommand(ID_SETTINGS_SYSTEM));
        EXPECT_TRUE(ran);
    }
    static QPushButton* Button(CSheet& sheet, const char* name)
    {
        return sheet.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QCheckBox* Check(CSheet& sheet, const char* name)
    {
        return sheet.findChild<QCheckBox*>(QString::fromLatin1(name));
    }

    // Destroyed in reverse order, so the view goes first and the directory with the registry file
    // last.
    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    ThreadRecordingIp m_ip;
    std::unique_ptr<CSysView> m_view;
};

TEST_F(SysViewTest, FirstShowReadsTheSettingsAndListsTheDefaultSections)
{
    Show();
    EXPECT_EQ(m_view->Title(), "System Properties");
    ASSERT_EQ(List().GetColumnCount(), 4);
    const char* headings[] = {"Name", "#", "Description", "Value"};
    const int widths[] = {60, 20, 325, 150};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(List().RowModel()->GetColumnHeading(c), headings[c]);
        EXPECT_EQ(List().GetColumnWidth(c), widths[c]);
    }
    EXPECT_EQ(Stored("General.IfStat"), std::string("\x01", 1));
    // Adapter and ARP are missing because their flags are off by default. Tests that need all five
    // sections have to switch these two on.
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF", "IP"}));
    EXPECT_EQ(ColorsOf("IF", "Description"), (ItemColors{0x180000, 0xFFFFFF}));
    EXPECT_EQ(List().GetItemText(List().FindItem("IP", SysColName), SysColNumber), "1");
    EXPECT_TRUE(m_view->StatusText().startsWith("System: Updated: ")) << m_view->StatusText().toStdString();
}

TEST_F(SysViewTest, ModeCommandsShowTheirSectionWithTheirCaption)
{
    Show();
    // The cases run in this order on one view, so each starts from the mode the previous one left.
    // Refresh follows ARP to show that it keeps the mode and caption instead of returning to the
    // full list.
    const struct
    {
        int id;
        const char* caption;
        std::vector<std::string> tags;
    } cases[] = {
        {ID_SYS_NETWORK, "Network Parameters", {"NET"}},
        {ID_SYS_ADAPTERS, "Adapter Information", {"Adapter"}},
        {ID_SYS_INTERFACE, "Interface Information", {"IF"}},
        {ID_SYS_ROUTES, "IP routing table", {"IP"}},
        {ID_SYS_ARP, "Address Resolution Protocol (ARP)", {"ARP"}},
        {ID_SYS_ALL, "System Properties", {"NET", "IF", "IP"}},
        {ID_SYS_ARP, "Address Resolution Protocol (ARP)", {"ARP"}},
        {ID_REFRESH, "Address Resolution Protocol (ARP)", {"ARP"}},
        {ID_SYS_ALL, "System Properties", {"NET", "IF", "IP"}},
    };
    for (const auto& c : cases) {
        CommandState state;
        ASSERT_TRUE(m_view->OnUpdateCommand(c.id, state));
        EXPECT_TRUE(state.enabled);
        ASSERT_TRUE(m_view->OnCommand(c.id)) << c.id;
        EXPECT_EQ(m_view->Title(), c.caption) << c.id;
        EXPECT_EQ(TagRuns(), c.tags) << c.id;
    }
    // The frame opens the managers' dialogs: the view does not answer for them.
    for (int id : {ID_MANAGE_IPCONFIG, ID_MANAGE_ARP, ID_MANAGE_ROUTE}) {
        CommandState state;
        EXPECT_FALSE(m_view->OnUpdateCommand(id, state));
        EXPECT_FALSE(m_view->OnCommand(id));
    }
}

TEST_F(SysViewTest, FailureRowsInTheErrorColours)
{
    // Adapter and ARP are off by default, and both are needed here to see all five sections fail.
    Store("General.Adapter", std::string("\x01", 1));
    Store("General.ARP", std::string("\x01", 1));
    // Errors appear with their number, which on Linux is 5 for EIO, 13 for EACCES and 38 for
    // ENOSYS. kNoDataError is not shown as an error but as an empty section with its own wording.
    m_ip.networkParams.result = EIO;
    m_ip.adapters.result = kNoDataError;
    m_ip.ifTable.result = EACCES;
    m_ip.forwardTable.result = ENOSYS;
    m_ip.netTable.result = kNoDataError;
    Show();
    const struct
    {
        const char* tag;
        const char* description;
        const char* value;
    } rows[] = {
        {"NET", "Reading parametres are failed", "Error: 5"},
        {"Adapter", "No adapter information exists for the local computer", "No data"},
        {"IF", "Reading interface table are failed", "Error: 13"},
        {"IP", "Reading IP route entries are failed", "Error: 38"},
        {"ARP", "No entries in ARP cache", "No Data"},
    };
    // Each failed section shrinks to a single row with an empty number column, so five sections
    // give exactly five rows.
    ASSERT_EQ(List().GetItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(List().GetItemText(i, SysColName), rows[i].tag);
        EXPECT_EQ(List().GetItemText(i, SysColNumber), "");
        EXPECT_EQ(List().GetItemText(i, SysColDescription), rows[i].description);
        EXPECT_EQ(List().GetItemText(i, SysColValue), rows[i].value);
        EXPECT_EQ(List().GetItemColors(i), kSysErrorColors) << rows[i].tag;
    }
}

TEST_F(SysViewTest, SheetOkAppliesAndWritesTheValues)
{
    Show();
    // Filled inside the colour dialog and checked after the sheet has closed. It shows that the
    // dialog opened with the colour in force, black.
    QColor shownColour;
    RunSheet([&](CSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "System Settings");
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.GetPage(0)->Title(), "General");
        EXPECT_EQ(sheet.GetPage(1)->Title(), "View");
        EXPECT_EQ(sheet.GetPage(2)->Title(), "Colors");
        Check(sheet, "showAdapter")->setChecked(true);
        Check(sheet, "showArp")->setChecked(true);
        Check(sheet, "ifStat")->setChecked(false);
        Check(sheet, "fullRow")->setChecked(false);
        // The ARP text colour through its swatch and the colour dialog.
        sheet.SetActivePage(2);
        // Queued before the swatch is clicked, because the click stays in the colour dialog's own
        // modal loop until that is accepted.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownColour = dialog->currentColor();
            dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
            dialog->accept();
        });
        auto* swatch = sheet.findChild<CColorCtrl*>(QStringLiteral("swatch1135"));
        ASSERT_NE(swatch, nullptr);
        QTest::mouseClick(swatch, Qt::LeftButton);
        Button(sheet, "okButton")->click();
    });
    EXPECT_EQ(shownColour, QColor(0, 0, 0));
    // The adapters come in between the network and interface sections.
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "Adapter", "IF", "IP", "ARP"}));
    // With the statistics switched off by ifStat, the interface section ends at this row.
    EXPECT_EQ(RowsOf("IF").back().first, "Operational status");
    // Red is kept in the lowest byte, so the colour 11 22 33 picked in the dialog reads 0x332211
    // as a number and is stored as the bytes 11 22 33 00.
    EXPECT_EQ(ColorsOf("ARP", "IP address"), (ItemColors{0x332211, 0xFFFFFF}));
    EXPECT_FALSE(List().FullRowSelect());
    EXPECT_EQ(Stored("General.Adapter"), std::string("\x01", 1));
    EXPECT_EQ(Stored("General.ARP"), std::string("\x01", 1));
    EXPECT_EQ(Stored("General.IfStat"), std::string("\0", 1));
    EXPECT_EQ(Stored("ListCtrl.Select a full row"), std::string("\0", 1));
    EXPECT_EQ(Stored("Color.ARP text"), std::string("\x11\x22\x33\0", 4));
}

TEST_F(SysViewTest, SheetDefaultRestoresEveryPageAndCancelChangesNothing)
{
    Store("General.Network", std::string("\0", 1));
    Store("General.IpInfo", std::string("\0", 1));
    // Four little-endian numbers, 10, 11, 12 and 13. The length 16 has to be given, because the
    // text would otherwise end at the first zero byte.
    Store("ListCtrl.Column width", std::string("\x0A\0\0\0\x0B\0\0\0\x0C\0\0\0\x0D\0\0\0", 16));
    Store("ListCtrl.Gridlines", std::string("\0", 1));
    Store("Color.Route back", std::string("\x01\x02\x03\0", 4));
    Show();
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"IF", "IP"}));

    // Cancel after Default: nothing changes.
    RunSheet([&](CSheet& sheet) {
        // Default is pressed once on each page, so the flags, widths and colours have all been
        // reset in the sheet by the time Cancel must throw the changes away.
        for (int page = 0; page < 3; ++page) {
            sheet.SetActivePage(page);
            Button(sheet, "defaultButton")->click();
        }
        Button(sheet, "cancelButton")->click();
    });
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"IF", "IP"}));
    EXPECT_EQ(Stored("General.Network"), std::string("\0", 1));
    EXPECT_EQ(ColorsOf("IP", "Metric"), (ItemColors{0x200000, 0x030201}));

    RunSheet([&](CSheet& sheet) {
        for (int page = 0; page < 3; ++page) {
            sheet.SetActivePage(page);
            Button(sheet, "defaultButton")->click();
        }
        EXPECT_TRUE(Check(sheet, "showNetwork")->isChecked());
        EXPECT_FALSE(Check(sheet, "showAdapter")->isChecked());
        Button(sheet, "okButton")->click();
    });
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF", "IP"}));
    // The General.IpInfo flag was stored as off and is on again after Default, and with it the
    // seeded data gives nine rows here.
    EXPECT_EQ(RowsOf("IP").size(), 9u);
    EXPECT_EQ(ColorsOf("IP", "Metric"), (ItemColors{0x200000, 0xFFFFFF}));
    EXPECT_EQ(List().GetColumnWidth(2), 325);
    EXPECT_TRUE(List().GridLines());
    EXPECT_EQ(Stored("General.Network"), std::string("\x01", 1));
    EXPECT_EQ(Stored("General.IpInfo"), std::string("\x01", 1));
    // The default widths as little-endian bytes: 3C is 60, 14 is 20, 45 01 is 0x0145 or 325, and
    // 96 is 150.
    EXPECT_EQ(Stored("ListCtrl.Column width"), std::string("\x3C\0\0\0\x14\0\0\0\x45\x01\0\0\x96\0\0\0", 16));
    EXPECT_EQ(Stored("ListCtrl.Gridlines"), std::string("\x01", 1));
    EXPECT_EQ(Stored("Color.Route back"), std::string("\xFF\xFF\xFF\0", 4));
}

TEST_F(SysViewTest, FlagsOfTheSheetLeaveASingleSectionModeAlone)
{
    Show();
    // Entered before the sheet opens. Clearing the route flag would empty the section in the full
    // view, but a single-section mode does not look at the flags.
    m_view->OnCommand(ID_SYS_ROUTES);
    RunSheet([&](CSheet& sheet) {
        Check(sheet, "showRoute")->setChecked(false);
        Button(sheet, "okButton")->click();
    });
    EXPECT_EQ(TagRuns(), std::vector<std::string>{"IP"});
    EXPECT_EQ(m_view->Title(), "IP routing table");
}

TEST_F(SysViewTest, ColumnWidthsAreStoredWhenTheUserFinishesDragging)
{
    Show();
    m_view->OnColumnWidthChanged(3, 222);
    EXPECT_EQ(Stored("ListCtrl.Column width"), std::string("\x3C\0\0\0\x14\0\0\0\x45\x01\0\0\xDE\0\0\0", 16));
    // Columns run from 0 to 3, so column 4 does not exist, and the next call passes a negative
    // width. Both must be ignored, leaving 222 (DE in the stored bytes) as the one change.
    m_view->OnColumnWidthChanged(4, 10);
    m_view->OnColumnWidthChanged(0, -1);
    EXPECT_EQ(m_view->Options().columnWidths, (std::vector<int32_t>{60, 20, 325, 222}));
}

TEST_F(SysViewTest, RightClickAsksForTheSystemMenu)
{
    Show();
    QSignalSpy menu(m_view.get(), &CViewEx::contextMenuRequested);
    // The rectangle is in viewport coordinates, as the click needs, while the signal reports the
    // same point on the screen.
    const QPoint cell = List().visualRect(List().RowModel()->index(0, 2)).center();
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 159);
    EXPECT_EQ(menu[0][1].toPoint(), List().viewport()->mapToGlobal(cell));
}

TEST_F(SysViewTest, BackgroundReadsRunOnAWorkerAndAStaleOneIsRedone)
{
    m_ip.SetReadsMayBlock(true);
    Show();
    ASSERT_TRUE(m_view->BackgroundReads());
    m_view->WaitForRefresh();
    // The worker has finished by now, but its result still has to be delivered to the window
    // thread, which happens here.
    QCoreApplication::processEvents();
    // Must stop the test when no read was recorded, since front() on an empty vector is undefined.
    ASSERT_FALSE(m_ip.IfThreads().empty());
    EXPECT_NE(m_ip.IfThreads().front(), std::this_thread::get_id());
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF", "IP"}));

    // A mode change while a read is under way: the read planned before it is not shown.
    m_view->OnCommand(ID_SYS_ALL);
    // Sent without running the event loop in between, so the result planned for the full view
    // cannot have been shown before the mode changes to ARP.
    m_view->OnCommand(ID_SYS_ARP);
    // One round may just bring in the outdated read and start its replacement, so waiting and
    // delivering are repeated to let the replacement arrive too.
    for (int i = 0; i < 3; ++i) {
        m_view->WaitForRefresh();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(TagRuns(), std::vector<std::string>{"ARP"});
    EXPECT_EQ(RowsOf("ARP").size(), 4u);
}

} // namespace
} // namespace corvale
