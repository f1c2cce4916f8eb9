// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/stats/CStatView.h"

#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CColorCtrl.h"
#include "gui/widgets/CListRowModel.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/CSpinEdit.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvale {
namespace {

using namespace std::string_literals;
using test::FakeIpHelper;
using test::TempDir;

// The fake platform, noting the thread that reads the TCP counters.
class StatFake : public FakeIpHelper
{
public:
    int GetTcpStatistics(MibTcpStats& stats) override
    {
        // The id is stored before the call is forwarded and without a lock. The background test
        // compares it after WaitForRead has returned and the rows have arrived.
        tcpReader = std::this_thread::get_id();
        return FakeIpHelper::GetTcpStatistics(stats);
    }
    std::thread::id tcpReader;
};

// Gives the four bytes of a number as they lie in memory, to compare with raw registry data. On a
// little-endian machine U32(1000) is E8 03 00 00. The explicit length 4 keeps the zero bytes that
// a plain C string would end at.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The Name column repeats the protocol on each row of its block, so the expected column of a whole
// list is built by joining such runs, as in kTcp + kUdp. A count of zero gives an empty list.
QStringList Repeat(const char* name, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << name;
    return names;
}

// These four lengths fix the row numbers used as literals below. With all blocks shown TCP starts
// at row 0, UDP at 15, IP at 15 + 5 = 20 and ICMP at 20 + 23 = 43, and the last row is 68. Adding
// a row to a block shifts the rows after it.
const QStringList kTcp = Repeat("TCP", 15);
const QStringList kUdp = Repeat("UDP", 5);
const QStringList kIp = Repeat("IP", 23);
const QStringList kIcmp = Repeat("ICMP", 26);

class StatViewTest : public ::testing::Test
{
protected:
    // Seeds the registry and the fake counters but builds no view. That leaves a test room to
    // store settings or set failures before Show() makes the view read them.
    void SetUp() override
    {
        m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg");
        m_ip.tcpStats.value.dwRtoAlgorithm = 4;
        m_ip.tcpStats.value.dwMaxConn = kDynamicMaxConn; // the kernel's -1, as the platform reads it
        // The two large values probe the number formatting. 2147483648 is one above the largest
        // signed 32-bit number and must not turn negative, and 6000000000 is above 4294967295 and
        // must not be cut to 32 bits. Rows 4 and 10 expect both in full.
        m_ip.tcpStats.value.dwActiveOpens = 2147483648u;
        m_ip.tcpStats.value.dwOutSegs = 6000000000u;
        m_ip.udpStats.value.dwInDatagrams = 11;
        m_ip.ipStats.value.dwForwarding = 2;
        m_ip.icmpStats.value.out.dwEchos = 3;
    }
    // The view goes first, while the registry, the fake and the message boxes it was constructed
    // with still exist.
    void TearDown() override { m_view.reset(); }

    // The view as the frame makes it: built, shown, first update.
    CStatView& Show()
    {
        // Whatever the view should find on its first update must be in the registry before this
        // call. A second call in one test would replace the view, and pointers into the old one
        // would dangle.
        m_view = std::make_unique<CStatView>(*m_reg, m_ip, m_boxes);
        m_view->resize(700, 500);
        m_view->show();
        m_view->OnInitialUpdate();
        return *m_view;
    }

