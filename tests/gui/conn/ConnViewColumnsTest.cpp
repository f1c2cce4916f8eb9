// SPDX-License-Identifier: GPL-3.0-or-later
// The owner and traffic columns of the connections list, against the fake platform.
#include "core/conn/AddressText.h"
#include "core/conn/ConnColumnSettings.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/conn/CConnColumnMenu.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/CSpinEdit.h"
#include "gui/widgets/FontScale.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::TempDir;

// The fake clock m_now counts nanoseconds, so tests move it on in multiples of this.
constexpr int64_t kSecondNs = 1000000000;
// Used both as the index for GetPage and as the tab index in "pages", so the two have to stay in
// the same order.
constexpr int kViewPage = 1;

// The view takes an alert sink when it is built. Alarms play no part in these tests, so they are
// dropped here.
class NoAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

// Builds one row of the Ex table. The inode ties the row to the owner registered with SetOwner
// under the same number, the uid to the name given to SetUserName. A listening row gets hasTraffic
// false, and the tests expect its Sent, Received and Rate cells to be blank rather than "0 B".
MibTcpRowEx Tcp(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort,
                uint32_t state, uint64_t inode, uint32_t uid, uint64_t acked = 0, uint64_t received = 0)
{
    MibTcpRowEx row;
    // The cast to a reference assigns just the base part, the fields shared with the plain table.
    // The fields added by the Ex row are filled in below.
    static_cast<MibTcpRow&>(row) = {state, InetAddr(local), NetPort(localPort), InetAddr(remote),
                                    NetPort(remotePort)};
    row.inode = inode;
    row.uid = uid;
    row.bytesAcked = acked;
    row.bytesReceived = received;
    row.hasTraffic = state != MIB_TCP_STATE_LISTEN;
    return row;
}

// Sets no byte counts, so those keep the row type's defaults. The tests expect blank Sent and
// Received cells for UDP.
MibUdpRowEx Udp(const char* local, uint16_t localPort, uint64_t inode, uint32_t uid)
{
    MibUdpRowEx row;
    static_cast<MibUdpRow&>(row) = {InetAddr(local), NetPort(localPort)};
    row.inode = inode;
    row.uid = uid;
    return row;
}

// The four raw bytes in the machine's own byte order, for comparing with what Stored returns. On a
// little-endian machine U32(60) is 3C 00 00 00. Several joined in a row give the expected bytes of
// a stored list of widths.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Joins the columns' bits into one mask; an empty list gives 0, the value for no extra column.
ConnExtraColumns Bits(std::initializer_list<int> columns)
{
    ConnExtraColumns shown = 0;
    for (int column : columns)
        shown |= ExtraColumnBit(column);
    return shown;
}

