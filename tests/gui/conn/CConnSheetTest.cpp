// SPDX-License-Identifier: GPL-3.0-or-later
// The connection settings sheet and its Monitor and Filter pages, opened through the view's
// commands against the fake platform.
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/ScriptedFileDialog.h"
#include "gui/app/CommandTable.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CColorCtrl.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::TempDir;

// View and Colors are given by plain position. The title check in the first test pins the order
// General, View, Colors, Monitor, Filter, so a page inserted or moved shows up there before these
// indexes mislead the other tests.
constexpr int kGeneral = CConnView::kGeneralPage;
constexpr int kView = 1;
constexpr int kColors = 2;
constexpr int kMonitor = CConnView::kMonitorPage;
constexpr int kFilter = CConnView::kFilterPage;

// Keeps the key of each alarmed item in the order the alarms arrive, so a test can check both how
// many were raised and for which connection.
class RecordingAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem& item) override { alarms.push_back(item.key); }
    std::vector<ConnKey> alarms;
};

// Takes addresses as text and ports as plain numbers and passes them through InetAddr and NetPort.
// A port read back from a row or key must therefore be compared with NetPort(n), not with n
// itself.
MibTcpRow Tcp(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    return {state, InetAddr(local), NetPort(localPort), InetAddr(remote), NetPort(remotePort)};
}

// The three rows differ in what a rule or switch can match. A rule for remote port 80 hits only
// this one, a rule for local port 21 hits only kListen, and switching UDP off takes only kDns.
const MibTcpRow kEstablished = Tcp("10.0.0.1", 40000, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB);
const MibTcpRow kListen = Tcp("0.0.0.0", 21, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN);
const MibUdpRow kDns = {InetAddr("0.0.0.0"), NetPort(53)};

// Gives the four bytes as they lie in memory, so on a little-endian machine U32(7) is 07 00 00 00.
// The result contains NUL bytes and must be handled by size, not as a C string.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Opens the colour dialog the next click starts and answers it with `choice`.
void AnswerColorDialog(QColor choice)
{
    // The colour dialog runs its own event loop inside the click, so this must be queued before
    // the click; code after the click would run only once the dialog had closed. The colour is
    // captured by value because this function has returned by the time the timer fires.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // A fatal assertion only leaves the lambda it stands in. The test itself goes on and is
        // marked as failed.
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(choice);
        dialog->accept();
    });
}