    // Looks the list up by object name at each call, so it needs a living view and keeps working
    // after Show() has made a new one.
    CAdvListCtrl& List() { return *m_view->findChild<CAdvListCtrl*>(QStringLiteral("list")); }
    int Rows() { return List().GetItemCount(); }
    QString Text(int row, int column) { return List().GetItemText(row, column); }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < Rows(); ++row)
            names << Text(row, StatColName);
        return names;
    }
    // EXPECT_TRUE records a refused command and carries on, so the caller then gets the
    // default-constructed state. The id is added to the message to tell which command it was.
    CommandState State(int id)
    {
        CommandState state;
        EXPECT_TRUE(m_view->OnUpdateCommand(id, state)) << id;
        return state;
    }

    // Reads a value back as raw bytes. The size goes in as the buffer's 256 bytes and comes back
    // as the stored length, to which the string is cut, so a single zero byte compares equal to
    // "\0"s. A missing value and any other failed query both give nullopt.
    std::optional<std::string> Stored(const std::string& name, uint32_t* type = nullptr)
    {
        std::string data(256, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg->QueryValue(kStatisticsKey, name, type, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    void Store(const std::string& name, const std::string& bytes)
    {
        // ASSERT leaves just this helper when it fails. The calling test is marked as failed but
        // runs on.
        ASSERT_EQ(m_reg->SetValue(kStatisticsKey, name, REG_BINARY, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // Opens the settings sheet through its command and runs `steps` on it once it shows; a sheet
    // still open afterwards is cancelled.
    void WithSheet(const std::function<void(CSheet&)>& steps)
    {
        bool ran = false;
        // Queued before the command is sent, because OnCommand does not return until the modal
        // sheet closes. The zero timer fires inside the sheet's own event loop, where
        // activeModalWidget() finds it. If no sheet is found, the ASSERT leaves the lambda with
        // `ran` still false.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(*sheet);
            // A failed ASSERT inside `steps` leaves just `steps`, so this line is still reached.
            // Without it a sheet left open would hold OnCommand in its modal loop and the test
            // would hang.
            if (sheet->isVisible())
                sheet->findChild<QPushButton*>("cancelButton")->click();
        });
        ASSERT_TRUE(m_view->OnCommand(ID_SETTINGS_STATISTICS));
        EXPECT_TRUE(ran);
    }
    static void Press(CSheet& sheet, const char* button) { sheet.findChild<QPushButton*>(button)->click(); }
    template <class T> static T* Control(CSheet& sheet, const char* name)
    {
        T* control = sheet.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Members are destroyed in reverse order of declaration: the view, the message boxes, the
    // fake, the registry and last the directory holding the registry file. Keep the view last and
    // the directory first when adding members.
    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    StatFake m_ip;
    test::RecordingMessageBoxes m_boxes;
    std::unique_ptr<CStatView> m_view;
};

// ---- first show

TEST_F(StatViewTest, FirstShowWritesTheDefaultsAndShowsEveryBlockInItsColours)
{
    Show();
    EXPECT_EQ(m_view->Title(), "Protocol Statistics");
    const QStringList headings = {"Name", "Description", "State"};
    const int widths[] = {50, 325, 200};
    ASSERT_EQ(List().GetColumnCount(), 3);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(List().RowModel()->GetColumnHeading(column), headings[column]);
        EXPECT_EQ(List().GetColumnWidth(column), widths[column]);
        EXPECT_EQ(List().RowModel()->GetColumnAlignment(column), Qt::AlignLeft);
    }
    EXPECT_TRUE(List().GridLines());
    EXPECT_TRUE(List().FullRowSelect());

    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    EXPECT_EQ(Text(0, StatColDescription), "Retransmission time-out (RTO) algorithm");
    EXPECT_EQ(Text(0, StatColState), "Van Jacobson's Algorithm");
    EXPECT_EQ(Text(3, StatColState), "Variable");
    EXPECT_EQ(Text(4, StatColState), "2147483648");
    EXPECT_EQ(Text(10, StatColState), "6000000000");
    EXPECT_EQ(Text(15, StatColState), "11");
    EXPECT_EQ(Text(20, StatColState), "No");
    // 43 is the first ICMP row (15 + 5 + 23) and 20 the row within that block, so this is row 63.
    // Its value 3 is the out.dwEchos set in SetUp, which shows that the sent counters are not
    // mixed up with others.
    EXPECT_EQ(Text(43 + 20, StatColDescription), "Echo requests sent");
    EXPECT_EQ(Text(43 + 20, StatColState), "3");
    // Each entry is a row with its text and background colour. The rows are the first and last of
    // TCP and of ICMP, and the first of UDP and of IP, so a colour that runs over a block's edge
    // shows up.
    const std::pair<int, ItemColors> colours[] = {{0, {0x202020, 0xFFFFFF}},  {14, {0x202020, 0xFFFFFF}},
                                                  {15, {0x30140A, 0xF8F8F8}}, {20, {0x30140A, 0xFCFCFC}},
                                                  {43, {0x300000, 0xFAFAFA}}, {68, {0x300000, 0xFAFAFA}}};
    for (const auto& [row, expected] : colours)
        EXPECT_EQ(List().GetItemColors(row), expected) << row;

    EXPECT_TRUE(m_view->StatusText().startsWith("Statistics: Updated: "));
    // The time itself differs from run to run, so the prefix is compared and then the total
    // length, which leaves exactly eight characters for hours, minutes and seconds.
    EXPECT_EQ(m_view->StatusText().size(), QString("Statistics: Updated: 00:00:00").size());
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    EXPECT_EQ(m_view->RefreshTimer().interval(), 1000);

    // Nothing was stored before Show(), so whatever is found here was written by the first show.
    // Flags take one byte and numbers four, and the three column widths share one twelve-byte
    // value.
    EXPECT_EQ(Stored("General.ICMP"), "\x01"s);
    EXPECT_EQ(Stored("General.Ticks"), U32(1000));
    EXPECT_EQ(Stored("ListCtrl.Column width"), U32(50) + U32(325) + U32(200));
    EXPECT_EQ(Stored("Color.UDP.back"), U32(0xF8F8F8));
}

TEST_F(StatViewTest, StatusIsStatisticsBeforeTheFirstShow)
{
    // Built but not shown or updated, so the settings have not been loaded yet. A refresh command
    // in this state must leave the counters alone, hence the call count of 0.
    m_view = std::make_unique<CStatView>(*m_reg, m_ip, m_boxes);
    EXPECT_EQ(m_view->StatusText(), "Statistics:");
    m_view->OnCommand(ID_REFRESH);
    EXPECT_EQ(m_ip.tcpStats.calls, 0) << "nothing is read before the settings are";
}

TEST_F(StatViewTest, StoredSettingsShapeTheFirstShow)
{
    // The s suffix matters: it makes a string of one zero byte. Without it the literal would
    // convert as a C string and end up empty, storing no byte at all.
    Store("General.UDP", "\0"s);
    Store("General.Auto Refresh", "\0"s);
    Store("ListCtrl.Column width", U32(10) + U32(20) + U32(30));
    Store("ListCtrl.Gridlines", "\0"s);
    Store("Color.IP.text", U32(0x0000FF));
    Show();
    EXPECT_EQ(Names(), kTcp + kIp + kIcmp);
    EXPECT_EQ(Text(15, StatColDescription), "IP forwarding enabled") << "IP follows TCP directly";
    // Just the text colour was stored, so the background must still be the IP default. A stored
    // colour does not reset its partner.
    EXPECT_EQ(List().GetItemColors(15), (ItemColors{0x0000FF, 0xFCFCFC}));
    EXPECT_EQ(List().GetColumnWidth(2), 30);
    EXPECT_FALSE(List().GridLines());
    EXPECT_FALSE(m_view->RefreshTimer().isActive());
    // A block that is switched off is not merely hidden, its counters are not even read.
    EXPECT_EQ(m_ip.udpStats.calls, 0);
}

TEST_F(StatViewTest, ABlockThatCannotBeReadIsAbsentUntilARefreshReadsIt)
{
    // Two different errors in blocks that are not neighbours. Each failed block drops out without
    // a row in its place, the blocks that could be read close up, and the status still reports an
    // update.
    m_ip.icmpStats.result = EACCES;
    m_ip.tcpStats.result = EIO;
    Show();
    EXPECT_EQ(Names(), kUdp + kIp);
    EXPECT_TRUE(m_view->StatusText().startsWith("Statistics: Updated: "));

    m_ip.tcpStats.result = 0;
    m_ip.icmpStats.result = 0;
    m_view->OnCommand(ID_REFRESH);
    // TCP must come back above UDP and not at the end of the list, so the order is that of the
    // blocks and not of their arrival. The colours of row 0 are checked too, since that row
    // belonged to UDP a moment ago.
    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    EXPECT_EQ(List().GetItemColors(0), (ItemColors{0x202020, 0xFFFFFF}));
}

TEST_F(StatViewTest, RefreshRewritesOnlyTheChangedValues)
{
    Show();
    // The spies are attached after Show(), so the filling of the list is not counted and every
    // signal seen comes from a refresh.
    QSignalSpy changed(List().RowModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(List().RowModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy layout(List().RowModel(), &QAbstractItemModel::layoutChanged);
    m_view->OnCommand(ID_REFRESH);
    EXPECT_EQ(changed.count(), 0) << "an unchanged list repaints nothing";

    m_ip.udpStats.value.dwNoPorts = 9;
    m_view->OnCommand(ID_REFRESH);
    ASSERT_EQ(changed.count(), 1);
    // Arguments 0 and 1 are the first and last changed cell. Both must lie in row 16, the second
    // UDP row (15 + 1), so a refresh that reports the whole list as changed fails here.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 16);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 16);
    EXPECT_EQ(Text(16, StatColState), "9");
    EXPECT_EQ(inserted.count() + layout.count(), 0);
}

TEST_F(StatViewTest, TimerRefreshesAtTheStoredInterval)
{
    Store("General.Ticks", U32(100));
    Show();
    EXPECT_EQ(m_view->RefreshTimer().interval(), 100);
    // Show() has already read the counters, so the count is taken now and the test waits for it to
    // rise. No command is sent, which leaves the timer as the cause. qWaitFor runs the event loop
    // that the timer needs.
    const int before = m_ip.tcpStats.calls;
    m_ip.tcpStats.value.dwInSegs = 42;
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_ip.tcpStats.calls > before; }, 5000));
    EXPECT_EQ(Text(9, StatColState), "42");
}

// ---- commands

struct ModeCase
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    int id;
    const char* caption;
    QStringList rows;
};

class StatViewModes : public StatViewTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(StatViewModes, ModeCommandShowsOneProtocolAndStatisticsBringsTheRestBack)
{
    const ModeCase& c = GetParam();
    Show();
    // Changed after the first show, so a 5 in the list proves a new read. The IP case sees it at
    // once in row 2. The other modes do not show IP and meet it in row 15 + 5 + 2 = 22 after
    // ID_STAT_ALL.
    m_ip.ipStats.value.dwInReceives = 5;
    ASSERT_TRUE(m_view->OnCommand(c.id));
    EXPECT_EQ(m_view->Title(), c.caption);
    EXPECT_EQ(Names(), c.rows);
    if (c.id == ID_STAT_IP) {
        EXPECT_EQ(Text(2, StatColState), "5") << "the mode's block is refreshed";
    }

    ASSERT_TRUE(m_view->OnCommand(ID_STAT_ALL));
    EXPECT_EQ(m_view->Title(), "Protocol Statistics");
    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    EXPECT_EQ(Text(15 + 5 + 2, StatColState), "5");
}

INSTANTIATE_TEST_SUITE_P(Modes, StatViewModes,
                         ::testing::Values(ModeCase{"Tcp", ID_STAT_TCP, "TCP Statistics", kTcp},
                                           ModeCase{"Udp", ID_STAT_UDP, "UDP Statistics", kUdp},
                                           ModeCase{"Ip", ID_STAT_IP, "IP Statistics", kIp},
                                           ModeCase{"Icmp", ID_STAT_ICMP, "ICMP Statistics", kIcmp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatViewTest, ABlockShownAloneStaysInModeFourUntilTheSettingsAreApplied)
{
    Store("General.ICMP", "\0"s);
    Show();
    EXPECT_EQ(Names(), kTcp + kUdp + kIp);
    m_view->OnCommand(ID_STAT_ICMP);
    EXPECT_EQ(Names(), kIcmp) << "the display flags do not count in a one-protocol mode";
    // Going back to all protocols keeps the ICMP rows although their flag is still off. The flags
    // are consulted again by ApplySettings, which takes the rows out.
    m_view->OnCommand(ID_STAT_ALL);
    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    m_view->ApplySettings();
    EXPECT_EQ(Names(), kTcp + kUdp + kIp);
}

TEST_F(StatViewTest, AutoRefreshCommandFlipsStoresAndDrivesTheTimer)
{
    Show();
    EXPECT_TRUE(State(ID_STAT_AUTO_REFRESH).checkable);
    EXPECT_TRUE(State(ID_STAT_AUTO_REFRESH).checked);
    ASSERT_TRUE(m_view->OnCommand(ID_STAT_AUTO_REFRESH));
    EXPECT_FALSE(State(ID_STAT_AUTO_REFRESH).checked);
    EXPECT_FALSE(m_view->RefreshTimer().isActive());
    uint32_t type = 0;
    // The flag is stored at once by the command, as one binary byte, without a visit to the
    // settings sheet.
    EXPECT_EQ(Stored("General.Auto Refresh", &type), "\0"s);
    EXPECT_EQ(type, uint32_t(REG_BINARY));

    // With the timer off the list changes only on a command.
    m_ip.tcpStats.value.dwInSegs = 8;
    QTest::qWait(50);
    EXPECT_EQ(Text(9, StatColState), "0");
    m_view->OnCommand(ID_REFRESH);
    EXPECT_EQ(Text(9, StatColState), "8");

    ASSERT_TRUE(m_view->OnCommand(ID_STAT_AUTO_REFRESH));
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    EXPECT_EQ(m_view->RefreshTimer().interval(), 1000);
    EXPECT_EQ(Stored("General.Auto Refresh"), "\x01"s);
}

TEST_F(StatViewTest, CommandsItAnswersFor)
{
    Show();
    for (int id : {ID_REFRESH, ID_STAT_ALL, ID_STAT_TCP, ID_STAT_UDP, ID_STAT_IP, ID_STAT_ICMP,
                   ID_SETTINGS_STATISTICS, ID_STAT_AUTO_REFRESH})
        EXPECT_TRUE(State(id).enabled) << id;
    // These ids are not the view's own, so both calls must return false instead of swallowing the
    // command.
    CommandState state;
    for (int id : {ID_CONN_AUTO_REFRESH, ID_SYS_ALL, ID_CLOSE_CONNECTION}) {
        EXPECT_FALSE(m_view->OnUpdateCommand(id, state)) << id;
        EXPECT_FALSE(m_view->OnCommand(id)) << id;
    }
}

TEST_F(StatViewTest, RightClickAsksForMenu158)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy menu(m_view.get(), &CViewEx::contextMenuRequested);
    // visualRect gives viewport coordinates, and the click is sent to the viewport in the same
    // system. The signal carries a screen position, hence mapToGlobal in the last check.
    const QPoint cell = List().visualRect(List().RowModel()->index(3, 1)).center();
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 158);
    EXPECT_EQ(menu[0][1].toPoint(), List().viewport()->mapToGlobal(cell));
}

TEST_F(StatViewTest, ColumnWidthIsStoredWholeWhenADragEnds)
{
    Show();
    // A width of 0 is accepted and stored. All three widths are written together, so the untouched
    // 50 and 200 must survive beside the new one.
    m_view->OnColumnWidthChanged(1, 0);
    EXPECT_EQ(Stored("ListCtrl.Column width"), U32(50) + U32(0) + U32(200));
    m_view->OnColumnWidthChanged(3, 10); // no such column
    // A negative width is ignored like the unknown column above. The stored bytes must be the same
    // as before both calls.
    m_view->OnColumnWidthChanged(2, -1);
    EXPECT_EQ(Stored("ListCtrl.Column width"), U32(50) + U32(0) + U32(200));
    m_view->OnColumnWidthChanged(2, 77);
    EXPECT_EQ(Stored("ListCtrl.Column width"), U32(50) + U32(0) + U32(77));
}

// ---- settings sheet

TEST_F(StatViewTest, SheetHasItsPagesAndTheirTexts)
{
    Show();
    // Created without being run, so its texts can be inspected directly with no modal loop and no
    // timer.
    const std::unique_ptr<CSheet> sheet = m_view->CreateSettingsSheet(nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Statistics Setting");
    ASSERT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetPage(0)->Title(), "General");
    EXPECT_EQ(sheet->GetPage(1)->Title(), "View");
    EXPECT_EQ(sheet->GetPage(2)->Title(), "Colors");

    QStringList groups;
    for (const QGroupBox* group : sheet->GetPage(0)->findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Button Options", "Update"}));
    const std::pair<const char*, const char*> boxes[] = {{"showTcp", "TCP"},
                                                         {"showUdp", "UDP"},
                                                         {"showIp", "IP"},
                                                         {"showIcmp", "ICMP"},
                                                         {"autoRefresh", "Automatically update statistics"}};
    for (const auto& [name, text] : boxes)
        EXPECT_EQ(Control<QCheckBox>(*sheet, name)->text(), text);
    bool unit = false;
    for (const QLabel* label : sheet->GetPage(0)->findChildren<QLabel*>())
        unit = unit || label->text() == "ms";
    EXPECT_TRUE(unit);

    QComboBox* columns = Control<QComboBox>(*sheet, "columnList");
    ASSERT_EQ(columns->count(), 3);
    EXPECT_EQ(columns->itemText(1), "Description");
    // The swatches of each block: text ids, then background ids.
    const int swatches[] = {1198, 1189, 1190, 1191, 1192, 1193, 1194, 1195};
    for (int id : swatches)
        EXPECT_NE(sheet->findChild<CColorCtrl*>(QStringLiteral("swatch%1").arg(id)), nullptr) << id;
}

TEST_F(StatViewTest, SheetOkWritesEveryValueAndRebuildsTheList)
{
    Show();
    WithSheet([&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "showUdp")->setChecked(false);
        CSpinEdit* ticks = Control<CSpinEdit>(sheet, "ticks");
        EXPECT_EQ(ticks->value(), 1000);
        EXPECT_TRUE(ticks->isEnabled());
        ticks->setValue(2500);
        sheet.SetActivePage(1);
        // The width field belongs to the column picked in the box. Picking column 2 first makes
        // 150 replace the 200 of that column and leaves 50 and 325 alone.
        Control<QComboBox>(sheet, "columnList")->setCurrentIndex(2);
        Control<CSpinEdit>(sheet, "columnWidth")->setValue(150);
        Control<QCheckBox>(sheet, "gridlines")->setChecked(false);
        sheet.SetActivePage(2);
        // The colour dialog is modal within the modal sheet, so its steps are queued before the
        // swatch is clicked. The colour it opens with must be the current TCP background, white.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), QColor(0xFF, 0xFF, 0xFF));
            dialog->setCurrentColor(QColor(0x00, 0x80, 0xFF));
            dialog->accept();
        });
        emit sheet.findChild<CColorCtrl*>("swatch1192")->clicked();
        Press(sheet, "okButton");
        EXPECT_FALSE(sheet.isVisible());
    });

    // OK writes unchanged values as well as changed ones. Colours are kept with red in the lowest
    // byte, so the chosen red 00, green 80, blue FF is expected as 0xFF8000.
    const std::pair<const char*, std::string> written[] = {
        {"General.TCP", "\x01"s},
        {"General.UDP", "\0"s},
        {"General.Auto Refresh", "\x01"s},
        {"General.Ticks", U32(2500)},
        {"ListCtrl.Column width", U32(50) + U32(325) + U32(150)},
        {"ListCtrl.Select a full row", "\x01"s},
        {"ListCtrl.Gridlines", "\0"s},
        {"Color.TCP.back", U32(0xFF8000)},
        {"Color.TCP.text", U32(0x202020)},
    };
    for (const auto& [name, bytes] : written) {
        uint32_t type = 0;
        EXPECT_EQ(Stored(name, &type), bytes) << name;
        EXPECT_EQ(type, uint32_t(REG_BINARY)) << name;
    }
    EXPECT_EQ(Names(), kTcp + kIp + kIcmp);
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(List().GetItemColors(row), (ItemColors{0x202020, 0xFF8000})) << row;
    // With UDP gone, row 15 is the first IP row. It keeps the IP colours, so the new TCP
    // background stops at row 14.
    EXPECT_EQ(List().GetItemColors(15), (ItemColors{0x30140A, 0xFCFCFC}));
    EXPECT_EQ(List().GetColumnWidth(2), 150);
    EXPECT_FALSE(List().GridLines());
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    EXPECT_EQ(m_view->RefreshTimer().interval(), 2500);
}