// Rows whose numbers sort otherwise as texts ("9 B" after "10 kB", PID "77" after "4242").
class ConnViewColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg");
        const char off = 0;
        // Written before any view exists, so that the view finds it when it starts. With port
        // conversion off the port cells read "80" and "53", which the tests compare.
        ASSERT_EQ(m_reg->SetValue(kConnectionsKey, "General.Convert Ports", REG_BINARY, &off, 1), 0);
        // The expectations count on this table order: nginx in row 0, firefox in row 1, curl in
        // row 2, and the UDP row of dnsd in row 3. Rows 1 and 2 share uid 1000, so User shows
        // alice twice.
        SetTables({Tcp("127.0.0.1", 80, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN, 11, 0),
                   Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 12, 1000, 1200000, 350000),
                   Tcp("10.0.0.1", 40001, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB, 13, 1000, 9, 10000)});
        // SetTables covers TCP alone, so the UDP socket is set by hand in both forms. They must
        // describe the same socket, or switching an extra column on or off would also change the
        // rows.
        m_ip.SetUdpEx({Udp("0.0.0.0", 53, 14, 101)});
        m_ip.SetUdp({{InetAddr("0.0.0.0"), NetPort(53)}});
        m_ip.SetOwner(11, 900, "nginx");
        m_ip.SetOwner(12, 4242, "firefox");
        m_ip.SetOwner(13, 77, "curl");
        m_ip.SetOwner(14, 300, "dnsd");
        m_ip.SetUserName(0, "root");
        m_ip.SetUserName(1000, "alice");
        m_ip.SetUserName(101, "dns");
    }
    // The view was built on the registry, the fake and the message boxes, and its clock captures
    // the fixture, so it goes while they still stand.
    void TearDown() override { m_view.reset(); }

    // The Ex table and the plain one with the same rows, as the kernel would answer both.
    void SetTables(const MibTcpTableEx& rows)
    {
        m_ip.SetTcpEx(rows);
        // Pushing an Ex row into the plain table copies its base part and drops inode, uid and
        // counts. That keeps the two tables from drifting apart.
        MibTcpTable plain;
        for (const MibTcpRowEx& row : rows)
            plain.push_back(row);
        m_ip.SetTcp(plain);
    }

    // Builds a view on the fixture's registry and runs its first refresh. A font is set before the
    // view is shown, so that the start itself already sees it. Calling this again after
    // m_view.reset() stands for a restart, because the stored settings outlive the view.
    CConnView& Show(const std::optional<QFont>& font = std::nullopt)
    {
        m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
        if (font)
            m_view->setFont(*font);
        m_view->resize(1200, 500);
        m_view->show();
        m_view->OnInitialUpdate();
        // Installed after the first refresh, which therefore does not use m_now. Tests that
        // measure a rate switch the column on after Show, so that both ends of the measured time
        // come from this clock. The lambda reads m_now at each call, so a test just changes the
        // member.
        m_view->DetailReader().SetClock([this] { return m_now; });
        return *m_view;
    }

    CAdvListCtrl& List() { return *m_view->findChild<CAdvListCtrl*>(QStringLiteral("list")); }

    // The heading's menu as a right click on the heading opens it, and a tick on one column.
    void TickInHeadingMenu(int column)
    {
        QHeaderView* header = List().horizontalHeader();
        emit header->customContextMenuRequested(QPoint(4, header->height() / 2));
        CConnColumnMenu* menu = m_view->ColumnMenu();
        ASSERT_TRUE(menu->isVisible());
        // Triggering flips the column, so a second call for the same column hides it again. A
        // failed ASSERT above leaves just this helper, not the calling test.
        menu->ColumnAction(column)->trigger();
        menu->hide();
    }

    // What the list shows in a column, through the item model the table paints from.
    QStringList Shown(int column)
    {
        QStringList texts;
        // Rows come in the order and number the list shows at that moment, so the result reflects
        // sorting, search and rows listed as removed.
        const QAbstractItemModel* model = List().model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }

    void ClickHeading(int column)
    {
        QHeaderView* header = List().horizontalHeader();
        // Section positions are relative to the header's viewport, which is also the widget that
        // takes the click. Four pixels in from the section's left edge lands on the wanted
        // heading.
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Gives the raw bytes of a value under the connections key, or nullopt when the query returns
    // anything but 0. The size goes in as the buffer's capacity and comes back as the length of
    // the data, to which the string is then cut.
    std::optional<std::string> Stored(const std::string& name)
    {
        std::string data(1024, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg->QueryValue(kConnectionsKey, name, nullptr, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }

    // Runs the settings command and `steps` on its sheet once it shows.
    void WithSheet(const std::function<void(CSheet&)>& steps)
    {
        bool ran = false;
        // Has to be queued before the command: OnCommand does not return until the modal sheet is
        // closed, so the steps must run from the event loop that the sheet keeps going.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            // Leaves the lambda with ran still false, so the check after the command fails as
            // well.
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(*sheet);
            // A sheet left open would keep OnCommand from returning. An ASSERT that fails inside
            // the steps leaves just the steps, so this still closes the sheet. Steps that clicked
            // OK have already hidden it.
            if (sheet->isVisible())
                sheet->findChild<QPushButton*>("cancelButton")->click();
        });
        ASSERT_TRUE(m_view->OnCommand(ID_SETTINGS_CONNECTIONS));
        EXPECT_TRUE(ran);
    }
    template <class T> static T* On(CSheet& sheet, const QString& name)
    {
        // Looks on the View page alone. The check cannot be an ASSERT because the function returns
        // a value, so a missing control is reported and a null pointer still goes back.
        T* control = sheet.GetPage(kViewPage)->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // Declared before the registry, whose file lies in this directory, so that the directory is
    // destroyed after it.
    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    FakeIpHelper m_ip;
    NoAlerts m_alerts;
    test::RecordingMessageBoxes m_boxes;
    std::unique_ptr<CConnView> m_view;
    int64_t m_now = 100 * kSecondNs;
};

// Hidden by default: the reads are the Part's, the stored defaults are written back, the copy
// holds the six columns.
TEST_F(ConnViewColumnsTest, HiddenByDefaultWithThePlainReads)
{
    Show();
    m_view->Update();
    EXPECT_EQ(m_ip.tcpExReads, 0);
    EXPECT_EQ(m_ip.udpExReads, 0);
    EXPECT_EQ(m_ip.ownerSources, 0);
    // One read from the first refresh in Show and one from Update.
    EXPECT_EQ(m_ip.tcpReads, 2);
    EXPECT_EQ(m_view->ExtraColumns(), 0u);
    for (int column = ColPid; column <= ColRate; ++column)
        EXPECT_TRUE(List().isColumnHidden(column)) << column;
    EXPECT_EQ(Stored(kConnExtraColumnsValue), U32(0));
    // The six default widths lie one after another as 32-bit numbers, 24 bytes together, in column
    // order from ColPid to ColRate.
    std::string widths;
    for (uint32_t width : {60, 110, 80, 80, 80, 80})
        widths += U32(width);
    EXPECT_EQ(Stored(kConnExtraWidthsValue), widths);
    // Row 1 is the firefox connection; with no extra column shown its line ends at Status.
    List().SelectItem(1);
    EXPECT_EQ(m_view->SelectionText(),
              "Protocol\tLocal Address\tLocal Port\tRemote Address\tRemote Port\tStatus\n"
              "TCP\t10.0.0.1\t40000\t10.0.0.2\t443\tESTABLISHED\n");
}

// The heading's menu switches each column on and off; what is read follows what is shown.
TEST_F(ConnViewColumnsTest, HeadingMenuShowsOwnerAndTrafficColumnsWithTheirTexts)
{
    Show();
    TickInHeadingMenu(ColPid);
    EXPECT_FALSE(List().isColumnHidden(ColPid));
    EXPECT_TRUE(List().isColumnHidden(ColSent));
    EXPECT_EQ(m_ip.tcpExReads, 1) << "switching on reads at once";
    EXPECT_EQ(m_ip.lastExFlags, 0u) << "no counts for an owner column";
    EXPECT_EQ(Stored(kConnExtraColumnsValue), U32(Bits({ColPid})));
    EXPECT_TRUE(m_view->ColumnMenu()->ColumnAction(ColPid)->isChecked());

    // Sent, Received and Rate need the byte counts, so the flags of the last read change from 0 to
    // kReadTraffic.
    for (int column : {ColProcess, ColUser, ColSent, ColReceived, ColRate})
        TickInHeadingMenu(column);
    EXPECT_EQ(m_ip.lastExFlags, uint32_t(kReadTraffic));
    // Taken after the ticks, so that the next check measures what a single refresh adds, whatever
    // number of reads the ticks caused.
    const int reads = m_ip.tcpExReads;
    m_view->Update();
    EXPECT_EQ(m_ip.tcpExReads, reads + 1);
    EXPECT_EQ(Shown(ColPid), (QStringList{"900", "4242", "77", "300"}));
    EXPECT_EQ(Shown(ColProcess), (QStringList{"nginx", "firefox", "curl", "dnsd"}));
    EXPECT_EQ(Shown(ColUser), (QStringList{"root", "alice", "alice", "dns"}));
    // The units are decimal: 1200000 bytes read "1.2 MB", and the 10000 received below read "10
    // kB".
    EXPECT_EQ(Shown(ColSent), (QStringList{"", "1.2 MB", "9 B", ""}));
    EXPECT_EQ(Shown(ColReceived), (QStringList{"", "350 kB", "10 kB", ""}));
    // m_now has not moved since the columns were switched on, so no time lies between the reads
    // and there is nothing to divide by.
    EXPECT_EQ(Shown(ColRate), (QStringList{"", "", "", ""})) << "no earlier read at the same clock";

    // All off again: the plain reads, and nothing of the owners is kept.
    for (int column = ColPid; column <= ColRate; ++column)
        TickInHeadingMenu(column);
    EXPECT_EQ(m_view->ExtraColumns(), 0u);
    const int exReads = m_ip.tcpExReads;
    const int plainReads = m_ip.tcpReads;
    m_view->Update();
    EXPECT_EQ(m_ip.tcpExReads, exReads);
    EXPECT_EQ(m_ip.tcpReads, plainReads + 1);
    // The item's payload carries the packed key of its connection. Looking it up must find no
    // details once the last extra column is off.
    EXPECT_EQ(m_view->DetailOf(CConnView::UnpackKey(List().GetItemPayload(1))), nullptr);
}

// Switched on before the view was first shown: stored, and shown by the first show.
TEST_F(ConnViewColumnsTest, SwitchedOnBeforeTheFirstShow)
{
    m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
    m_view->SetExtraColumns(Bits({ColUser}));
    // Setting the mask on a view not yet shown must not read the tables; the first refresh does
    // that.
    EXPECT_EQ(m_ip.tcpExReads, 0);
    m_view->show();
    m_view->OnInitialUpdate();
    EXPECT_FALSE(List().isColumnHidden(ColUser));
    EXPECT_EQ(Shown(ColUser), (QStringList{"root", "alice", "alice", "dns"}));
}

// Stored at once, shown again after a restart at their stored widths; a dragged border is stored
// in the extra columns' own value, the six widths untouched.
TEST_F(ConnViewColumnsTest, ShownColumnsAndWidthsComeBackAfterARestart)
{
    Show();
    TickInHeadingMenu(ColProcess);
    TickInHeadingMenu(ColRate);
    const auto sixWidths = Stored(kColumnWidthValue);
    // Called directly in place of a mouse drag. The width must differ from the default of 110, or
    // the check after the restart could not tell a restored width from a default one.
    m_view->OnColumnWidthChanged(ColProcess, 150);
    EXPECT_EQ(Stored(kColumnWidthValue), sixWidths);
    // The old view has to be gone before Show builds the next, as in a real restart; otherwise
    // both would exist for a moment on the same registry.
    m_view.reset();
    Show();
    EXPECT_EQ(m_view->ExtraColumns(), Bits({ColProcess, ColRate}));
    EXPECT_FALSE(List().isColumnHidden(ColProcess));
    EXPECT_FALSE(List().isColumnHidden(ColRate));
    EXPECT_TRUE(List().isColumnHidden(ColPid));
    EXPECT_EQ(List().GetColumnWidth(ColProcess), 150);
    EXPECT_EQ(Shown(ColProcess), (QStringList{"nginx", "firefox", "curl", "dnsd"}));
    EXPECT_GE(m_ip.tcpExReads, 1) << "the first refresh reads them";
}

// At 1.5 times the usual font the extra columns still at their default widths grow as the six do,
// never narrower than their headings, when the font changes and at a start; a width the user set
// stays, and what is stored does not change.
TEST_F(ConnViewColumnsTest, DefaultWidthsFollowALargerFontAndTheUsersStays)
{
    // Differs from the default 110 as well as from 165, the default at 1.5 times, so a width that
    // was reset or scaled would be noticed.
    static constexpr int kUserWidth = 150;
    QFont larger = QApplication::font();
    larger.setPixelSize(kReferenceFontPixels * 3 / 2);
    // Looks the list up anew at each call, so it also serves after the view has been replaced.
    const auto expectShownWidths = [this] {
        const std::vector<int32_t> defaults = ConnColumnValues().widths;
        for (int column = ConnColumnCount; column < ConnListColumnCount; ++column) {
            SCOPED_TRACE(column);
            // Multiplies before dividing to stay in whole numbers: 60 becomes 90, 110 becomes 165
            // and 80 becomes 120. The heading's size hint wins where it is larger.
            const int grown = std::max(defaults[size_t(column - ConnColumnCount)] * 3 / 2,
                                       List().horizontalHeader()->sectionSizeHint(column));
            EXPECT_EQ(List().GetColumnWidth(column), column == ColProcess ? kUserWidth : grown);
        }
    };
    Show();
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        TickInHeadingMenu(column);
    // Sets the width in the list, then reports it to the view as a change by the user, which is
    // what marks it as one to keep and store.
    List().SetColumnWidth(ColProcess, kUserWidth);
    m_view->OnColumnWidthChanged(ColProcess, kUserWidth);
    m_view->setFont(larger);
    expectShownWidths();
    m_view.reset();
    Show(larger);
    expectShownWidths();
    std::string widths;
    // The stored defaults stay unscaled, 60 and not 90. If the grown widths were stored, the next
    // start would scale them a second time.
    for (const int32_t width : {60, kUserWidth, 80, 80, 80, 80})
        widths += U32(uint32_t(width));
    EXPECT_EQ(Stored(kConnExtraWidthsValue), widths);
}

TEST_F(ConnViewColumnsTest, ViewPageTicksColumnsAndTheirWidths)
{
    Show();
    WithSheet([&](CSheet& sheet) {
        QComboBox* columns = On<QComboBox>(sheet, "columnList");
        ASSERT_EQ(columns->count(), 6) << "the six while none is ticked";
        // The number in the control's name counts from 0 at PID, so 4 is Received.
        On<QCheckBox>(sheet, "optionalColumn0")->setChecked(true); // PID
        On<QCheckBox>(sheet, "optionalColumn4")->setChecked(true); // Received
        ASSERT_EQ(columns->count(), 8);
        EXPECT_EQ(columns->itemText(6), "PID");
        EXPECT_EQ(columns->itemText(7), "Received");
        // The list holds the six fixed columns at 0 to 5 and then the ticked ones, so PID is at 6
        // and Received at 7. The width field edits the column selected here.
        columns->setCurrentIndex(7);
        On<CSpinEdit>(sheet, "columnWidth")->setValue(99);
        sheet.findChild<QPushButton*>("okButton")->click();
    });
    EXPECT_EQ(m_view->ExtraColumns(), Bits({ColPid, ColReceived}));
    EXPECT_FALSE(List().isColumnHidden(ColPid));
    EXPECT_FALSE(List().isColumnHidden(ColReceived));
    EXPECT_EQ(List().GetColumnWidth(ColReceived), 99);
    EXPECT_EQ(Stored(kConnExtraColumnsValue), U32(Bits({ColPid, ColReceived})));
    EXPECT_EQ(Shown(ColReceived), (QStringList{"", "350 kB", "10 kB", ""}));

    // The page opens on what is shown; its Default hides them again, Cancel keeps them.
    WithSheet([&](CSheet& sheet) {
        EXPECT_TRUE(On<QCheckBox>(sheet, "optionalColumn0")->isChecked());
        EXPECT_FALSE(On<QCheckBox>(sheet, "optionalColumn1")->isChecked());
        // Default acts on the page in front, so the View page is brought there first. No OK
        // follows, and WithSheet cancels the sheet after these steps, which must leave the view as
        // it was.
        sheet.findChild<QTabWidget*>("pages")->setCurrentIndex(kViewPage);
        sheet.findChild<QPushButton*>("defaultButton")->click();
        EXPECT_FALSE(On<QCheckBox>(sheet, "optionalColumn0")->isChecked());
        EXPECT_EQ(On<QComboBox>(sheet, "columnList")->count(), 6);
    });
    EXPECT_EQ(m_view->ExtraColumns(), Bits({ColPid, ColReceived}));
}

// PID, bytes and rate sort as numbers, Process and User as texts; hiding the column the list is
// sorted by goes back to the table order.
TEST_F(ConnViewColumnsTest, ExtraColumnsSortAsNumbersAndHidingOneEndsItsOrder)
{
    Show();
    for (int column = ColPid; column <= ColRate; ++column)
        TickInHeadingMenu(column);
    struct Case
    {
        int column;
        QStringList up;
    };
    // Values whose order as numbers and as texts differs: as texts the PIDs would run 300, 4242,
    // 77, 900, and "1.2 MB" would come before "9 B". Blank cells come first going up.
    const Case cases[] = {
        {ColPid, {"77", "300", "900", "4242"}},
        {ColProcess, {"curl", "dnsd", "firefox", "nginx"}},
        {ColSent, {"", "", "9 B", "1.2 MB"}},
        {ColReceived, {"", "", "10 kB", "350 kB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExtraColumnHeading(c.column));
        // The first click must sort up, the second must give the exact reverse. Nothing is checked
        // after the third.
        ClickHeading(c.column);
        EXPECT_EQ(Shown(c.column), c.up);
        ClickHeading(c.column);
        QStringList down = c.up;
        std::reverse(down.begin(), down.end());
        EXPECT_EQ(Shown(c.column), down);
        ClickHeading(c.column);
    }

    // Rates need two reads: 300 kB and 40 kB more over two seconds.
    m_now += 2 * kSecondNs;
    SetTables({Tcp("127.0.0.1", 80, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN, 11, 0),
               Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 12, 1000, 1200000, 370000),
               Tcp("10.0.0.1", 40001, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB, 13, 1000, 300009, 10000)});
    m_view->Update();
    ClickHeading(ColRate);
    EXPECT_EQ(Shown(ColRate), (QStringList{"", "", "10 kB/s", "150 kB/s"}));
    // The two rows without a rate tie and keep their table order, 80 before 53.
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"80", "53", "40000", "40001"}));
    EXPECT_EQ(Stored(kConnSortColumnValue), U32(ColRate));

    TickInHeadingMenu(ColRate);
    EXPECT_TRUE(List().isColumnHidden(ColRate));
    EXPECT_FALSE(m_view->Sort().Active());
    EXPECT_EQ(Stored(kConnSortOrderValue), U32(0));
    // Back in table order, with the UDP row last.
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"80", "40000", "40001", "53"}));
}