// Gives each test its own hive file, fake network tables and recorders, with the view created only
// when the test calls Show. The usual course is to store values or set rows, call Show, drive the
// sheet through WithSheet, then check the view and the hive file.
class ConnSheetTest : public ::testing::Test
{
protected:
    // The registry exists before any view does, which lets a test put values in the hive that the
    // view then starts from.
    void SetUp() override { m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg"); }
    // The view was given references to the registry, the fakes and the recorders, so it goes
    // first.
    void TearDown() override { m_view.reset(); }

    // Builds the view on the fixture's registry and fakes and brings it to its first filled state.
    // Stored settings have to be in the registry before this call, and so do rows that the first
    // list should contain.
    CConnView& Show()
    {
        m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
        // The scripted dialog stands in for the real one, which would otherwise wait for a user
        // when Browse is clicked.
        m_view->SetFileDialog(&m_files);
        m_view->resize(900, 500);
        m_view->show();
        m_view->OnInitialUpdate();
        return *m_view;
    }

    // Looks the list up in the view by object name on each call, so it can be used only after
    // Show.
    CAdvListCtrl& List() { return *m_view->findChild<CAdvListCtrl*>(QStringLiteral("list")); }
    int Rows() { return List().GetItemCount(); }

    // The value lines of the hive file, continuation lines joined: "\"General.TCP\"=hex:01".
    std::string HiveValue(const std::string& name)
    {
        // Reads the file on disk rather than asking the Registry object, so a match proves that
        // the value was really written out, with its type.
        std::ifstream in(m_reg->HivePath(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A long hex value is wrapped with a backslash, CR, LF and two spaces, five characters in
        // all. Removing them turns the value into one line, which the search for the closing line
        // break below relies on.
        for (size_t at; (at = text.find("\\\r\n  ")) != std::string::npos;)
            text.erase(at, 5);
        // The quotes and the equals sign make the name match as a whole, so a longer name that
        // merely contains it is not taken.
        const std::string head = '"' + name + "\"=";
        // The leading line break ties the match to the start of a line. The registry key above the
        // value is not looked at, so the first value of that name in the file is returned.
        const size_t begin = text.find("\r\n" + head);
        // An absent value gives an empty string, which differs from every text the tests expect
        // and so fails the comparison.
        if (begin == std::string::npos)
            return {};
        // Skips the line break and the head. For General.TCP the head is 14 characters (11 for the
        // name, two quotes, one equals sign), so the value starts 16 characters after begin.
        const size_t value = begin + 2 + head.size();
        // If the value ends the file without a line break, find gives npos and the length becomes
        // very large; substr then stops at the end of the text.
        return text.substr(value, text.find("\r\n", value) - value);
    }
    // The raw file, for comparing the whole hive before and after an action, including values that
    // no test names.
    std::string HiveText()
    {
        std::ifstream in(m_reg->HivePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The length is the string's size, so embedded NUL bytes are stored. A single zero byte has to
    // be passed as std::string("\0", 1), because the plain literal would convert to an empty
    // string.
    void Store(const std::string& name, uint32_t type, const std::string& bytes)
    {
        ASSERT_EQ(m_reg->SetValue(kConnectionsKey, name, type, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // Runs the command that opens the sheet and `steps` on the sheet once it shows; a sheet still
    // open afterwards is cancelled.
    void WithSheet(int command, const std::function<void(CSheet&)>& steps)
    {
        // Catches the case where the steps never ran, which would otherwise let a test pass
        // without having checked anything in the sheet.
        bool ran = false;
        // The command shows the sheet modally and returns only when it closes, so the steps are
        // queued first and run from the sheet's event loop. Capturing by reference works because
        // this function is still waiting inside OnCommand at that time.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(*sheet);
            // Without this, a sheet left open by the steps, or by a fatal assertion that ended
            // them early, would keep OnCommand from returning and hang the test.
            if (sheet->isVisible())
                Press(*sheet, "cancelButton");
        });
        // By the time this returns the steps have run and the sheet is closed, so the caller can
        // check what OK or Cancel left behind.
        ASSERT_TRUE(m_view->OnCommand(command));
        EXPECT_TRUE(ran);
    }
    // For the buttons of the sheet's own frame, such as okButton, cancelButton and defaultButton.
    // Buttons inside a page go through Click, since both rule pages use the same names.
    static void Press(CSheet& sheet, const char* button) { sheet.findChild<QPushButton*>(button)->click(); }
    template <class T> static T* On(CSheet& sheet, int page, const char* name)
    {
        // The search starts at the page, not the sheet, because Monitor and Filter share object
        // names such as "rules", "add" and "protocol". It also finds controls on pages that are
        // not shown.
        T* control = sheet.GetPage(page)->findChild<T*>(QString::fromLatin1(name));
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // control is reported here with its name and page before the pointer is handed back.
        EXPECT_NE(control, nullptr) << name << " on page " << page;
        return control;
    }
    static void Click(CSheet& sheet, int page, const char* button)
    {
        On<QPushButton>(sheet, page, button)->click();
    }
    // Fills a rule page's fields and presses its Add.
    static void AddRule(CSheet& sheet, int page, const QString& protocol, const QString& localAddress,
                        const QString& localPort, const QString& remoteAddress = {},
                        const QString& remotePort = {}, const QString& action = {})
    {
        // The protocol comes first because choosing UDP changes the fields after it. Remote texts
        // passed with UDP are still written into the disabled edits, which lets a test show that
        // the rule ignores them.
        On<QComboBox>(sheet, page, "protocol")->setCurrentText(protocol);
        On<QLineEdit>(sheet, page, "localAddress")->setText(localAddress);
        On<QLineEdit>(sheet, page, "localPort")->setText(localPort);
        On<QLineEdit>(sheet, page, "remoteAddress")->setText(remoteAddress);
        On<QLineEdit>(sheet, page, "remotePort")->setText(remotePort);
        // An empty action leaves the box at its last choice, so on the Monitor page it carries
        // over from one call to the next. The Filter page has no action box and must be called
        // without one. The status is never set here, so it too stays as the test left it.
        if (!action.isEmpty())
            On<QComboBox>(sheet, page, "action")->setCurrentText(action);
        Click(sheet, page, "add");
    }
    // Collects the cells from left to right as displayed: six texts on the Filter page, seven on
    // the Monitor page, where the action comes last.
    static QStringList RuleRow(CSheet& sheet, int page, int row)
    {
        CAdvListCtrl* list = On<CAdvListCtrl>(sheet, page, "rules");
        QStringList texts;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            texts << list->GetItemText(row, column);
        return texts;
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // registry whose file lies in it, and the view goes before everything it refers to.
    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    FakeIpHelper m_ip;
    RecordingAlerts m_alerts;
    test::RecordingMessageBoxes m_boxes;
    test::ScriptedFileDialog m_files;
    std::unique_ptr<CConnView> m_view;
};

// ---- the sheet

TEST_F(ConnSheetTest, PagesCaptionsAndListsComeFromTheCatalogs)
{
    Show();
    // Here the sheet is created without being run, so its controls can be read directly with no
    // event loop. It has no parent, which leaves the unique_ptr as its only owner.
    const std::unique_ptr<CSheet> sheet = m_view->CreateSettingsSheet(nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Connection Settings");
    QStringList titles;
    for (int page = 0; page < sheet->GetPageCount(); ++page)
        titles << sheet->GetPage(page)->Title();
    EXPECT_EQ(titles, (QStringList{"General", "View", "Colors", "Monitor", "Filter"}));

    const auto groups = [&](int page) {
        QStringList titles;
        for (const QGroupBox* group : sheet->GetPage(page)->findChildren<QGroupBox*>())
            titles << group->title();
        return titles;
    };
    EXPECT_EQ(groups(kGeneral),
              (QStringList{"Button Options", "Special Options", "Refresh Options", "Sound Alert"}));
    const std::pair<const char*, const char*> boxes[] = {{"displayTcp", "Display TCP"},
                                                         {"displayUdp", "Display UDP"},
                                                         {"convertPorts", "Convert ports to service names"},
                                                         {"autoRefresh", "Enable Auto Refresh"},
                                                         {"soundPlay", "Enable play sound"}};
    for (const auto& [name, text] : boxes)
        EXPECT_EQ(On<QCheckBox>(*sheet, kGeneral, name)->text(), text);
    EXPECT_EQ(On<QPushButton>(*sheet, kGeneral, "browse")->text(), "&Browse");
    QStringList labels;
    for (const QLabel* label : sheet->GetPage(kGeneral)->findChildren<QLabel*>())
        labels << label->text();
    // Only the presence of these labels is checked, so their order and further labels on the page
    // do not matter. The Colors page below is compared as a complete list instead.
    for (const char* label :
         {"Refresh time interval:", "seconds", "Highlight time interval:", "Selected file:"})
        EXPECT_TRUE(labels.contains(label)) << label;

    QComboBox* columns = On<QComboBox>(*sheet, kView, "columnList");
    ASSERT_EQ(columns->count(), 6);
    EXPECT_EQ(columns->itemText(3), "Remote Address");

    EXPECT_EQ(groups(kColors), (QStringList{"Text Color", "Background Color"}));
    labels.clear();
    for (const QLabel* label : sheet->GetPage(kColors)->findChildren<QLabel*>())
        labels << label->text();
    // Three text colours are followed by five background colours, which is why TCP, UDP and
    // Monitor Item appear twice.
    EXPECT_EQ(labels, (QStringList{"TCP", "UDP", "Monitor Item", "TCP", "UDP", "Monitor Item", "New Item",
                                   "Removed Item"}));
    // One swatch for each of the eight labels. Later tests rely on three of these ids: 1127 sets
    // Color.TCP text, 1137 Color.Spy back and 1133 Color.Removed back.
    for (int id : {1127, 1129, 1136, 1128, 1130, 1137, 1132, 1133})
        EXPECT_NE(sheet->findChild<CColorCtrl*>(QStringLiteral("swatch%1").arg(id)), nullptr) << id;

    // The Monitor and Filter pages have the same controls under the same names. This holds only
    // what differs, so that one loop can check both.
    struct RulePageTexts
    {
        int page;
        const char* group;
        const char* params;
        const char* enable;
        QStringList headings;
    };
    const QStringList headings = {"Protocol",       "Local Address", "Local Port",
                                  "Remote Address", "Remote Port",   "Status"};
    for (const RulePageTexts& p :
         {RulePageTexts{kMonitor, "Monitor Options", "Monitor Params:", "Enable Monitor",
                        headings + QStringList{"Action"}},
          RulePageTexts{kFilter, "Filter Options", "Filter Params:", "Enable Filter", headings}}) {
        EXPECT_EQ(groups(p.page), QStringList{p.group});
        EXPECT_EQ(On<QCheckBox>(*sheet, p.page, "enable")->text(), p.enable);
        labels.clear();
        for (const QLabel* label : sheet->GetPage(p.page)->findChildren<QLabel*>())
            labels << label->text();
        for (const char* label : {"Protocol:", "Status:", "Local Address:", "Local Port:", "Remote Address:",
                                  "Remote Port:", p.params})
            EXPECT_TRUE(labels.contains(label)) << label;
        // The action belongs to the Monitor page alone, so the label has to be absent on the
        // Filter page as well as present here.
        EXPECT_EQ(labels.contains("Action:"), p.page == kMonitor);
        EXPECT_EQ(On<QPushButton>(*sheet, p.page, "add")->text(), "&Add");
        EXPECT_EQ(On<QPushButton>(*sheet, p.page, "remove")->text(), "&Remove");
        EXPECT_EQ(On<QPushButton>(*sheet, p.page, "removeAll")->text(), "&Remove All");
        CAdvListCtrl* list = On<CAdvListCtrl>(*sheet, p.page, "rules");
        QStringList shown;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            shown << list->RowModel()->GetColumnHeading(column);
        EXPECT_EQ(shown, p.headings);
        // Column 5 is Status, which is narrower on the Monitor page, the one with a seventh
        // column.
        EXPECT_EQ(list->GetColumnWidth(5), p.page == kMonitor ? 65 : 75);
        QComboBox* status = On<QComboBox>(*sheet, p.page, "status");
        // The first entry is blank and leaves the status of a rule open; the last, at index 13, is
        // N/A.
        ASSERT_EQ(status->count(), 14);
        EXPECT_EQ(status->itemText(0), "");
        EXPECT_EQ(status->itemText(13), "N/A");
    }
    QComboBox* action = On<QComboBox>(*sheet, kMonitor, "action");
    ASSERT_EQ(action->count(), 2);
    EXPECT_EQ(action->itemText(0), "Play sound");
    EXPECT_EQ(action->itemText(1), "Close");
}

TEST_F(ConnSheetTest, CommandsAreTheConnectionsViewsAndOpenTheSheetOnTheirPage)
{
    Show();
    const std::pair<int, int> commands[] = {
        {ID_SETTINGS_CONNECTIONS, kGeneral}, {ID_MONITOR_OPEN, kMonitor}, {ID_FILTER_OPEN, kFilter}};
    for (const auto& [id, page] : commands) {
        EXPECT_EQ(CommandTable::OwnerView(id), VIEW_CONNECTIONS) << id;
        CommandState state;
        ASSERT_TRUE(m_view->OnUpdateCommand(id, state)) << id;
        EXPECT_TRUE(state.enabled) << id;
        // A structured binding cannot be captured by reference in C++17, so page is copied into
        // the lambda under its own name. The steps leave the sheet open, and WithSheet cancels it
        // before the next command.
        WithSheet(id, [&, page = page](CSheet& sheet) { EXPECT_EQ(sheet.GetActiveIndex(), page); });
    }
}

// Every page's values reach the view at OK, in an order whose effects show: the protocol switched
// off leaves in mode 0, the new rules decide the refresh that follows (filtered row removed, the
// monitored one alarmed in the new colours), the timer runs with the new period.
TEST_F(ConnSheetTest, OkAppliesEveryPageAndWritesEachValueWithItsTypeAndSize)
{
    m_ip.SetTcp({kEstablished, kListen});
    m_ip.SetUdp({kDns});
    Show();
    // A row still marked as new could show the new-item colour instead of the monitored one, which
    // is checked after OK.
    for (int refresh = 0; refresh < 3; ++refresh) // the rows are no longer new
        m_view->Update();
    ASSERT_EQ(Rows(), 3);
    // The expected text comes from PortText with conversion on, so the check does not depend on
    // which service names the machine knows. Once conversion is off, the plain "40000" can be
    // expected.
    EXPECT_EQ(List().GetItemText(0, ColLocalPort), QString::fromStdString(PortText(40000, "TCP", true)));

    WithSheet(ID_MONITOR_OPEN, [&](CSheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), kMonitor);
        // Remote port 80 matches only the established row and the filter's local port 21 only the
        // listening one, so each rule's effect can be seen on its own row.
        AddRule(sheet, kMonitor, "TCP", "", "", "", "80", "Play sound");
        AddRule(sheet, kFilter, "", "", "21");
        On<QCheckBox>(sheet, kGeneral, "displayUdp")->setChecked(false);
        On<QCheckBox>(sheet, kGeneral, "convertPorts")->setChecked(false);
        On<CSpinEdit>(sheet, kGeneral, "refreshTime")->setValue(5);
        On<CSpinEdit>(sheet, kGeneral, "leaveTime")->setValue(2);
        On<QLineEdit>(sheet, kGeneral, "soundFile")->setText("/opt/alarm.wav");
        On<QCheckBox>(sheet, kGeneral, "notify")->setChecked(true);
        // The column has to be chosen before the width is set, because the width edit works on the
        // column currently selected in the box.
        On<QComboBox>(sheet, kView, "columnList")->setCurrentIndex(5);
        On<CSpinEdit>(sheet, kView, "columnWidth")->setValue(150);
        On<QCheckBox>(sheet, kView, "gridlines")->setChecked(false);
        // Each queued answer serves one dialog, so it is queued again right before every swatch
        // click.
        AnswerColorDialog(QColor(0x30, 0x20, 0x10));
        emit sheet.findChild<CColorCtrl*>("swatch1137")->clicked();
        AnswerColorDialog(QColor(0x01, 0x02, 0x03));
        emit sheet.findChild<CColorCtrl*>("swatch1133")->clicked();
        Press(sheet, "okButton");
        EXPECT_FALSE(sheet.isVisible());
    });

    EXPECT_EQ(m_view->Model().FilterRules().size(), 1u);
    EXPECT_EQ(m_view->Model().MonitorRules().size(), 1u);
    // The UDP row leaves in mode 0; the filtered one at the refresh after the new rules.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(List().GetItemText(0, ColLocalPort), "40000") << "Convert ports off";
    // A colour is held with red in the lowest byte, so QColor(0x30, 0x20, 0x10) becomes 0x102030.
    // In the hive the same value reads 30,20,10,00.
    EXPECT_EQ(List().GetItemColors(0), (ItemColors{0x000000, 0x102030})) << "monitored in the new colours";
    // The row had been listed through several refreshes before the rule existed, so this also
    // shows that a new rule raises an alarm for a connection already present.
    ASSERT_EQ(m_alerts.alarms.size(), 1u);
    EXPECT_EQ(m_alerts.alarms[0].localPort, NetPort(40000));
    EXPECT_TRUE(m_view->StatusText().contains("; Filter: 1; Monitor: 1; Updated: "))
        << m_view->StatusText().toStdString();
    EXPECT_EQ(List().GetColumnWidth(5), 150);
    EXPECT_FALSE(List().GridLines());
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    // The setting is in seconds and the timer in milliseconds: 5 becomes 5000.
    EXPECT_EQ(m_view->RefreshTimer().interval(), 5000);

    // The prefix of each text shows the stored type: switches are one binary byte, times are
    // dwords and the sound file is a quoted string. The width of 150 set above is the last group
    // of the column widths, 96,00,00,00.
    const std::pair<const char*, const char*> hive[] = {
        {"General.TCP", "hex:01"},
        {"General.UDP", "hex:00"},
        {"General.Convert Ports", "hex:00"},
        {"General.Auto Refresh", "hex:01"},
        {"General.Refresh Time", "dword:00000005"},
        {"General.Leave Time", "dword:00000002"},
        {"General.Sound Play", "hex:01"},
        {"General.Sound File", "\"/opt/alarm.wav\""},
        {"Monitor.Notify", "hex:01"},
        {"ListCtrl.Column width",
         "hex:3c,00,00,00,6e,00,00,00,4b,00,00,00,6e,00,00,00,4b,00,00,00,96,00,00,00"},
        {"ListCtrl.Select a full row", "hex:01"},
        {"ListCtrl.Gridlines", "hex:00"},
        {"Color.TCP text", "hex:00,00,00,00"},
        {"Color.Spy back", "hex:30,20,10,00"},
        {"Color.Removed back", "hex:01,02,03,00"},
        {"Monitor.Enabled", "hex:01"},
        {"Filter.Enabled", "hex:01"},
    };
    for (const auto& [name, value] : hive)
        EXPECT_EQ(HiveValue(name), value) << name;
}

TEST_F(ConnSheetTest, CancelAfterEditingEveryPageLeavesTheViewAndTheHiveAsTheyWere)
{
    m_ip.SetTcp({kEstablished});
    Show();
    // The rule matches no row in the list, so it changes nothing on screen but gives the Default
    // button on the Filter page something to clear.
    m_view->Model().SetFilterRules({RuleFromConnection({InetAddr("10.9.9.9"), NetPort(9), 0, 0, 2, 1})});
    // Both snapshots have to be taken after Show and the rule, so that any later difference can
    // only come from the sheet.
    const std::string before = HiveText();
    const std::optional<ItemColors> colours = List().GetItemColors(0);
    WithSheet(ID_SETTINGS_CONNECTIONS, [&](CSheet& sheet) {
        On<CSpinEdit>(sheet, kGeneral, "refreshTime")->setValue(9);
        // Default is pressed on every page, which empties the sheet's copy of the filter list and
        // resets the refresh time. The edits after the loop would be undone if they came before
        // it.
        for (int page = 0; page < sheet.GetPageCount(); ++page) {
            sheet.SetActivePage(page);
            Press(sheet, "defaultButton");
        }
        AnswerColorDialog(QColor(0x12, 0x34, 0x56));
        emit sheet.findChild<CColorCtrl*>("swatch1132")->clicked();
        // This rule matches the connection on screen, so if it reached the view despite Cancel,
        // the row's colours would change.
        AddRule(sheet, kMonitor, "TCP", "", "40000");
        Press(sheet, "cancelButton");
    });
    EXPECT_EQ(HiveText(), before);
    EXPECT_EQ(List().GetItemColors(0), colours);
    EXPECT_EQ(m_view->Model().FilterRules().size(), 1u);
    EXPECT_TRUE(m_view->Model().MonitorRules().empty());
    // The period is still the default of one second, not the 9 entered in the sheet.
    EXPECT_EQ(m_view->RefreshTimer().interval(), 1000);

    // The sheet opens again on the view's values, its rule pages on the view's lists.
    WithSheet(ID_FILTER_OPEN, [&](CSheet& sheet) {
        EXPECT_EQ(On<CSpinEdit>(sheet, kGeneral, "refreshTime")->value(), 1);
        EXPECT_EQ(On<CAdvListCtrl>(sheet, kFilter, "rules")->GetItemCount(), 1);
        // For UDP the remote side shows N/A and the status LISTEN, although the rule was made from
        // a connection with zeros there.
        EXPECT_EQ(RuleRow(sheet, kFilter, 0), (QStringList{"UDP", "10.9.9.9", "9", "N/A", "N/A", "LISTEN"}));
    });
}

// "&Default" resets the shown page only; OK then stores the defaults of every page that had it.
TEST_F(ConnSheetTest, DefaultOnEachPageResetsThatPageOnly)
{
    // Nearly every value stored here differs from its page's default, so a reset that does nothing
    // is noticed. They must be stored before Show, where the view picks them up.
    Store("General.TCP", REG_BINARY, std::string("\0", 1));
    Store("General.Auto Refresh", REG_BINARY, std::string("\0", 1));
    Store("General.Refresh Time", REG_DWORD, U32(7));
    Store("General.Leave Time", REG_DWORD, U32(9));
    Store("General.Sound Play", REG_BINARY, std::string("\0", 1));
    Store("General.Sound File", REG_SZ, "/opt/alarm.wav");
    Store("Monitor.Notify", REG_BINARY, std::string("\x01", 1));
    Store("ListCtrl.Gridlines", REG_BINARY, std::string("\0", 1));
    Store("ListCtrl.Column width", REG_BINARY, U32(10) + U32(20) + U32(30) + U32(40) + U32(50) + U32(60));
    Store("Color.TCP text", REG_BINARY, U32(0x111111));
    Store("Filter.Enabled", REG_BINARY, std::string("\0", 1));
    Show();
    // The two lists have different lengths, 2 and 3, so a page that showed or cleared the other
    // page's list would be noticed.
    m_view->Model().SetFilterRules(ConnRuleList(2));
    m_view->Model().SetMonitorRules(ConnRuleList(3));
    // The default sound file lies beside the running program, so the expected path is worked out
    // at run time.
    const std::string beep = QCoreApplication::applicationDirPath().toStdString() + "/beep.wav";

    struct PageDefault
    {
        int page;
        std::function<void(CSheet&)> before; // the stored values shown
        std::function<void(CSheet&)> after;  // the page's defaults shown
    };
    // The order matters for the checks marked "another page": General runs before View and Monitor
    // before Filter, so the later page must still show its stored state when the earlier one has
    // been reset.
    const PageDefault pages[] = {
        {kGeneral,
         [](CSheet& s) {
             EXPECT_FALSE(On<QCheckBox>(s, kGeneral, "displayTcp")->isChecked());
             // Auto refresh and sound are stored as off, so the fields that depend on them start
             // disabled. Default has to enable them again as well as change their values.
             EXPECT_FALSE(On<CSpinEdit>(s, kGeneral, "refreshTime")->isEnabled());
             EXPECT_FALSE(On<QLineEdit>(s, kGeneral, "soundFile")->isEnabled());
             EXPECT_FALSE(On<QPushButton>(s, kGeneral, "browse")->isEnabled());
             EXPECT_EQ(On<QLineEdit>(s, kGeneral, "soundFile")->text(), "/opt/alarm.wav");
             EXPECT_TRUE(On<QCheckBox>(s, kGeneral, "notify")->isChecked());
         },
         [&](CSheet& s) {
             for (const char* box : {"displayTcp", "displayUdp", "convertPorts", "autoRefresh", "soundPlay"})
                 EXPECT_TRUE(On<QCheckBox>(s, kGeneral, box)->isChecked()) << box;
             EXPECT_EQ(On<CSpinEdit>(s, kGeneral, "refreshTime")->value(), 1);
             EXPECT_TRUE(On<CSpinEdit>(s, kGeneral, "refreshTime")->isEnabled());
             EXPECT_EQ(On<CSpinEdit>(s, kGeneral, "leaveTime")->value(), 3);
             EXPECT_TRUE(On<QLineEdit>(s, kGeneral, "soundFile")->isEnabled());
             EXPECT_TRUE(On<QPushButton>(s, kGeneral, "browse")->isEnabled());
             EXPECT_EQ(On<QLineEdit>(s, kGeneral, "soundFile")->text().toStdString(), beep);
             EXPECT_FALSE(On<QCheckBox>(s, kGeneral, "notify")->isChecked());
             EXPECT_FALSE(On<QCheckBox>(s, kView, "gridlines")->isChecked()) << "another page";
         }},
        {kView, [](CSheet& s) { EXPECT_EQ(On<CSpinEdit>(s, kView, "columnWidth")->value(), 10); },
         [](CSheet& s) {
             // The View page opens on the first column, stored as 10 wide; its default width is
             // 60.
             EXPECT_EQ(On<CSpinEdit>(s, kView, "columnWidth")->value(), 60);
             EXPECT_TRUE(On<QCheckBox>(s, kView, "gridlines")->isChecked());
         }},
        {kColors, [](CSheet& s) { EXPECT_EQ(s.findChild<CColorCtrl*>("swatch1127")->GetColor(), 0x111111u); },
         [](CSheet& s) {
             const ConnColors defaults;
             EXPECT_EQ(s.findChild<CColorCtrl*>("swatch1127")->GetColor(), defaults.tcpText);
             EXPECT_EQ(s.findChild<CColorCtrl*>("swatch1133")->GetColor(), defaults.removedBack);
         }},
        {kMonitor, [](CSheet& s) { EXPECT_EQ(On<CAdvListCtrl>(s, kMonitor, "rules")->GetItemCount(), 3); },
         [](CSheet& s) {
             EXPECT_EQ(On<CAdvListCtrl>(s, kMonitor, "rules")->GetItemCount(), 0);
             EXPECT_TRUE(On<QCheckBox>(s, kMonitor, "enable")->isChecked());
             EXPECT_EQ(On<CAdvListCtrl>(s, kFilter, "rules")->GetItemCount(), 2) << "another page";
         }},
        {kFilter, [](CSheet& s) { EXPECT_FALSE(On<QCheckBox>(s, kFilter, "enable")->isChecked()); },
         [](CSheet& s) {
             EXPECT_EQ(On<CAdvListCtrl>(s, kFilter, "rules")->GetItemCount(), 0);
             // Default empties the rule list but does not touch the enable box. It was stored as
             // off, which is why Filter.Enabled is still hex:00 after OK.
             EXPECT_FALSE(On<QCheckBox>(s, kFilter, "enable")->isChecked()) << "the switch stays";
         }},
    };
    // All pages are reset in a single sheet, so the defaults gather there and reach the view and
    // the hive together at OK.
    WithSheet(ID_SETTINGS_CONNECTIONS, [&](CSheet& sheet) {
        for (const PageDefault& p : pages) {
            SCOPED_TRACE(p.page);
            sheet.SetActivePage(p.page);
            p.before(sheet);
            Press(sheet, "defaultButton");
            p.after(sheet);
        }
        Press(sheet, "okButton");
    });

    const std::pair<const char*, std::string> hive[] = {
        {"General.TCP", "hex:01"},
        {"General.Auto Refresh", "hex:01"},
        {"General.Refresh Time", "dword:00000001"},
        {"General.Leave Time", "dword:00000003"},
        {"General.Sound File", '"' + beep + '"'},
        {"Monitor.Notify", "hex:00"},
        {"ListCtrl.Gridlines", "hex:01"},
        {"ListCtrl.Column width",
         "hex:3c,00,00,00,6e,00,00,00,4b,00,00,00,6e,00,00,00,4b,00,00,00,64,00,00,00"},
        {"Color.TCP text", "hex:00,00,00,00"},
        {"Filter.Enabled", "hex:00"},
    };
    for (const auto& [name, value] : hive)
        EXPECT_EQ(HiveValue(name), value) << name;
    EXPECT_TRUE(m_view->Model().FilterRules().empty());
    EXPECT_TRUE(m_view->Model().MonitorRules().empty());
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    EXPECT_EQ(m_view->RefreshTimer().interval(), 1000);
}

// ---- General page

TEST_F(ConnSheetTest, TimesOutsideOneTo120AreRefusedAndTheSheetStaysOnTheGeneralPage)
{
    Show();
    struct TimeCase
    {
        const char* edit;
        int value;
        bool accepted;
    };
    // The refused values lie just outside each end of the range and 120 is its upper limit. The
    // accepted case stands last because it alone changes the stored settings.
    const TimeCase cases[] = {{"refreshTime", 0, false},
                              {"refreshTime", 121, false},
                              {"leaveTime", 0, false},
                              {"leaveTime", 121, false},
                              {"refreshTime", 120, true}};
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + std::to_string(c.value));
        // The sheet opens on the Filter page so that the jump to the General page after a refusal
        // can be seen.
        WithSheet(ID_FILTER_OPEN, [&](CSheet& sheet) {
            // The edit takes the number as it is; the range is enforced only when OK is pressed.
            On<CSpinEdit>(sheet, kGeneral, c.edit)->setValue(c.value);
            Press(sheet, "okButton");
            EXPECT_EQ(sheet.isVisible(), !c.accepted);
            // Taking the records also empties the recorder, so each round counts only its own
            // messages.
            const auto records = m_boxes.takeRecords();
            if (c.accepted) {
                EXPECT_TRUE(records.empty());
                // Ends only this round's steps. The sheet has closed by then, so the checks below
                // do not apply.
                return;
            }
            EXPECT_EQ(sheet.GetActiveIndex(), kGeneral);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].text, "Please enter an integer between 1 and 120.");
            EXPECT_EQ(records[0].icon, QMessageBox::Warning);
        });
    }
    EXPECT_EQ(m_view->Model().Settings().refreshTime, 120u);
    // 120 is 78 in hexadecimal. The leave time below is still 3 because its refused sheets were
    // cancelled.
    EXPECT_EQ(HiveValue("General.Refresh Time"), "dword:00000078");
    EXPECT_EQ(HiveValue("General.Leave Time"), "dword:00000003");
}

TEST_F(ConnSheetTest, UpDownStopsAtOneAndTheCheckBoxesEnableTheirFields)
{
    Show();
    WithSheet(ID_SETTINGS_CONNECTIONS, [&](CSheet& sheet) {
        for (const char* name : {"refreshTime", "leaveTime"}) {
            CSpinEdit* edit = On<CSpinEdit>(sheet, kGeneral, name);
            // Starting at 2, the first step down reaches 1 and the second has to stay there.
            edit->setValue(2);
            edit->stepBy(-1);
            edit->stepBy(-1);
            EXPECT_EQ(edit->value(), 1) << name;
        }
        On<QCheckBox>(sheet, kGeneral, "autoRefresh")->setChecked(false);
        EXPECT_FALSE(On<CSpinEdit>(sheet, kGeneral, "refreshTime")->isEnabled());
        // The highlight time does not depend on auto refresh, so its field stays usable.
        EXPECT_TRUE(On<CSpinEdit>(sheet, kGeneral, "leaveTime")->isEnabled());
        On<QCheckBox>(sheet, kGeneral, "soundPlay")->setChecked(false);
        EXPECT_FALSE(On<QLineEdit>(sheet, kGeneral, "soundFile")->isEnabled());
        EXPECT_FALSE(On<QPushButton>(sheet, kGeneral, "browse")->isEnabled());
        Press(sheet, "okButton");
    });
    EXPECT_FALSE(m_view->RefreshTimer().isActive()) << "Auto Refresh off leaves the timer stopped";
    EXPECT_EQ(HiveValue("General.Auto Refresh"), "hex:00");
    EXPECT_EQ(HiveValue("General.Sound Play"), "hex:00");
}

TEST_F(ConnSheetTest, BrowseTakesTheChosenFileAndTellsWhyItCannotBePlayed)
{
    Show();
    // A wave file of 32-bit float samples, which the player does not take.
    const std::string notWave = (m_dir.Path() / "float.wav").string();
    const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // The header is complete and consistent, so only the sample format can cause the refusal.
    // Format tag 3 is floating point; one channel of 4-byte samples at 8000 per second gives 32000
    // bytes per second; the RIFF size is 4 + 24 + 8 = 36 with no data. The temporary stream closes
    // at the end of this statement, so the file is fully written before it is browsed to.
    std::ofstream(notWave, std::ios::binary) << "RIFF" + U32(36) + "WAVEfmt " + U32(16) + u16(3) + u16(1) +
                                                    U32(8000) + U32(32000) + u16(4) + u16(32) + "data" +
                                                    U32(0);
    // The answers are used in order, one for each Browse click. The empty string stands for a
    // cancelled dialog.
    m_files.Answer(QString::fromStdString(notWave));
    m_files.Answer(QString());
    WithSheet(ID_SETTINGS_CONNECTIONS, [&](CSheet& sheet) {
        Click(sheet, kGeneral, "browse");
        // The chosen path goes into the field even though the file cannot be played; the message
        // informs but does not refuse.
        EXPECT_EQ(On<QLineEdit>(sheet, kGeneral, "soundFile")->text().toStdString(), notWave);
        const auto records = m_boxes.takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text.toStdString(),
                  "Alarm sound cannot be played: " + notWave + ": Incorrect file format");
        Click(sheet, kGeneral, "browse"); // cancelled: the file stays
        EXPECT_EQ(On<QLineEdit>(sheet, kGeneral, "soundFile")->text().toStdString(), notWave);
        EXPECT_TRUE(sheet.isVisible());
    });
    ASSERT_EQ(m_files.Requests().size(), 2u);
    EXPECT_FALSE(m_files.Requests()[0].save);
    EXPECT_EQ(m_files.Requests()[0].filter, "Windows PCM (*.wav)|*.WAV|All files (*.*)|*.*||");
}

// ---- rule pages

TEST_F(ConnSheetTest, UdpChoiceTakesTheRemoteFieldsAwayAndTheRowShowsNa)
{
    Show();
    WithSheet(ID_MONITOR_OPEN, [&](CSheet& sheet) {
        for (int page : {kMonitor, kFilter}) {
            SCOPED_TRACE(page);
            QComboBox* status = On<QComboBox>(sheet, page, "status");
            // A status other than LISTEN is chosen first, so the LISTEN seen afterwards must come
            // from the switch to UDP.
            status->setCurrentText("ESTABLISHED");
            AddRule(sheet, page, "UDP", "", "53", "10.0.0.2", "99");
            EXPECT_FALSE(On<QLineEdit>(sheet, page, "remoteAddress")->isEnabled());
            EXPECT_FALSE(On<QLineEdit>(sheet, page, "remotePort")->isEnabled());
            EXPECT_FALSE(status->isEnabled());
            EXPECT_EQ(status->currentText(), "LISTEN");
            QStringList row = {"UDP", "", "53", "N/A", "N/A", "LISTEN"};
            // No action was passed, so the seventh cell shows the first entry of the action box.
            if (page == kMonitor)
                row << "Play sound";
            EXPECT_EQ(RuleRow(sheet, page, 0), row);
            // Going back to TCP has to release the fields that UDP had disabled.
            On<QComboBox>(sheet, page, "protocol")->setCurrentText("TCP");
            EXPECT_TRUE(On<QLineEdit>(sheet, page, "remoteAddress")->isEnabled());
            EXPECT_TRUE(status->isEnabled());
        }
    });
}

TEST_F(ConnSheetTest, RefusedFieldIsToldByNameAndKeepsTheFocusAndTheList)
{
    Show();
    struct Refusal
    {
        int page;
        const char* field;
        const char* text;
        const char* caption;
    };
    // Each case breaks one field in its own way: an octet above 255, an IPv6 address with a scope,
    // a service name where a number is needed, and a port above 65535. Both rule pages are
    // covered.
    const Refusal cases[] = {
        {kMonitor, "localAddress", "10.0.0.256", "Local Address"},
        {kFilter, "remoteAddress", "fe80::1%eth0", "Remote Address"},
        {kMonitor, "remotePort", "http", "Remote Port"},
        {kFilter, "localPort", "70000", "Local Port"},
    };
    WithSheet(ID_SETTINGS_CONNECTIONS, [&](CSheet& sheet) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.text);
            // The page has to be the active one, since the focus check below concerns a control on
            // it.
            sheet.SetActivePage(c.page);
            QLineEdit* edit = On<QLineEdit>(sheet, c.page, c.field);
            edit->setText(c.text);
            Click(sheet, c.page, "add");
            const auto records = m_boxes.takeRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].title, c.caption);
            // Only the fixed first line is compared; the wording that follows may differ from
            // field to field.
            EXPECT_TRUE(records[0].text.startsWith("Incorrect data\n")) << records[0].text.toStdString();
            EXPECT_EQ(sheet.focusWidget(), edit);
            EXPECT_EQ(On<CAdvListCtrl>(sheet, c.page, "rules")->GetItemCount(), 0);
            // Leaves the field blank again, so the next case on the same page is refused for its
            // own field and not for this one.
            edit->clear();
        }
        // The Filter page's port edits take digits only.
        QLineEdit* port = On<QLineEdit>(sheet, kFilter, "localPort");
        port->clear();
        // Typed key by key, unlike setText, so that the edit's input filter takes part: the letter
        // is dropped and "8a0" becomes 80.
        QTest::keyClicks(port, "8a0");
        EXPECT_EQ(port->text(), "80");
    });
}