TEST_F(StatViewTest, SheetCancelLeavesEverythingAsItWas)
{
    Show();
    // Edits two pages and presses Default on a third before cancelling, so any page that wrote
    // through to the view early would be caught by the list, the timer, the model or the registry.
    WithSheet([&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "showTcp")->setChecked(false);
        Control<CSpinEdit>(sheet, "ticks")->setValue(5000);
        sheet.SetActivePage(2);
        Press(sheet, "defaultButton");
        Press(sheet, "cancelButton");
    });
    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    EXPECT_EQ(m_view->RefreshTimer().interval(), 1000);
    EXPECT_TRUE(m_view->Model().Settings().show[StatTcp]);
    EXPECT_EQ(Stored("General.TCP"), "\x01"s);

    // The sheet opens again on the values the view keeps.
    WithSheet([&](CSheet& sheet) { EXPECT_TRUE(Control<QCheckBox>(sheet, "showTcp")->isChecked()); });
}

TEST_F(StatViewTest, GeneralDefaultTicksEveryBoxAndEnablesTheInterval)
{
    // Starts away from the defaults, so that the Default button has something to change in the
    // boxes and in the interval.
    Store("General.IP", "\0"s);
    Store("General.Auto Refresh", "\0"s);
    Store("General.Ticks", U32(300));
    Show();
    WithSheet([&](CSheet& sheet) {
        CSpinEdit* ticks = Control<CSpinEdit>(sheet, "ticks");
        EXPECT_FALSE(Control<QCheckBox>(sheet, "showIp")->isChecked());
        EXPECT_FALSE(ticks->isEnabled()) << "no interval without automatic refresh";
        EXPECT_EQ(ticks->value(), 300);
        Control<QCheckBox>(sheet, "autoRefresh")->setChecked(true);
        EXPECT_TRUE(ticks->isEnabled()) << "ticking enables it at once";
        Control<QCheckBox>(sheet, "autoRefresh")->setChecked(false);
        EXPECT_FALSE(ticks->isEnabled());

        Press(sheet, "defaultButton");
        for (const char* name : {"showTcp", "showUdp", "showIp", "showIcmp", "autoRefresh"})
            EXPECT_TRUE(Control<QCheckBox>(sheet, name)->isChecked()) << name;
        EXPECT_EQ(ticks->text(), "1000");
        EXPECT_TRUE(ticks->isEnabled());
        Press(sheet, "okButton");
    });
    EXPECT_EQ(Stored("General.IP"), "\x01"s);
    EXPECT_EQ(Stored("General.Ticks"), U32(1000));
    EXPECT_EQ(Names(), kTcp + kUdp + kIp + kIcmp);
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
}