// A count that goes down (another socket on the same endpoints) shows no rate, not a huge one.
TEST_F(ConnViewColumnsTest, RateAcrossRefreshesAndACountThatWentDown)
{
    // Set before Show, so the list holds this connection and the UDP row from SetUp, whose rate
    // cell stays blank throughout.
    SetTables({Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 12, 1000, 1200000, 350000)});
    Show();
    TickInHeadingMenu(ColRate);
    m_now += kSecondNs;
    SetTables(
        {Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 12, 1000, 1200000 + 250000, 450000)});
    m_view->Update();
    // Sent and received are added together: 250000 + 100000 bytes in one second.
    EXPECT_EQ(Shown(ColRate), (QStringList{"350 kB/s", ""}));
    m_now += kSecondNs;
    SetTables({Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 15, 1000, 100, 100)});
    m_view->Update();
    // The counts fell from 1450000 and 450000 to 100 each; an unsigned difference would wrap round
    // to a huge number.
    EXPECT_EQ(Shown(ColRate), (QStringList{"", ""}));
    m_now += kSecondNs;
    SetTables({Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 15, 1000, 1100, 600)});
    m_view->Update();
    // The reading after the drop is the new starting point: 1000 sent and 500 received since then
    // make 1500 bytes in one second.
    EXPECT_EQ(Shown(ColRate), (QStringList{"1.5 kB/s", ""}));
}