// Add puts new rules first, once each; Remove takes exactly the selected rows; a row's activation
// (double click or Enter, which must not press OK) puts its texts back; the Monitor page's action
// reads back as Alarm or Close when the sheet opens again.
TEST_F(ConnSheetTest, RuleListsAddRemoveActivateAndComeBackFromTheView)
{
    Show();
    WithSheet(ID_MONITOR_OPEN, [&](CSheet& sheet) {
        // No protocol is chosen, yet the row later reads TCP, because a remote port makes sense
        // only there.
        AddRule(sheet, kMonitor, "", "", "", "", "80", "Close");
        // It differs from the rule above only in its action, which does not count when duplicates
        // are looked for. The first rule stays, with Close.
        AddRule(sheet, kMonitor, "TCP", "", "", "", "80", "Play sound"); // the same rule
        // A three-part address is read the classic way, with the last number filling two bytes:
        // 10.1.2 becomes 10.1.0.2.
        AddRule(sheet, kMonitor, "", "10.1.2", "", "", "", "Play sound");
        AddRule(sheet, kMonitor, "", "2001:DB8::1", "443", "", "", "Play sound");
        // No action is passed here or below, so both rules take "Play sound" from the call before.
        AddRule(sheet, kMonitor, "", "", "22");
        AddRule(sheet, kMonitor, "", "", "23");
        CAdvListCtrl* list = On<CAdvListCtrl>(sheet, kMonitor, "rules");
        ASSERT_EQ(list->GetItemCount(), 5);
        EXPECT_EQ(RuleRow(sheet, kMonitor, 0), (QStringList{"", "", "23", "", "", "", "Play sound"}));
        EXPECT_EQ(RuleRow(sheet, kMonitor, 2),
                  (QStringList{"", "2001:db8::1", "443", "", "", "", "Play sound"}));
        EXPECT_EQ(RuleRow(sheet, kMonitor, 3), (QStringList{"", "10.1.0.2", "", "", "", "", "Play sound"}));
        EXPECT_EQ(RuleRow(sheet, kMonitor, 4), (QStringList{"TCP", "", "", "", "80", "", "Close"}));

        list->clearSelection();
        // The selected rows are not adjacent, so a removal that ignored how the indexes shift
        // after each deletion would take a wrong row. Old rows 2 and 4 must be what remains.
        for (int row : {0, 1, 3})
            list->SelectItem(row);
        Click(sheet, kMonitor, "remove");
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(RuleRow(sheet, kMonitor, 0)[1], "2001:db8::1");
        EXPECT_EQ(RuleRow(sheet, kMonitor, 1)[4], "80");

        // Mouse events are aimed at a position in the list, so the window has to be on screen and
        // laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // The point is the middle of the first cell in row 1, the port 80 rule.
        const QPoint point = list->visualRect(list->model()->index(1, 0)).center();
        // A double click is a click and a second one that Qt reports as the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(On<QComboBox>(sheet, kMonitor, "protocol")->currentText(), "TCP");
        EXPECT_EQ(On<QLineEdit>(sheet, kMonitor, "remotePort")->text(), "80");
        EXPECT_EQ(On<QLineEdit>(sheet, kMonitor, "localAddress")->text(), "");
        // Enter acts on the marked row, so the mark moves from the double-clicked row 1 to row 0.
        list->SetSelectionMark(0);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible()) << "Enter on the list does not press OK";
        EXPECT_EQ(On<QComboBox>(sheet, kMonitor, "protocol")->currentText(), "");
        EXPECT_EQ(On<QLineEdit>(sheet, kMonitor, "localAddress")->text(), "2001:db8::1");
        // Activation replaces every field, including those the rule leaves blank; the 80 from the
        // earlier double click must not remain.
        EXPECT_EQ(On<QLineEdit>(sheet, kMonitor, "remotePort")->text(), "");
        Press(sheet, "okButton");
    });
    // The rules reach the model in the order of the list, so the IPv6 rule comes first and the
    // port 80 rule second.
    const ConnRuleList& rules = m_view->Model().MonitorRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].localFamily, IpFamily::V6);
    EXPECT_EQ(rules[1].action, ActionClose);

    WithSheet(ID_MONITOR_OPEN, [&](CSheet& sheet) {
        // A rule added in the sheet shows the text of the action box, "Play sound". Read back from
        // the view, the same action shows as "Alarm".
        EXPECT_EQ(RuleRow(sheet, kMonitor, 0), (QStringList{"", "2001:db8::1", "443", "", "", "", "Alarm"}));
        EXPECT_EQ(RuleRow(sheet, kMonitor, 1), (QStringList{"TCP", "", "", "", "80", "", "Close"}));
        Click(sheet, kMonitor, "removeAll");
        EXPECT_EQ(On<CAdvListCtrl>(sheet, kMonitor, "rules")->GetItemCount(), 0);
        Press(sheet, "okButton");
    });
    EXPECT_TRUE(m_view->Model().MonitorRules().empty());
    // Emptying the list and leaving the page switched on are separate things: the enable flag is
    // still stored as set.
    EXPECT_EQ(HiveValue("Monitor.Enabled"), "hex:01");
}

} // namespace
} // namespace corvale