TEST_F(StatViewTest, IntervalStepsByAHundredAndOkRefusesOneOutOfRange)
{
    Show();
    WithSheet([&](CSheet& sheet) {
        CSpinEdit* ticks = Control<CSpinEdit>(sheet, "ticks");
        ticks->setValue(150);
        // One step is 100, so 150 would go down to 50 and is held at the lower limit of 100. The
        // next step stays there.
        ticks->stepBy(-1);
        EXPECT_EQ(ticks->value(), 100);
        ticks->stepBy(-1);
        EXPECT_EQ(ticks->value(), 100);

        // Setting the number directly keeps 50, unlike stepping, so the range is enforced when OK
        // is pressed. Another page is then opened so that the jump back to page 0 can be seen.
        ticks->setValue(50);
        sheet.SetActivePage(2);
        Press(sheet, "okButton");
        EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open";
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << "on the page with the refused number";
        const auto records = m_boxes.takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, "Please enter an integer between 100 and 120000.");
        EXPECT_EQ(records[0].icon, QMessageBox::Warning);

        // One above the upper limit. The earlier message was taken out of the records, so a count
        // of 1 means a new one. The sheet stays open and WithSheet cancels it, which is why 1000
        // is still in force below.
        ticks->setValue(120001);
        Press(sheet, "okButton");
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(m_boxes.takeRecords().size(), 1u);
    });
    EXPECT_EQ(m_view->Model().Settings().ticks, 1000);
    EXPECT_EQ(Stored("General.Ticks"), U32(1000));
}