// A connection that has gone keeps its owner on its row while the row is listed as removed.
TEST_F(ConnViewColumnsTest, RemovedRowKeepsItsOwnerUntilItLeaves)
{
    Show();
    TickInHeadingMenu(ColProcess);
    SetTables({Tcp("127.0.0.1", 80, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN, 11, 0),
               Tcp("10.0.0.1", 40000, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB, 12, 1000, 1200000, 350000)});
    // The vanished curl row stays for two refreshes with the status "N/A" and its process name,
    // and the third refresh takes it off the list.
    for (int refresh = 1; refresh <= 2; ++refresh) {
        m_view->Update();
        EXPECT_EQ(Shown(ColStatus), (QStringList{"LISTEN", "ESTABLISHED", "N/A", "LISTEN"})) << refresh;
        EXPECT_EQ(Shown(ColProcess), (QStringList{"nginx", "firefox", "curl", "dnsd"})) << refresh;
    }
    m_view->Update();
    EXPECT_EQ(Shown(ColProcess), (QStringList{"nginx", "firefox", "dnsd"}));
}

TEST_F(ConnViewColumnsTest, SearchMatchesAProcessNameOnlyWhileItsColumnIsShown)
{
    Show();
    // Matches part of "firefox" regardless of case. No shown column contains it yet, so the list
    // is empty until Process is switched on.
    m_view->SearchField()->setText("FIREF");
    EXPECT_EQ(List().GetShownCount(), 0);
    TickInHeadingMenu(ColProcess);
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"40000"}));
    // Refreshes keep the search on the values they bring.
    m_view->Update();
    EXPECT_EQ(Shown(ColProcess), (QStringList{"firefox"}));
    TickInHeadingMenu(ColProcess);
    EXPECT_EQ(List().GetShownCount(), 0);
}