TEST_F(StatViewTest, SheetOkWithAutoRefreshOffStopsTheTimer)
{
    Show();
    WithSheet([&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "autoRefresh")->setChecked(false);
        Press(sheet, "okButton");
    });
    EXPECT_FALSE(m_view->RefreshTimer().isActive());
    EXPECT_FALSE(State(ID_STAT_AUTO_REFRESH).checked);
    EXPECT_EQ(Stored("General.Auto Refresh"), "\0"s);
}

TEST_F(StatViewTest, SheetOkWithEveryBlockClearedEmptiesTheList)
{
    Show();
    WithSheet([&](CSheet& sheet) {
        for (const char* name : {"showTcp", "showUdp", "showIp", "showIcmp"})
            Control<QCheckBox>(sheet, name)->setChecked(false);
        Press(sheet, "okButton");
    });
    EXPECT_EQ(Rows(), 0);
    m_view->OnCommand(ID_REFRESH);
    EXPECT_EQ(Rows(), 0);
    // A one-protocol mode ignores the cleared flags, so UDP appears even though the full list is
    // empty.
    m_view->OnCommand(ID_STAT_UDP);
    EXPECT_EQ(Names(), kUdp);
}

// ---- reads on a worker

TEST_F(StatViewTest, BackgroundReadsLeaveTheWindowThreadAndApplyInOrder)
{
    // No timer: the fake's values change here between reads, never during one.
    Store("General.Auto Refresh", "\0"s);
    // Set before Show(), so that the very first read already takes place on a worker.
    m_ip.SetReadsMayBlock(true);
    Show();
    ASSERT_TRUE(m_view->BackgroundReads());
    m_view->WaitForRead();
    // WaitForRead waits for the worker, but the rows get into the list through the window thread's
    // event loop, which qWaitFor runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == kStatRowCount; }, 5000));
    EXPECT_NE(m_ip.tcpReader, std::this_thread::get_id());

    // A mode command takes the other blocks out at once; the read that follows refreshes its block.
    m_ip.udpStats.value.dwInErrors = 4;
    m_view->OnCommand(ID_STAT_UDP);
    EXPECT_EQ(Names(), kUdp);
    m_view->WaitForRead();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(2, StatColState) == "4"; }, 5000));

    // Settings OK replaces the rows in one batch when the fresh read arrives.
    m_view->OnCommand(ID_STAT_ALL);
    m_view->WaitForRead();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == kStatRowCount; }, 5000));
    // Changes the model directly and then applies it, taking the place of a sheet closed with OK.
    // Row 43, the first ICMP row, shows when the new colour has arrived.
    m_view->Model().Colors().text[StatIcmp] = 0x010203;
    m_view->ApplySettings();
    EXPECT_EQ(Rows(), kStatRowCount) << "the rows stay until the read is applied";
    m_view->WaitForRead();
    EXPECT_TRUE(QTest::qWaitFor([&] { return List().GetItemColors(43)->text == 0x010203; }, 5000));
    EXPECT_EQ(Rows(), kStatRowCount);
}

TEST_F(StatViewTest, DestroyingTheViewWaitsForItsRead)
{
    m_ip.SetReadsMayBlock(true);
    Show();
    m_view.reset(); // the read's result must not reach a view that has gone
    // Delivers whatever the read may have queued for the window thread. The test has no value to
    // compare: it passes by getting through this call without a crash.
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
} // namespace corvale