TEST_F(ConnViewColumnsTest, CopyHoldsTheShownExtraColumns)
{
    Show();
    TickInHeadingMenu(ColUser);
    TickInHeadingMenu(ColSent);
    List().SelectItem(1);
    // Adds to the selection, so both rows are copied.
    List().SelectItem(3);
    // The blank Sent cell of the UDP row still gets its tab, which keeps each line at the same
    // number of fields.
    EXPECT_EQ(m_view->SelectionText(),
              "Protocol\tLocal Address\tLocal Port\tRemote Address\tRemote Port\tStatus\tUser\tSent\n"
              "TCP\t10.0.0.1\t40000\t10.0.0.2\t443\tESTABLISHED\talice\t1.2 MB\n"
              "UDP\t0.0.0.0\t53\tN/A\tN/A\tLISTEN\tdns\t\n");
}

// The reads with owners run on the refresh's worker like the others.
TEST_F(ConnViewColumnsTest, OwnerReadsRunOnTheWorker)
{
    // Must be set before Show, whose first refresh already reads the tables.
    m_ip.SetReadsMayBlock(true);
    Show();
    // Waiting covers the read itself; processEvents then lets the queued events run in this thread
    // before the next step relies on the list.
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    TickInHeadingMenu(ColPid);
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(ColPid), (QStringList{"900", "4242", "77", "300"}));
    // The PIDs checked above show that the reads took place, and here none of the recorded threads
    // may be the one running the test.
    for (const std::thread::id& reader : m_ip.ReadThreads())
        EXPECT_NE(reader, std::this_thread::get_id());
}

} // namespace
} // namespace corvale
