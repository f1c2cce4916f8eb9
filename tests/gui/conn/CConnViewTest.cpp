// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnView.h"

#include "core/conn/AddressText.h"
#include "core/conn/ConnModelErrors.h"
#include "core/conn/RuleFile.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/ColorUtil.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::TempDir;

// Stands in for the alert sink the view is given and copies each alarmed item's key. A copy stays
// valid after the item has left the model, so tests can compare it at any later point.
class RecordingAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem& item) override { alarms.push_back(item.key); }
    std::vector<ConnKey> alarms;
};

// Takes addresses as text and ports in host order; NetPort turns the ports into the form the
// tables hold. Port 0 is how the listeners in these tests say that they have no remote end.
MibTcpRow Tcp(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    return {state, InetAddr(local), NetPort(localPort), InetAddr(remote), NetPort(remotePort)};
}

MibUdpRow Udp(const char* local, uint16_t localPort)
{
    return {InetAddr(local), NetPort(localPort)};
}

// Uses EXPECT and not ASSERT because a fatal gtest assertion cannot be used in a function that
// returns a value. A malformed text therefore fails the test but still returns bytes, and the
// caller goes on with them.
Ip6Bytes Addr6(const char* text)
{
    Ip6Bytes bytes{};
    EXPECT_TRUE(ParseIp6(text, bytes)) << text;
    return bytes;
}

// One scope serves both ends, since a link-local connection has both of its addresses on the same
// interface. The default 0 means no interface. The array returned by Addr6 is a temporary that
// lives until its memcpy has finished, so its data pointer must not be kept for longer.
MibTcp6Row Tcp6(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort,
                uint32_t state, uint32_t scope = 0)
{
    MibTcp6Row row;
    row.dwState = state;
    std::memcpy(row.ucLocalAddr, Addr6(local).data(), sizeof row.ucLocalAddr);
    row.dwLocalScopeId = scope;
    row.dwLocalPort = NetPort(localPort);
    std::memcpy(row.ucRemoteAddr, Addr6(remote).data(), sizeof row.ucRemoteAddr);
    row.dwRemoteScopeId = scope;
    row.dwRemotePort = NetPort(remotePort);
    return row;
}

MibUdp6Row Udp6(const char* local, uint16_t localPort, uint32_t scope = 0)
{
    MibUdp6Row row;
    std::memcpy(row.ucLocalAddr, Addr6(local).data(), sizeof row.ucLocalAddr);
    row.dwLocalScopeId = scope;
    row.dwLocalPort = NetPort(localPort);
    return row;
}

// Every field of a key, to compare two keys whole.
auto Fields(const ConnKey& k)
{
    // The tuple holds references into k, not copies. Use it within the expression that makes it,
    // as the EXPECT_EQ calls do; a stored result would dangle once a temporary key has gone.
    return std::tie(k.family, k.localAddr, k.localAddr6, k.localPort, k.remoteAddr, k.remoteAddr6,
                    k.remotePort, k.scopeId, k.state, k.udp);
}

// Must stay above the colour pairs: objects at namespace scope in one source file are initialised
// in the order of their definition, and the pairs read their values from this one.
const ConnColors kColors;
// An ItemColors is text first, then background. New and removed rows keep the text colour of their
// protocol and change the background only, while a monitored row takes both colours from the spy
// pair.
const ItemColors kTcpNew{kColors.tcpText, kColors.newBack};
const ItemColors kTcpPlain{kColors.tcpText, kColors.tcpBack};
const ItemColors kTcpRemoved{kColors.tcpText, kColors.removedBack};
const ItemColors kUdpNew{kColors.udpText, kColors.newBack};
const ItemColors kUdpPlain{kColors.udpText, kColors.udpBack};
const ItemColors kSpy{kColors.spyText, kColors.spyBack};

const MibTcpRow kEstablished = Tcp("10.0.0.1", 40000, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB);
// Port 21 is chosen because it has a service name: with port conversion on, the tests expect "ftp"
// for it, and "21" with conversion off.
const MibTcpRow kListen = Tcp("0.0.0.0", 21, "0.0.0.0", 0, MIB_TCP_STATE_LISTEN);
const MibUdpRow kDns = Udp("0.0.0.0", 53);

// Fixture in which one view works on a registry file in a temporary folder, fake system tables,
// and recorders for alarms and message boxes. A test fills the tables and stored settings first
// and then calls Show, because building the view and its first update already use them. The view
// is declared last and so is destroyed before everything it was given.
class ConnViewTest : public ::testing::Test
{
protected:
    // Each test gets its own registry file, so it starts from an empty store. The registry is
    // opened here and not in Show, which lets a test store settings before there is a view and
    // lets them outlast a view that is built again.
    void SetUp() override { m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg"); }
    // Drops the view while the registry, tables and recorders still exist. The other members go
    // only when the fixture itself is destroyed.
    void TearDown() override { m_view.reset(); }

    // The view as the frame makes it: built, shown, first update.
    CConnView& Show()
    {
        // The new view is built before the assignment destroys an old one. A test that plays a
        // restart therefore resets m_view itself first, so that two views are not alive on the
        // same store.
        m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
        m_view->resize(900, 500);
        m_view->show();
        m_view->OnInitialUpdate();
        return *m_view;
    }

    // Finds the list by its object name, so renaming that child in the view breaks nearly every
    // test here. The result is dereferenced unchecked: a view must exist.
    CAdvListCtrl& List() { return *m_view->findChild<CAdvListCtrl*>(QStringLiteral("list")); }
    int Rows() { return List().GetItemCount(); }
    std::optional<ItemColors> Colors(int row) { return List().GetItemColors(row); }
    QString Text(int row, int column) { return List().GetItemText(row, column); }

    // The numbers are item numbers in table order, not positions on the screen; sorted tests
    // convert with ItemOfShown first. The first number given also becomes the selection mark, the
    // row by which commands are enabled. An empty list only clears the selection and leaves the
    // mark as it is.
    void Select(std::initializer_list<int> rows)
    {
        List().clearSelection();
        for (int row : rows)
            List().SelectItem(row);
        if (rows.size() > 0)
            List().SetSelectionMark(*rows.begin());
    }

    // The view must also answer for the command id. Otherwise a command it does not know would
    // look the same as one that is switched off.
    bool Enabled(int id)
    {
        CommandState state;
        EXPECT_TRUE(m_view->OnUpdateCommand(id, state)) << id;
        return state.enabled;
    }

    // Returns the raw bytes of a value, or nullopt when the query fails, so a missing value
    // differs from an empty one. The size goes in as the buffer's capacity and comes back as the
    // value's length, to which the string is then cut. Numbers come back as four bytes, to be
    // compared with U32.
    std::optional<std::string> Stored(const std::string& name)
    {
        std::string data(1024, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg->QueryValue(kConnectionsKey, name, nullptr, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    // The assertion leaves only this helper when it fails. The test is marked as failed but its
    // body still runs on.
    void Store(const std::string& name, uint32_t type, const std::string& bytes)
    {
        ASSERT_EQ(m_reg->SetValue(kConnectionsKey, name, type, bytes.data(), uint32_t(bytes.size())), 0);
    }

    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    FakeIpHelper m_ip;
    RecordingAlerts m_alerts;
    test::RecordingMessageBoxes m_boxes;
    std::unique_ptr<CConnView> m_view;
};

// The four bytes as they lie in memory, which is the form in which the store holds a number; it
// follows the byte order of the machine.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}
// Joins the widths without separators, four bytes each, so the six columns make one value of 24
// bytes.
std::string Widths(std::initializer_list<uint32_t> widths)
{
    std::string out;
    for (uint32_t w : widths)
        out += U32(w);
    return out;
}

// ---- first show

TEST_F(ConnViewTest, FirstShowOnAnEmptyStoreWritesEveryDefault)
{
    Show();
    // The length is given because the same form is used for a switch that is off: without it, "\0"
    // would be taken as an empty string and not as one zero byte.
    const std::string one("\x01", 1);
    const std::string soundFile = QCoreApplication::applicationDirPath().toStdString() + "/beep.wav";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"General.TCP", one},
        {"General.UDP", one},
        {"General.Convert Ports", one},
        {"General.Auto Refresh", one},
        {"General.Refresh Time", U32(1)},
        {"General.Leave Time", U32(3)},
        {"General.Sound Play", one},
        {"General.IPv6", one},
        {"General.Sound File", soundFile},
        {"ListCtrl.Column width", Widths({60, 110, 75, 110, 75, 100})},
        {"ListCtrl.Select a full row", one},
        {"ListCtrl.Gridlines", one},
        {"Color.TCP text", U32(0x000000)},
        {"Color.TCP back", U32(0xFFFFFF)},
        {"Color.UDP text", U32(0x702020)},
        {"Color.UDP back", U32(0xFFFFFF)},
        {"Color.Spy text", U32(0x000000)},
        {"Color.Spy back", U32(0xA0FFA5)},
        {"Color.New back", U32(0xE1EDCB)},
        {"Color.Removed back", U32(0x8060F8)},
        {"Monitor.Enabled", one},
        {"Filter.Enabled", one},
    };
    // A missing value fails too, since an empty optional is not equal to any string.
    for (const auto& [name, bytes] : expected)
        EXPECT_EQ(Stored(name), bytes) << name;

    uint32_t type = 0;
    char buffer[8];
    uint32_t size = sizeof buffer;
    m_reg->QueryValue(kConnectionsKey, "General.Refresh Time", &type, buffer, &size);
    EXPECT_EQ(type, REG_DWORD);
    // The query before this one left the value's length, 4, in size. It has to be set back to the
    // full capacity, or the next call would be told that the buffer holds only four bytes.
    size = sizeof buffer;
    m_reg->QueryValue(kConnectionsKey, "General.TCP", &type, buffer, &size);
    EXPECT_EQ(type, REG_BINARY);
}

TEST_F(ConnViewTest, FirstShowBuildsTitleColumnsAndTimerFromStoredValues)
{
    // Each stored value differs from its default, so the checks below cannot pass on defaults: 5
    // seconds against 1, and widths of 10 to 60 against 60 to 110. The widths follow 10 * (column
    // + 1), which the loop uses to check them.
    Store("General.Refresh Time", REG_DWORD, U32(5));
    Store("ListCtrl.Column width", REG_BINARY, Widths({10, 20, 30, 40, 50, 60}));
    Store("ListCtrl.Gridlines", REG_BINARY, std::string("\0", 1));
    Store("General.Sound File", REG_SZ, ""); // empty: replaced by the default
    Show();

    EXPECT_EQ(m_view->Title(), "Connections");
    const QStringList headings = {"Protocol",       "Local Address", "Local Port",
                                  "Remote Address", "Remote Port",   "Status"};
    // The six, then the owner and traffic columns, hidden until they are switched on.
    ASSERT_EQ(List().GetColumnCount(), ConnListColumnCount);
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        EXPECT_TRUE(List().isColumnHidden(column)) << column;
    for (int column = 0; column < 6; ++column) {
        EXPECT_FALSE(List().isColumnHidden(column));
        EXPECT_EQ(List().RowModel()->GetColumnHeading(column), headings[column]);
        EXPECT_EQ(List().GetColumnWidth(column), 10 * (column + 1));
        // Only the last of the six columns, the status, is centred.
        EXPECT_EQ(List().RowModel()->GetColumnAlignment(column),
                  column == 5 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    EXPECT_FALSE(List().GridLines());
    EXPECT_TRUE(m_view->RefreshTimer().isActive());
    // The setting is in seconds and the timer in milliseconds: 5 becomes 5000.
    EXPECT_EQ(m_view->RefreshTimer().interval(), 5000);
    EXPECT_EQ(Stored("General.Sound File"),
              QCoreApplication::applicationDirPath().toStdString() + "/beep.wav");
}

TEST_F(ConnViewTest, AutoRefreshOffLeavesTheTimerStoppedAndItsCommandStartsItWithoutStoring)
{
    Store("General.Auto Refresh", REG_BINARY, std::string("\0", 1));
    Show();
    const QTimer* timer = m_view->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());

    m_view->OnCommand(ID_CONN_AUTO_REFRESH);
    EXPECT_TRUE(timer->isActive());
    // No refresh time was stored here, so the default of 1 second applies.
    EXPECT_EQ(timer->interval(), 1000);
    CommandState state;
    m_view->OnUpdateCommand(ID_CONN_AUTO_REFRESH, state);
    EXPECT_TRUE(state.checked);
    // The command switches the running timer only; the stored switch still says off. This differs
    // from the monitor, filter and IPv6 switches, which are written as soon as their command runs.
    EXPECT_EQ(Stored("General.Auto Refresh"), std::string("\0", 1));

    m_view->OnCommand(ID_CONN_AUTO_REFRESH);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ConnViewTest, TimerTickSignalsTheLoggerThenRefreshes)
{
    Show();
    QSignalSpy ticks(m_view.get(), &CConnView::refreshTimerTicked);
    const int reads = m_ip.tcpReads;
    // The default interval is one second, so three seconds leave room for a slow machine. The wait
    // returns only after the timer's handler has run to its end, so a read made later in the same
    // handler is already counted below.
    ASSERT_TRUE(ticks.wait(3000));
    EXPECT_GT(m_ip.tcpReads, reads);
}

// ---- rows

TEST_F(ConnViewTest, RowsTurnFromNewToProtocolColoursThenRemovedAndLeave)
{
    // Both tables are filled before the view is shown, so the first refresh creates the rows. TCP
    // items come before UDP items, which makes the connection row 0 and the DNS socket row 1.
    m_ip.SetTcp({kEstablished});
    m_ip.SetUdp({kDns});
    Show(); // refresh 0 creates both items
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Colors(0), kTcpNew);
    EXPECT_EQ(Colors(1), kUdpNew);
    EXPECT_EQ(Text(0, ColStatus), "ESTABLISHED");
    EXPECT_EQ(Text(1, ColRemoteAddress), "N/A");
    // A UDP socket has no state of its own; its row reads LISTEN and has no remote end.
    EXPECT_EQ(Text(1, ColStatus), "LISTEN");

    // Refresh Time 1, Leave Time 3: the third refresh after the creating one recolours.
    for (int refresh = 1; refresh <= 2; ++refresh) {
        m_view->Update();
        EXPECT_EQ(Colors(0), kTcpNew) << refresh;
    }
    // Counting from the creating refresh as 0, this is the third. Both rows were created together
    // and so change together.
    m_view->Update();
    EXPECT_EQ(Colors(0), kTcpPlain);
    EXPECT_EQ(Colors(1), kUdpPlain);

    // Vanished: removed on the pass that notices it and the next, dropped on the one after.
    m_ip.SetTcp({});
    m_view->Update();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Colors(0), kTcpRemoved);
    // The row stays listed in the removed colours, but its last state is no longer shown.
    EXPECT_EQ(Text(0, ColStatus), "N/A");
    m_view->Update();
    EXPECT_EQ(Rows(), 2);
    m_view->Update();
    ASSERT_EQ(Rows(), 1);
    // With the TCP row gone, the UDP row moves up from 1 to 0. Row numbers must not be carried
    // across a refresh that can drop rows.
    EXPECT_EQ(Text(0, ColProtocol), "UDP");
}

TEST_F(ConnViewTest, StatusLineCarriesCountsAndRulesAndIsSignalled)
{
    m_ip.SetTcp({kEstablished, kListen});
    m_ip.SetUdp({kDns});
    Show();
    // Only the start of the line is compared, because a time of day follows it. With no filter
    // rules there is no Filter part at all.
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 1; Updated: "))
        << m_view->StatusText().toStdString();

    QSignalSpy changed(m_view.get(), &CViewEx::statusChanged);
    // Three default rules are enough here, since the line tells the number of rules and not of
    // hidden rows. Setting them on the model does not signal by itself: the spy is already
    // listening and still counts just the one change made by Update.
    m_view->Model().SetFilterRules(ConnRuleList(3));
    m_view->Update();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 1; Filter: 3; Updated: "));
}

TEST_F(ConnViewTest, FailedReadChangesNothingButTheTime)
{
    m_ip.SetTcp({kEstablished});
    Show();
    // An empty table together with an error code. The error must win: taken as a plain empty
    // table, it would turn the row to the removed colours and N/A, as in the test of vanishing
    // rows.
    m_ip.SetTcp({}, EIO);
    m_view->Update();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Colors(0), kTcpNew);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 1; UDP: 0; Updated: "));
}

TEST_F(ConnViewTest, PortTextsComeFromTheKeyWhenPaintedWithTheCurrentConvertSwitch)
{
    m_ip.SetTcp({kListen});
    Show();
    EXPECT_EQ(Text(0, ColLocalPort), "ftp");
    EXPECT_EQ(Text(0, ColRemotePort), "N/A");

    // No text was stored for the row: the provider answers from the key with the switch as it is now.
    m_view->Model().Settings().convertPorts = false;
    EXPECT_EQ(Text(0, ColLocalPort), "21");
    m_view->UpdatePortTexts();
    // Refreshing the port texts must not change the answer, and the listener's missing remote port
    // stays N/A whether conversion is on or off.
    EXPECT_EQ(Text(0, ColLocalPort), "21");
    EXPECT_EQ(Text(0, ColRemotePort), "N/A");
}

TEST_F(ConnViewTest, KeyPackingKeepsEveryFieldOfTableRows)
{
    // Sets the fields by name, because the short brace form used for the first keys in the list
    // makes IPv4 keys only.
    const auto v6 = [](const char* local, uint32_t localPort, const char* remote, uint32_t remotePort,
                       uint32_t state, uint8_t udp, uint32_t scope) {
        ConnKey key;
        key.family = IpFamily::V6;
        key.localAddr6 = Addr6(local);
        key.localPort = localPort;
        key.remoteAddr6 = Addr6(remote);
        key.remotePort = remotePort;
        key.state = state;
        key.udp = udp;
        key.scopeId = scope;
        return key;
    };
    const std::vector<ConnKey> keys = {
        {0xFFFFFFFF, 0xFFFF, 0xFFFFFFFE, 0x1234, 12, 0},
        {0x0100007F, NetPort(53), 0, 0, 2, 1},
        {0, 0, 0, 0, 0, 0},
        // Link-local with its interface, a listener, a UDP socket, and every bit set.
        v6("fe80::1", NetPort(40000), "fe80::2:3", NetPort(22), MIB_TCP_STATE_ESTAB, 0, 7),
        v6("::", NetPort(443), "::", 0, MIB_TCP_STATE_LISTEN, 0, 0),
        v6("2001:db8::53", NetPort(5353), "::", 0, MIB_TCP_STATE_LISTEN, 1, 0),
        v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 0xFFFF, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe",
           0xFFFF, 12, 1, 0xFFFFFFFF),
        // The IPv4 key's 32-bit fields as the first bytes of an IPv6 one: the family tells them apart.
        v6("ffff:ffff::", 0xFFFF, "ffff:fffe::", 0x1234, 12, 0, 0),
    };
    // Two properties are checked. Unpacking gives back the same key, and no two of the eight keys
    // share a payload. The view finds a row's item by this key, so a shared payload would send a
    // command to the wrong connection.
    for (const ConnKey& key : keys) {
        const RowPayload payload = CConnView::PackKey(key);
        EXPECT_EQ(Fields(CConnView::UnpackKey(payload)), Fields(key))
            << ConnColumnText(key, ColLocalAddress, false);
        for (const ConnKey& other : keys) {
            // Compares addresses, not contents, to skip the key itself; two keys that were equal
            // by mistake would still be compared and reported.
            if (&other != &key) {
                EXPECT_NE(CConnView::PackKey(other), payload)
                    << ConnColumnText(other, ColLocalAddress, false);
            }
        }
    }
}

// ---- IPv6 rows

class ConnViewIpv6Test : public ConnViewTest
{
protected:
    // The base SetUp has to run first, since Store needs the open registry. The table rows used
    // here are const members, already initialised when the fixture was constructed.
    void SetUp() override
    {
        ConnViewTest::SetUp();
        Store("General.Convert Ports", REG_BINARY,
              std::string("\0", 1)); // port numbers, whatever the services file says
        m_ip.SetTcp({kEstablished, kListen});
        m_ip.SetTcp6({kLinkLocal6, kListen6});
        m_ip.SetUdp({kDns});
        m_ip.SetUdp6({kMdns6});
    }

    // Reads the six basic columns only; the owner and traffic columns behind them are hidden by
    // default and are left out.
    std::vector<QString> RowTexts(int row)
    {
        std::vector<QString> texts;
        for (int column = 0; column < ConnColumnCount; ++column)
            texts.push_back(Text(row, column));
        return texts;
    }
    // Rows in table order, which is the order on the screen only while no sort or search is
    // active.
    std::vector<std::vector<QString>> AllRows()
    {
        std::vector<std::vector<QString>> rows;
        for (int row = 0; row < Rows(); ++row)
            rows.push_back(RowTexts(row));
        return rows;
    }
    CommandState Ipv6State()
    {
        CommandState state;
        EXPECT_TRUE(m_view->OnUpdateCommand(ID_CONN_IPV6, state));
        return state;
    }

    // On the loopback, index 1 in every namespace, so that its texts name the same interface on any host.
    const MibTcp6Row kLinkLocal6 = Tcp6("fe80::1", 40000, "fe80::2:3", 22, MIB_TCP_STATE_ESTAB, 1);
    // Without a scope the address is shown bare, whereas the link-local rows carry "%lo" after it.
    const MibTcp6Row kListen6 = Tcp6("::", 80, "::", 0, MIB_TCP_STATE_LISTEN);
    const MibUdp6Row kMdns6 = Udp6("2001:db8::53", 5353);

    using RowTable = std::vector<std::vector<QString>>;
    // What stays when IPv6 is off: the rows of the table below without its TCPv6 and UDPv6 lines,
    // in the same order.
    const RowTable kIpv4Rows = {
        {"TCP", "10.0.0.1", "40000", "10.0.0.2", "80", "ESTABLISHED"},
        {"TCP", "0.0.0.0", "21", "N/A", "N/A", "LISTEN"},
        {"UDP", "0.0.0.0", "53", "N/A", "N/A", "LISTEN"},
    };
    // The order in which the tables are joined: IPv4 TCP, IPv6 TCP, IPv4 UDP, IPv6 UDP. Tests that
    // select rows by number rely on it, so the link-local connection is row 2 and the IPv6 UDP
    // socket row 5.
    const RowTable kBothRows = {
        {"TCP", "10.0.0.1", "40000", "10.0.0.2", "80", "ESTABLISHED"},
        {"TCP", "0.0.0.0", "21", "N/A", "N/A", "LISTEN"},
        {"TCPv6", "fe80::1%lo", "40000", "fe80::2:3%lo", "22", "ESTABLISHED"},
        {"TCPv6", "::", "80", "N/A", "N/A", "LISTEN"},
        {"UDP", "0.0.0.0", "53", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "2001:db8::53", "5353", "N/A", "N/A", "LISTEN"},
    };
};

TEST_F(ConnViewIpv6Test, RowsOfBothFamiliesShowTheirProtocolsAndAddressesAndAreCountedTogether)
{
    Show();
    EXPECT_EQ(AllRows(), kBothRows);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 4; UDP: 2; Updated: "))
        << m_view->StatusText().toStdString();
    // With nothing selected the address is the text N/A, not an empty string.
    EXPECT_EQ(m_view->SelectionRemoteAddress(), "N/A");
    Select({2});
    EXPECT_EQ(m_view->SelectionRemoteAddress(), "fe80::2:3%lo"); // as ping takes it
}

// The commands find an IPv6 row's item by the key its row carries, interface included.
TEST_F(ConnViewIpv6Test, CommandsOnIpv6RowsReachTheirItems)
{
    // The same endpoints on another interface are another connection.
    m_ip.SetTcp6({kLinkLocal6, Tcp6("fe80::1", 40000, "fe80::2:3", 22, MIB_TCP_STATE_ESTAB, 3), kListen6});
    Show();
    // Two IPv4 TCP rows, three IPv6 ones, then one UDP row of each family: 2 + 3 + 1 + 1.
    ASSERT_EQ(Rows(), 7);
    ASSERT_EQ(Text(3, ColProtocol), "TCPv6");
    Select({3, 4}); // the second link-local connection and the listener
    ASSERT_TRUE(Enabled(ID_CLOSE_CONNECTION));
    m_view->OnCommand(ID_CLOSE_CONNECTION);
    // The requests go out on a worker, so the recorded calls must not be read before it has
    // finished.
    m_view->WaitForClose();
    EXPECT_TRUE(m_ip.setTcpEntryCalls.empty());
    ASSERT_EQ(m_ip.setTcp6EntryCalls.size(), 1u) << "listeners are left alone";
    const MibTcp6Row& sent = m_ip.setTcp6EntryCalls[0];
    EXPECT_EQ(sent.dwState, uint32_t(MIB_TCP_STATE_DELETE_TCB));
    EXPECT_EQ(std::memcmp(sent.ucLocalAddr, kLinkLocal6.ucLocalAddr, 16), 0);
    EXPECT_EQ(std::memcmp(sent.ucRemoteAddr, kLinkLocal6.ucRemoteAddr, 16), 0);
    EXPECT_EQ(sent.dwLocalPort, kLinkLocal6.dwLocalPort);
    EXPECT_EQ(sent.dwRemotePort, kLinkLocal6.dwRemotePort);
    // The other checks cannot tell the two link-local rows apart, as they share addresses and
    // ports. Only the scope proves that row 3 was closed and not row 2, whose scope is 1.
    EXPECT_EQ(sent.dwLocalScopeId, 3u);

    Select({6});
    m_view->OnCommand(ID_MONITOR_ADD);
    // Built by hand to show what a UDP key holds: the listening state, the udp mark, and the
    // remote end and scope left at their defaults.
    ConnKey mdns;
    mdns.family = IpFamily::V6;
    mdns.localAddr6 = Addr6("2001:db8::53");
    mdns.localPort = NetPort(5353);
    mdns.state = MIB_TCP_STATE_LISTEN;
    mdns.udp = 1;
    ASSERT_EQ(m_alerts.alarms.size(), 1u);
    EXPECT_EQ(Fields(m_alerts.alarms[0]), Fields(mdns));
    EXPECT_EQ(Colors(6), kSpy);
    for (int row = 0; row < 6; ++row)
        EXPECT_NE(Colors(row), kSpy) << row;
}

// Switched off, the IPv6 rows leave before any read; a read already under way brings none back.
// Switched on, they come with the next read as new rows.
TEST_F(ConnViewIpv6Test, Ipv6CommandHidesTheRowsAtOnceStoresTheSwitchAndShowsThemAfterTheRefresh)
{
    Show();
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Stored("General.IPv6"), std::string("\x01", 1));
    EXPECT_TRUE(Ipv6State().enabled);
    EXPECT_TRUE(Ipv6State().checkable);
    EXPECT_TRUE(Ipv6State().checked);

    // Switched on after the first show, so the six rows above came from a direct read and only the
    // later reads can be held.
    m_view->SetBackgroundReads(true);
    m_ip.HoldReads();
    m_view->Update(); // planned with the IPv6 tables
    // Makes sure the worker is inside the read before the switch is turned off; otherwise the
    // command might run before the read had begun and nothing would be tested.
    ASSERT_TRUE(m_ip.WaitForHeldRead());
    m_view->OnCommand(ID_CONN_IPV6);
    EXPECT_EQ(AllRows(), kIpv4Rows);
    EXPECT_EQ(Stored("General.IPv6"), std::string("\0", 1));
    EXPECT_FALSE(Ipv6State().checked);
    m_ip.Release();
    for (int reads = 0; reads < 2; ++reads) { // the one under way, then the one the command asked for
        m_view->WaitForTableRead();
        // A finished read is applied only when this thread handles its events. Handling the first
        // result also lets the read that the command asked for go ahead, hence two rounds of
        // waiting and processing.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(AllRows(), kIpv4Rows);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 1; Updated: "))
        << m_view->StatusText().toStdString();

    m_ip.HoldReads();
    m_view->OnCommand(ID_CONN_IPV6);
    // Showing is not the mirror of hiding: removing rows needs no read, but the model has no IPv6
    // items left to show until the tables have been read again.
    EXPECT_EQ(Rows(), 3) << "shown again with the refresh";
    EXPECT_TRUE(Ipv6State().checked);
    EXPECT_EQ(Stored("General.IPv6"), std::string("\x01", 1));
    m_ip.Release();
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    EXPECT_EQ(AllRows(), kBothRows);
    // The IPv6 rows were dropped from the model when hidden, so they come back as new ones in the
    // new colours.
    for (int row : {2, 3})
        EXPECT_EQ(Colors(row), kTcpNew) << row;
    EXPECT_EQ(Colors(5), kUdpNew);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 4; UDP: 2; Updated: "));

    // Only the view that is shown offers the switch.
    m_view->hide();
    // Hiding the view takes away the command but not its tick, which still reports the setting.
    EXPECT_FALSE(Ipv6State().enabled);
    EXPECT_TRUE(Ipv6State().checked);
}

TEST_F(ConnViewIpv6Test, StoredSwitchOffShowsNoIpv6RowsFromTheStart)
{
    // The fixture still offers IPv6 tables, so their absence from the list is the work of the
    // stored switch alone.
    Store("General.IPv6", REG_BINARY, std::string("\0", 1));
    Show();
    EXPECT_EQ(AllRows(), kIpv4Rows);
    EXPECT_FALSE(Ipv6State().checked);
}

TEST_F(ConnViewTest, ApplyColoursGivesAgedRowsTheChangedProtocolColours)
{
    m_ip.SetTcp({kEstablished, kListen});
    Show();
    for (int i = 0; i < 3; ++i)
        m_view->Update();
    // This is a reference into the model. Writing through it changes the colours that later
    // decisions use, but the rows on the screen keep theirs until ApplyColours is called.
    ConnColors& colors = m_view->Model().Colors();
    colors.tcpBack = 0x112233;
    colors.tcpText = 0x445566;
    m_view->ApplyColours();
    EXPECT_EQ(Colors(0), (ItemColors{0x445566, 0x112233}));
    EXPECT_EQ(Colors(1), (ItemColors{0x445566, 0x112233}));
}

// Rows that are new, removed and monitored at once: new wins over removed, removed over monitored,
// monitored over the protocol colours, for TCP and UDP rows alike.
TEST_F(ConnViewTest, ApplyColoursFollowsNewClosedMonitoredPriority)
{
    m_ip.SetTcp({Tcp("10.0.0.1", 40001, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB),
                 Tcp("10.0.0.1", 40002, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB),
                 Tcp("10.0.0.1", 40003, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB),
                 Tcp("10.0.0.1", 40004, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB)});
    m_ip.SetUdp({Udp("0.0.0.0", 53), Udp("0.0.0.0", 67), Udp("0.0.0.0", 68)});
    Show();
    ConnModel& model = m_view->Model();
    // The values 1 to 8 in member order, so each expected pair tells where it came from: 1 and 2
    // are TCP text and back, 3 and 4 UDP, 5 and 6 the monitored pair, 7 the new and 8 the removed
    // background.
    model.Colors() = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    struct Case
    {
        uint16_t localPort;
        bool isNew, closed, monitored;
        ItemColors expected;
    };
    const Case cases[] = {
        {40001, true, true, true, {0x01, 0x07}},    // TCP: new wins over removed and monitored
        {40002, false, true, true, {0x01, 0x08}},   // removed wins over monitored
        {40003, false, false, true, {0x05, 0x06}},  // monitored wins over the protocol colours
        {40004, false, false, false, {0x01, 0x02}}, // plain TCP
        {53, true, false, true, {0x03, 0x07}},      // UDP: new wins over monitored
        {67, false, true, true, {0x03, 0x08}},      // removed wins over monitored
        {68, false, false, false, {0x03, 0x04}},    // plain UDP
    };
    // Sets the flags straight on the items, because refreshes alone would not produce these
    // combinations. The local port identifies the case; it is different for every item, so each
    // one matches exactly one case.
    for (size_t i = 0; i < model.Items().size(); ++i) {
        ConnItem& item = model.Item(i);
        for (const Case& c : cases) {
            if (HostPort(item.key.localPort) == c.localPort) {
                item.isNew = c.isNew;
                item.closed = c.closed;
                item.monitored = c.monitored;
            }
        }
    }
    m_view->ApplyColours();

    // Without this check a missing row would go unnoticed, as the loop below only looks at rows
    // that exist.
    ASSERT_EQ(Rows(), int(std::size(cases)));
    for (int row = 0; row < Rows(); ++row) {
        // Goes through RowItem because a row number and an item index need not be the same.
        const ConnItem& item = model.Item(size_t(model.RowItem(row)));
        for (const Case& c : cases) {
            if (HostPort(item.key.localPort) == c.localPort) {
                EXPECT_EQ(Colors(row), c.expected) << c.localPort;
            }
        }
    }
}

// ---- commands on selected rows

TEST_F(ConnViewTest, AddToMonitorMarksAndAlarmsRemoveRestores)
{
    m_ip.SetTcp({kEstablished, kListen});
    Show();
    Select({1});
    ASSERT_TRUE(Enabled(ID_MONITOR_ADD));
    m_view->OnCommand(ID_MONITOR_ADD);
    ASSERT_EQ(m_view->Model().MonitorRules().size(), 1u);
    EXPECT_EQ(m_view->Model().MonitorRules()[0], RuleFromConnection(m_view->Model().Item(1).key));
    // The row was still new a moment ago, and new normally wins over monitored. Adding it to the
    // monitor ends that, and removing the rule below gives it the plain colours, not the new ones.
    // The untouched row 0 stays new.
    EXPECT_EQ(Colors(1), kSpy);
    EXPECT_EQ(Colors(0), kTcpNew);
    ASSERT_EQ(m_alerts.alarms.size(), 1u);
    EXPECT_EQ(m_alerts.alarms[0].localPort, NetPort(21));

    m_view->OnCommand(ID_MONITOR_REMOVE);
    EXPECT_TRUE(m_view->Model().MonitorRules().empty());
    EXPECT_EQ(Colors(1), kTcpPlain);
}

TEST_F(ConnViewTest, AddToFilterDropsTheRowsAndCountsTheRules)
{
    m_ip.SetTcp({kEstablished, kListen});
    m_ip.SetUdp({kDns});
    Show();
    // The connection and the UDP socket are picked, with the listener between them left out, so
    // two rows that are not neighbours have to go and one has to stay.
    Select({0, 2});
    m_view->OnCommand(ID_FILTER_ADD);
    EXPECT_EQ(m_view->Model().FilterRules().size(), 2u);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Text(0, ColLocalPort), "ftp");
    // The counts tell what the system tables hold, hidden rows included: still two TCP and one UDP
    // although one row is listed. Only the Filter part tells that rules are at work.
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 1; Filter: 2; Updated: "));

    // Still hidden on later refreshes; shown again once the filter is switched off.
    m_view->Update();
    EXPECT_EQ(Rows(), 1);
    // The command flips the switch, which is on by default. The rules stay in the list; they are
    // just not applied, so all three rows return.
    m_view->OnCommand(ID_FILTER_ENABLE);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Stored("Filter.Enabled"), std::string("\0", 1));
}

TEST_F(ConnViewTest, MonitorEnableIsStoredAtOnce)
{
    Show();
    m_view->OnCommand(ID_MONITOR_ENABLE);
    EXPECT_EQ(Stored("Monitor.Enabled"), std::string("\0", 1));
    CommandState state;
    m_view->OnUpdateCommand(ID_MONITOR_ENABLE, state);
    EXPECT_TRUE(state.checkable);
    EXPECT_FALSE(state.checked);
}

TEST_F(ConnViewTest, CloseConnectionAsksForTheSelectedTcpRowsFoundByTheirKeys)
{
    const MibTcpRow ftp = Tcp("10.0.0.1", 21, "10.0.0.9", 5000, MIB_TCP_STATE_ESTAB);
    m_ip.SetTcp({kEstablished, ftp});
    m_ip.SetUdp({kDns});
    Show();
    Select({0, 1, 2});
    m_view->OnCommand(ID_CLOSE_CONNECTION);
    m_view->WaitForClose();
    // Three rows were selected but only two requests go out: the UDP row has no connection to
    // close and is passed over without a complaint.
    ASSERT_EQ(m_ip.setTcpEntryCalls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const MibTcpRow& sent = m_ip.setTcpEntryCalls[i];
        // Requests follow the order of the rows. Apart from the state, which is now the one that
        // asks for deletion, each repeats the fields by which the system finds the connection.
        const MibTcpRow& row = i == 0 ? kEstablished : ftp;
        EXPECT_EQ(sent.dwState, uint32_t(MIB_TCP_STATE_DELETE_TCB));
        EXPECT_EQ(sent.dwLocalAddr, row.dwLocalAddr);
        EXPECT_EQ(sent.dwLocalPort, row.dwLocalPort);
        EXPECT_EQ(sent.dwRemoteAddr, row.dwRemoteAddr);
        EXPECT_EQ(sent.dwRemotePort, row.dwRemotePort);
    }
}

TEST_F(ConnViewTest, EnabledRulesFollowTheSelectionMarkRow)
{
    m_ip.SetTcp({kEstablished, kListen});
    m_ip.SetUdp({kDns});
    Show();
    EXPECT_FALSE(Enabled(ID_CLOSE_CONNECTION));
    EXPECT_FALSE(Enabled(ID_SEND_TO_PING));
    EXPECT_FALSE(Enabled(ID_MONITOR_ADD));
    EXPECT_FALSE(Enabled(ID_CONN_PROPERTY));
    EXPECT_TRUE(Enabled(ID_REFRESH));

    struct Case
    {
        int row;
        bool close;
        bool sendTo;
    };
    // An established connection allows everything. A listener cannot be closed but still offers
    // ping and tracer, even though its remote address reads N/A. A UDP row allows neither, while
    // the monitor and filter commands work for all three.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}}) {
        Select({c.row});
        EXPECT_EQ(Enabled(ID_CLOSE_CONNECTION), c.close) << c.row;
        EXPECT_EQ(Enabled(ID_SEND_TO_PING), c.sendTo) << c.row;
        EXPECT_EQ(Enabled(ID_SEND_TO_TRACER), c.sendTo) << c.row;
        EXPECT_TRUE(Enabled(ID_MONITOR_ADD));
        EXPECT_TRUE(Enabled(ID_MONITOR_REMOVE));
        EXPECT_TRUE(Enabled(ID_FILTER_ADD));
    }

    // Only the view that is shown closes connections.
    Select({0});
    m_view->hide();
    EXPECT_FALSE(Enabled(ID_CLOSE_CONNECTION));
}

TEST_F(ConnViewTest, SendToHandsOverTheRemoteAddress)
{
    m_ip.SetTcp({kEstablished});
    Show();
    QSignalSpy sent(m_view.get(), &CConnView::sendToRequested);
    // Sent with nothing selected: the command does not check whether it is enabled, and the
    // receiver gets the text N/A. Keeping the user from that is the job of the enabled state.
    m_view->OnCommand(ID_SEND_TO_PING);
    Select({0});
    m_view->OnCommand(ID_SEND_TO_TRACER);
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent[0][0].toInt(), ID_SEND_TO_PING);
    EXPECT_EQ(sent[0][1].toString(), "N/A");
    EXPECT_EQ(sent[1][0].toInt(), ID_SEND_TO_TRACER);
    EXPECT_EQ(sent[1][1].toString(), "10.0.0.2");
}

TEST_F(ConnViewTest, RightClickAsksForMenu155AndDoubleClickForProperties)
{
    m_ip.SetTcp({kEstablished});
    Show();
    // The click position is worked out from the laid out cells and then mapped to the screen, so
    // the window has to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy menu(m_view.get(), &CViewEx::contextMenuRequested);
    QSignalSpy command(m_view.get(), &CConnView::commandRequested);
    const QPoint cell = List().visualRect(List().RowModel()->index(0, 1)).center();
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 155);
    // The menu position is given in screen coordinates, not in those of the list.
    EXPECT_EQ(menu[0][1].toPoint(), List().viewport()->mapToGlobal(cell));

    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(command.count(), 1);
    EXPECT_EQ(command[0][0].toInt(), ID_CONN_PROPERTY);
}

// ---- view modes

TEST_F(ConnViewTest, ProtocolModesRemoveTheOtherProtocolAndKeepItsCount)
{
    m_ip.SetTcp({kEstablished, kListen});
    m_ip.SetUdp({kDns});
    Show();
    ASSERT_EQ(Rows(), 3);

    m_view->OnCommand(ID_CONN_TCP);
    EXPECT_EQ(m_view->Title(), "TCP Connections");
    EXPECT_EQ(Rows(), 2);
    // The model keeps TCP items before this offset and UDP items from it on. An offset equal to
    // the number of items means that there are no UDP items; in UDP mode below it is 0, so there
    // are no TCP items.
    EXPECT_EQ(m_view->Model().UdpOffset(), m_view->Model().Items().size());
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 1; "));

    m_ip.SetUdp({kDns, Udp("0.0.0.0", 67)});
    m_view->OnCommand(ID_CONN_UDP);
    EXPECT_EQ(m_view->Title(), "UDP Connections");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Text(0, ColProtocol), "UDP");
    // Port 53 was listed earlier, but its item was removed in TCP mode. In UDP mode it is created
    // again and starts over as new.
    EXPECT_EQ(Colors(0), kUdpNew);
    EXPECT_EQ(m_view->Model().UdpOffset(), 0u);
    // The TCP table is not listed in this mode, and its count stays at the last known 2, while the
    // UDP count follows the added socket.
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 2; UDP: 2; "));

    // Back to all connections with UDP switched off: the UDP rows stay out.
    m_view->Model().Settings().showUdp = false;
    m_view->OnCommand(ID_CONN_ALL);
    EXPECT_EQ(m_view->Title(), "Connections");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Text(0, ColProtocol), "TCP");
    EXPECT_EQ(Text(1, ColProtocol), "TCP");
}

// ---- column widths

TEST_F(ConnViewTest, ColumnWidthIsStoredWholeWhenADragEnds)
{
    Show();
    // Width 0 is valid and is stored, so a column may be dragged shut. The calls below give a
    // column past the last one and a negative width; both are ignored, which is why the stored
    // value does not change.
    m_view->OnColumnWidthChanged(5, 0);
    EXPECT_EQ(Stored("ListCtrl.Column width"), Widths({60, 110, 75, 110, 75, 0}));
    m_view->OnColumnWidthChanged(6, 10); // no such column
    m_view->OnColumnWidthChanged(0, -1);
    EXPECT_EQ(Stored("ListCtrl.Column width"), Widths({60, 110, 75, 110, 75, 0}));
}

TEST_F(ConnViewTest, DraggingAHeaderBorderStoresTheNewWidth)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QHeaderView* header = List().horizontalHeader();
    // The last pixel inside section 1, where the header takes hold of the border for resizing.
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, y));
    // Only asks that the width has changed, not that it is exactly 150. The stored value is then
    // compared with the width that the list really has.
    ASSERT_NE(List().GetColumnWidth(1), 110);
    EXPECT_EQ(Stored("ListCtrl.Column width"),
              Widths({60, uint32_t(List().GetColumnWidth(1)), 75, 110, 75, 100}));
}

// ---- rule files

TEST_F(ConnViewTest, RuleFilesRoundTripAndTheExtensionIsComparedWithCase)
{
    m_ip.SetTcp({kEstablished, kListen});
    Show();
    ConnModel& model = m_view->Model();
    model.SetMonitorRules({RuleFromConnection(model.Item(0).key)});
    model.SetFilterRules({RuleFromConnection(model.Item(1).key)});
    // Copies, because the model's own lists are emptied and replaced further down.
    const ConnRuleList monitor = model.MonitorRules();
    const ConnRuleList filter = model.FilterRules();

    const std::string monitorFile = (m_dir.Path() / "rules.monitor").string();
    const std::string filterFile = (m_dir.Path() / "rules.filter").string();
    const std::string upperFile = (m_dir.Path() / "rules.MONITOR").string();
    // The extension decides which list is saved: ".monitor" writes the monitor list, and ".filter"
    // or any other case of the letters, such as ".MONITOR", the filter list.
    ASSERT_EQ(m_view->SaveRuleFile(monitorFile), 0);
    ASSERT_EQ(m_view->SaveRuleFile(filterFile), 0);
    // rfind with position 0 can match only at the very start, so this tests the first line of the
    // file and its CR LF ending.
    EXPECT_EQ(test::ReadBytes(monitorFile).rfind("List: Monitor\r\n", 0), 0u);
    EXPECT_EQ(test::ReadBytes(filterFile).rfind("List: Filter\r\n", 0), 0u);
    // Saved under the capitalised name: the filter list.
    ASSERT_EQ(m_view->SaveRuleFile(upperFile), 0);
    EXPECT_EQ(test::ReadBytes(upperFile).rfind("List: Filter\r\n", 0), 0u);

    // Both lists are emptied, so whatever is in them afterwards came from a file. Opening the
    // monitor file must fill the one and leave the other empty.
    model.SetMonitorRules({});
    model.SetFilterRules({});
    ASSERT_EQ(m_view->OpenRuleFile(monitorFile), 0);
    EXPECT_EQ(model.MonitorRules(), monitor);
    EXPECT_TRUE(model.FilterRules().empty());

    // rules.MONITOR holds the monitor rule here, and goes to the filter list: its row leaves.
    std::filesystem::copy_file(monitorFile, upperFile, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(m_view->OpenRuleFile(upperFile), 0);
    EXPECT_EQ(model.FilterRules(), monitor);
    EXPECT_EQ(model.MonitorRules(), monitor);

    // Opening replaces the list and does not add to it: the filter list held the monitor rule
    // until now and afterwards equals the saved filter list alone.
    ASSERT_EQ(m_view->OpenRuleFile(filterFile), 0);
    EXPECT_EQ(model.FilterRules(), filter);
}

TEST_F(ConnViewTest, OpeningAFilterFileReappliesTheFilter)
{
    m_ip.SetTcp({kEstablished, kListen});
    Show();
    const std::string file = (m_dir.Path() / "hide-ftp.filter").string();
    ASSERT_EQ(WriteRules(file, {RuleFromConnection(m_view->Model().Item(1).key)}, false), 0);
    ASSERT_EQ(m_view->OpenRuleFile(file), 0);
    // The row has gone without a call to Update from the test: opening the file applies the rules
    // itself.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Text(0, ColStatus), "ESTABLISHED");
}

TEST_F(ConnViewTest, OpeningAMissingFileReportsErrnoAndKeepsTheLists)
{
    Show();
    m_view->Model().SetFilterRules(ConnRuleList(2));
    // Errors come back as errno values with 0 for success, and a failed open leaves the two rules
    // already in the list alone.
    EXPECT_EQ(m_view->OpenRuleFile((m_dir.Path() / "none.filter").string()), ENOENT);
    EXPECT_EQ(m_view->Model().FilterRules().size(), 2u);
    EXPECT_NE(m_view->SaveRuleFile((m_dir.Path() / "no-dir" / "x.monitor").string()), 0);
}

TEST_F(ConnViewTest, StartupRulesLoadNamedFilesAndSkipMissingOnes)
{
    const std::string filterFile = (m_dir.Path() / "start.filter").string();
    const ConnRuleList rules = {RuleFromConnection({1, 2, 3, 4, 5, 0})};
    ASSERT_EQ(WriteRules(filterFile, rules, false), 0);

    // Built without Show, since startup rules are loaded into a view that has not had its first
    // update yet.
    m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
    m_view->LoadStartupRules(true, filterFile, true, (m_dir.Path() / "missing.monitor").string());
    EXPECT_EQ(m_view->Model().FilterRules(), rules);
    EXPECT_TRUE(m_view->Model().MonitorRules().empty());

    // Here the file exists and holds a rule, so the empty lists are due to the two switches being
    // false. A name alone loads nothing.
    CConnView off(*m_reg, m_ip, m_alerts, m_boxes);
    off.LoadStartupRules(false, filterFile, false, filterFile);
    EXPECT_TRUE(off.Model().FilterRules().empty());
    EXPECT_TRUE(off.Model().MonitorRules().empty());
}

// ---- errors, reads off the UI thread, destruction

TEST_F(ConnViewTest, InternalErrorsShowACriticalBox)
{
    m_ip.SetTcp({kEstablished});
    Show();
    // The list has one row, so its only valid number is 0. A number past the end is reported in a
    // box with the call and the row count, and no row is recoloured.
    m_view->SetItemColor(5, kTcpPlain);
    const std::vector<test::RecordingMessageBoxes::Record> boxes = m_boxes.takeRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains("file: ConnView"));
    EXPECT_TRUE(boxes[0].text.contains("SetItemColor(item = 5, ...)\t\nm_pListCtrl->GetItemCount() = 1"));
    EXPECT_EQ(Colors(0), kTcpNew);
}

TEST_F(ConnViewTest, BackgroundReadsApplyOnTheUiThreadAndYieldToAModeChange)
{
    m_ip.SetTcp({kEstablished});
    m_ip.SetUdp({kDns});
    // Not made through Show, because background reads have to be switched on before the first
    // update starts a read.
    m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
    m_view->SetBackgroundReads(true);
    m_view->show();
    m_view->OnInitialUpdate();
    // This holds even if the worker is already done: its result waits in the event queue, and no
    // events have been handled yet. The pair of calls below, waiting and then processing events,
    // is what brings the rows in.
    EXPECT_EQ(Rows(), 0);
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(), 2);
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 1; UDP: 1; "));

    // A read of both tables still under way when the view turns to TCP only brings no UDP row
    // back, not even one that a monitor rule would show, and leaves the UDP count alone.
    m_view->Model().SetMonitorRules({RuleFromConnection(m_view->Model().Item(1).key)});
    m_ip.SetUdp({kDns, Udp("0.0.0.0", 67)});
    m_view->Update();
    m_view->OnCommand(ID_CONN_TCP);
    EXPECT_EQ(Rows(), 1);
    // The first round delivers the read that was planned for both tables, the second the one
    // started for the TCP mode.
    for (int i = 0; i < 2; ++i) {
        m_view->WaitForTableRead();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Text(0, ColProtocol), "TCP");
    // The UDP table held two sockets when the late read took place. The count of 1 shows that its
    // result was not used for UDP, neither for rows nor for the number.
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 1; UDP: 1; "));
}

// Add to filter never reads the tables on the window's thread. A read already under way is the
// refresh that drops the rows (its tables are diffed under the new rules) and ages them once;
// without one, a read starts on the worker.
TEST_F(ConnViewTest, AddToFilterLeavesItsRefreshToTheWorker)
{
    m_ip.SetTcp({kEstablished, kListen, Tcp("10.0.0.1", 40001, "10.0.0.3", 443, MIB_TCP_STATE_ESTAB)});
    m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
    m_view->SetBackgroundReads(true);
    m_view->show();
    m_view->OnInitialUpdate();
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(), 3);
    const uint32_t age = m_view->Model().Item(0).newAge;

    const int reads = m_ip.tcpReads;
    m_view->Update();
    Select({1});
    m_view->OnCommand(ID_FILTER_ADD);
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    // A further read started by the command or by handling the events would be counted only once
    // it had run. Waiting again gives it the chance to spoil the count below.
    m_view->WaitForTableRead();
    EXPECT_EQ(m_ip.tcpReads, reads + 1) << "no read of its own beside the one under way";
    ASSERT_EQ(Rows(), 2);
    // An age that had grown by two would mean that the command had made a refresh of its own
    // besides the one under way, and rows would lose their new colours too early.
    EXPECT_EQ(m_view->Model().Item(0).newAge, age + 1);

    // The listener has gone, so row 1 is now the connection to port 443. This time no read is
    // under way when the command runs.
    Select({1});
    m_view->OnCommand(ID_FILTER_ADD);
    EXPECT_EQ(Rows(), 2) << "the row waits for the read";
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 1);
    // Covers every table read since the view was built, the first one included, not just those
    // caused by the filter.
    const std::vector<std::thread::id> threads = m_ip.ReadThreads();
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0)
        << "a table was read on the window's thread";
}

// The read is held inside the IpHelper while the view goes. Safe means: the destructor waits for
// the worker instead of leaving it to post into a freed view (the read has finished when the
// destructor returns), and the result is never applied: not a row reaches the list, before or
// after. Under AddressSanitizer an apply on the freed view or list would also be reported.
TEST_F(ConnViewTest, DestroyingTheViewWithAReadUnderWayIsSafe)
{
    m_ip.SetTcp({kEstablished});
    m_ip.SetUdp({kDns});
    m_ip.HoldReads();
    m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
    m_view->SetBackgroundReads(true);
    m_view->show();
    m_view->OnInitialUpdate();
    ASSERT_TRUE(m_ip.WaitForHeldRead()) << "the first refresh reads on the worker";

    int rowsAdded = 0;
    bool listGone = false;
    CListRowModel* rows = List().RowModel();
    // Rows can reach the list one at a time, as an insertion, or as a batch, which is announced as
    // a layout change. Both are counted so that neither way goes unseen.
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++rowsAdded; });
    QObject::connect(rows, &QAbstractItemModel::layoutChanged, [&] { rowsAdded += rows->GetRowCount(); });
    QObject::connect(rows, &QObject::destroyed, [&] { listGone = true; });

    std::atomic<bool> released{false};
    // Lets go of the read only after a delay, by which time the main thread should already be
    // waiting in the destructor. The release has to come from another thread, since the main one
    // is blocked there.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Set before the release. The destructor can only be woken by the release, so it then
        // surely finds the flag set; the other way round the check could fail by chance.
        released = true;
        m_ip.Release();
    });
    m_view.reset();
    // Taken as soon as the destructor returns. After the join the flag is always true and would
    // prove nothing.
    const bool releasedBeforeReturn = released;
    const int finishedAtReturn = m_ip.FinishedReads();
    releaser.join();

    EXPECT_TRUE(listGone);
    EXPECT_TRUE(releasedBeforeReturn) << "the destructor returned while its worker was still reading";
    EXPECT_EQ(finishedAtReturn, 2) << "both table reads ended before the view was gone";
    // The queued result was addressed to the destroyed view: it must find nothing to run on.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(rowsAdded, 0);
    EXPECT_TRUE(m_boxes.takeRecords().empty());
}

TEST_F(ConnViewTest, ReadsGoToTheWorkerWhenTheIpHelperSaysTheyMayBlock)
{
    // A view on its own reads directly by default. The answer of the helper is set before Show,
    // which builds the view that has to take it up.
    EXPECT_FALSE(CConnView(*m_reg, m_ip, m_alerts, m_boxes).BackgroundReads());
    m_ip.SetReadsMayBlock(true);
    m_ip.SetTcp({kEstablished});
    m_ip.HoldReads();
    Show();
    EXPECT_TRUE(m_view->BackgroundReads());
    // The window's thread is free while the read waits; the row comes once the read is released.
    ASSERT_TRUE(m_ip.WaitForHeldRead());
    EXPECT_EQ(Rows(), 0);
    m_ip.Release();
    m_view->WaitForTableRead();
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 1);
}

// Close Connection on many rows: the requests go out from another thread than the window's, the
// status line tells how far they have got, and the first refusal is told once at the end.
TEST_F(ConnViewTest, CloseConnectionRunsOnAWorkerWithProgressAndTellsTheFirstRefusal)
{
    // 300 connections, ports 40000 to 40299, and one listener. All 301 rows get selected, but only
    // the 300 may be asked for, which the progress text and the number of calls both show.
    MibTcpTable table;
    for (uint16_t port = 40000; port < 40300; ++port)
        table.push_back(Tcp("10.0.0.1", port, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB));
    table.push_back(kListen);
    m_ip.SetTcp(table);
    Show();
    List().selectAll();
    std::thread::id closer;
    std::mutex held;
    held.lock(); // the first request waits until the test has looked at the window
    // Runs on the closing worker. Only the first request stops at the mutex, which the test thread
    // holds; closer doubles as the mark that the first one has passed. Every request is refused.
    // The function refers to locals of this test, so the close must have ended before the test
    // returns.
    m_ip.onSetTcpEntry = [&](const MibTcpRow&) {
        if (closer == std::thread::id()) {
            closer = std::this_thread::get_id();
            held.lock();
            held.unlock();
        }
        return EPERM;
    };
    QSignalSpy failures(m_view.get(), &CConnView::closeFailed);
    m_view->OnCommand(ID_CLOSE_CONNECTION);

    EXPECT_TRUE(m_view->Closing());
    // A firm 0 and not a matter of timing, because the first request cannot finish while the mutex
    // is held.
    EXPECT_EQ(m_view->StatusText(), "Closing connections: 0 of 300");
    Select({0});
    EXPECT_FALSE(Enabled(ID_CLOSE_CONNECTION)) << "one close at a time";
    held.unlock();
    m_view->WaitForClose();
    EXPECT_NE(closer, std::this_thread::get_id());
    // A refusal does not stop the run: all 300 are tried although the first one already failed.
    EXPECT_EQ(m_ip.setTcpEntryCalls.size(), 300u) << "the listener is left alone";
    EXPECT_EQ(failures.count(), 0) << "the outcome is told on the window's thread";

    // The outcome is queued for the window's thread. Until its events are handled the view still
    // counts as closing, even though the worker has ended.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_view->Closing());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures[0][0].toString().toStdString(), CloseRefusalText(EPERM));
    EXPECT_TRUE(m_view->StatusText().startsWith("Connections: TCP: 301; UDP: 0; "));
    EXPECT_TRUE(Enabled(ID_CLOSE_CONNECTION));
}

// The view goes while its closing worker waits inside a request: the destructor lets that request
// end, stops the worker before the next one and waits for it.
TEST_F(ConnViewTest, DestroyingTheViewWhileClosingStopsTheWorker)
{
    MibTcpTable table;
    for (uint16_t port = 40000; port < 40050; ++port)
        table.push_back(Tcp("10.0.0.1", port, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB));
    m_ip.SetTcp(table);
    Show();
    List().selectAll();
    std::promise<void> inside;
    std::promise<void> leave;
    std::shared_future<void> mayLeave = leave.get_future().share();
    std::atomic<int> requests{0};
    // Only the first request signals and waits. The test for 0 also protects the promise, which
    // throws if it is set twice.
    m_ip.onSetTcpEntry = [&](const MibTcpRow&) {
        if (requests++ == 0) {
            inside.set_value();
            mayLeave.wait();
        }
        return 0;
    };
    m_view->OnCommand(ID_CLOSE_CONNECTION);
    // Destruction must start while the worker is inside a request, not before it has begun.
    inside.get_future().wait();

    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Set before the worker is let go, so a destructor that waited properly cannot return and
        // still find it false.
        released = true;
        leave.set_value();
    });
    m_view.reset();
    EXPECT_TRUE(released) << "the destructor returned while its worker was inside a request";
    releaser.join();
    // Of 50 connections only the first was asked for: the stop is noticed between requests, and
    // one that has begun is allowed to end.
    EXPECT_EQ(requests, 1) << "requests went on after the view had gone";
    QCoreApplication::processEvents();
}

TEST_F(ConnViewTest, DestructionClearsTheListInOneBatch)
{
    m_ip.SetTcp({kEstablished, kListen});
    Show();
    CListRowModel* rows = List().RowModel();
    ASSERT_EQ(rows->GetRowCount(), 2);
    int layouts = 0;
    int rowsAtLayout = -1;
    QObject::connect(rows, &QAbstractItemModel::layoutChanged, [&] {
        ++layouts;
        rowsAtLayout = rows->GetRowCount();
    });
    // The rows must go in a single layout change that leaves none, not one by one, which would
    // signal once per row. The initial -1 would show that no signal came at all.
    m_view.reset();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(rowsAtLayout, 0);
}

// ---- order, search and copy

class ConnViewSortTest : public ConnViewIpv6Test
{
protected:
    // Replaces the IPv4 TCP table only; the IPv6 and UDP tables of the base fixture stay, which
    // makes seven rows.
    void SetUp() override
    {
        ConnViewIpv6Test::SetUp();
        // As texts "9" sorts after "40000" and "10.0.0.10" before "10.0.0.2".
        m_ip.SetTcp({kLow, kHigh, kListen});
    }

    // What the list shows, through the item model the table view paints from.
    QStringList Shown(int column)
    {
        QStringList texts;
        const QAbstractItemModel* model = List().model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }
    QColor ShownBack(int shown)
    {
        // Takes a position on the screen, unlike Colors, which takes an item number.
        return List().model()->index(shown, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    }
    // Gives the first match, or -1 when the port is not shown. Two rows have port 40000, so for
    // that one the result depends on the order at the time.
    int ShownAt(const QString& localPort) { return int(Shown(ColLocalPort).indexOf(localPort)); }

    void ClickHeading(int column)
    {
        QHeaderView* header = List().horizontalHeader();
        // Clicks a few pixels inside the left edge, so the click lands in the wanted column
        // however narrow it is set.
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    uint32_t StoredU32(const char* name)
    {
        const auto bytes = Stored(name);
        // Stays in place when the value is missing or is not four bytes long. It is no valid
        // column or order, so a comparison with a real one fails.
        uint32_t value = 0xFFFFFFFF;
        if (bytes && bytes->size() == sizeof value)
            std::memcpy(&value, bytes->data(), sizeof value);
        return value;
    }

    const MibTcpRow kLow = Tcp("10.0.0.10", 9, "10.0.0.2", 443, MIB_TCP_STATE_ESTAB);
    const MibTcpRow kHigh = Tcp("10.0.0.2", 40000, "10.0.0.10", 80, MIB_TCP_STATE_ESTAB);
    // By rows: kLow, kHigh, the listener, the link-local connection, the IPv6 listener, then the
    // UDP socket of each family.
    const QStringList kTableOrderPorts = {"9", "40000", "21", "40000", "80", "53", "5353"};
};

TEST_F(ConnViewSortTest, HeadingClicksOrderEachColumnByValueThenReverseThenBackToTheTable)
{
    Show();
    ASSERT_EQ(Shown(ColLocalPort), kTableOrderPorts);
    EXPECT_EQ(List().GetShownCount(), Rows());
    EXPECT_FALSE(List().RowModel()->Arranged()); // no sort, no search: the list is the table

    struct Case
    {
        int column;
        QStringList up;
        QStringList down;
    };
    const std::vector<Case> cases = {
        {ColProtocol,
         {"TCP", "TCP", "TCP", "TCPv6", "TCPv6", "UDP", "UDPv6"},
         {"UDPv6", "UDP", "TCPv6", "TCPv6", "TCP", "TCP", "TCP"}},
        {ColLocalAddress,
         {"0.0.0.0", "0.0.0.0", "10.0.0.2", "10.0.0.10", "::", "2001:db8::53", "fe80::1%lo"},
         {"fe80::1%lo", "2001:db8::53", "::", "10.0.0.10", "10.0.0.2", "0.0.0.0", "0.0.0.0"}},
        {ColLocalPort,
         {"9", "21", "53", "80", "5353", "40000", "40000"},
         {"40000", "40000", "5353", "80", "53", "21", "9"}},
        {ColRemoteAddress,
         {"N/A", "N/A", "N/A", "N/A", "10.0.0.2", "10.0.0.10", "fe80::2:3%lo"},
         {"fe80::2:3%lo", "10.0.0.10", "10.0.0.2", "N/A", "N/A", "N/A", "N/A"}},
        {ColRemotePort,
         {"N/A", "N/A", "N/A", "N/A", "22", "80", "443"},
         {"443", "80", "22", "N/A", "N/A", "N/A", "N/A"}},
        {ColStatus,
         {"ESTABLISHED", "ESTABLISHED", "ESTABLISHED", "LISTEN", "LISTEN", "LISTEN", "LISTEN"},
         {"LISTEN", "LISTEN", "LISTEN", "LISTEN", "ESTABLISHED", "ESTABLISHED", "ESTABLISHED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ClickHeading(c.column);
        EXPECT_EQ(Shown(c.column), c.up);
        EXPECT_EQ(List().SortIndicatorColumn(), c.column);
        EXPECT_EQ(List().SortIndicatorOrder(), Qt::AscendingOrder);
        ClickHeading(c.column);
        EXPECT_EQ(Shown(c.column), c.down);
        EXPECT_EQ(List().SortIndicatorOrder(), Qt::DescendingOrder);
        ClickHeading(c.column);
        // Whatever column was clicked, the local ports are used to recognise the table order, as
        // they tell it apart better than columns with many equal texts.
        EXPECT_EQ(Shown(ColLocalPort), kTableOrderPorts);
        EXPECT_EQ(List().SortIndicatorColumn(), -1);
        EXPECT_FALSE(List().RowModel()->Arranged());
    }
    // Ties keep the table order going down too: the two 40000 rows are kHigh's, then the IPv6 one's.
    ClickHeading(ColLocalPort);
    ClickHeading(ColLocalPort);
    EXPECT_EQ(Shown(ColProtocol).mid(0, 2), (QStringList{"TCP", "TCPv6"}));
}

TEST_F(ConnViewSortTest, OrderIsStoredAtOnceAndComesBackAfterARestart)
{
    Show();
    // The defaults are written back on the first show: column 0, the table order.
    EXPECT_EQ(StoredU32(kConnSortColumnValue), 0u);
    EXPECT_EQ(StoredU32(kConnSortOrderValue), 0u);
    ClickHeading(ColRemotePort);
    ClickHeading(ColRemotePort);
    EXPECT_EQ(StoredU32(kConnSortColumnValue), uint32_t(ColRemotePort));
    EXPECT_EQ(StoredU32(kConnSortOrderValue), uint32_t(ConnSortOrder::Descending));

    // A restart: the old view goes first, and the new one has only the registry to learn the order
    // from.
    m_view.reset();
    Show();
    EXPECT_EQ(Shown(ColRemotePort), (QStringList{"443", "80", "22", "N/A", "N/A", "N/A", "N/A"}));
    EXPECT_EQ(List().SortIndicatorColumn(), ColRemotePort);
    EXPECT_EQ(List().SortIndicatorOrder(), Qt::DescendingOrder);

    // A stored value out of range is the table order, not a crash or a wrong column.
    m_view.reset();
    // The valid columns are 0 to ConnColumnCount - 1, so this is the first number out of range.
    // The order stored beside it is still Descending, but without a usable column it has no
    // effect.
    Store(kConnSortColumnValue, REG_DWORD, U32(ConnColumnCount));
    Show();
    EXPECT_EQ(Shown(ColLocalPort), kTableOrderPorts);
    EXPECT_EQ(List().SortIndicatorColumn(), -1);
}

TEST_F(ConnViewSortTest, ChurnWhileSortedPutsNewAndRemovedRowsInPlaceWithTheirColoursAndKeepsTheSelection)
{
    Show();
    for (int refresh = 0; refresh < 3; ++refresh)
        m_view->Update(); // every row aged to its protocol's colours
    ClickHeading(ColLocalPort);
    // Of the two 40000 rows the first shown is kHigh's, because ties keep the table order.
    // Selection works on item numbers, so the position is converted.
    const int high = List().ItemOfShown(ShownAt("40000"));
    Select({high});

    const MibTcpRow added = Tcp("10.0.0.3", 7, "10.0.0.4", 8080, MIB_TCP_STATE_ESTAB);
    m_ip.SetTcp({kHigh, kListen, added}); // kLow goes
    m_view->Update();
    // Eight rows, as kLow's port 9 is still listed as removed while port 7 has already arrived.
    // Both stand where their value puts them.
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"7", "9", "21", "53", "80", "5353", "40000", "40000"}));
    EXPECT_EQ(ShownBack(0), ToQColor(kColors.newBack));
    EXPECT_EQ(ShownBack(1), ToQColor(kColors.removedBack));
    EXPECT_EQ(ShownBack(2), ToQColor(kColors.tcpBack));
    EXPECT_EQ(m_view->GetSelectedCount(), 1);
    EXPECT_EQ(Text(List().GetSelectedRows().front(), ColLocalAddress), "10.0.0.2");
    EXPECT_EQ(Text(m_view->GetSelectionMark(), ColLocalPort), "40000");

    // The removed row leaves after its last pass; the new one turns plain where it stands.
    m_view->Update();
    m_view->Update();
    m_view->Update();
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"7", "21", "53", "80", "5353", "40000", "40000"}));
    // The third refresh after the one that brought port 7, so it now has its protocol's colours;
    // port 9 left one refresh earlier.
    EXPECT_EQ(ShownBack(0), ToQColor(kColors.tcpBack));
}

TEST_F(ConnViewSortTest, SearchNarrowsLiveIgnoringCaseLeavesTheRulesAndEscapeClearsIt)
{
    Show();
    QLineEdit* search = m_view->SearchField();
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->placeholderText().isEmpty());
    EXPECT_FALSE(search->accessibleName().isEmpty());

    // Typed in the wrong case on purpose. It finds the two TCPv6 rows, and not UDPv6, by the text
    // of the protocol column.
    QTest::keyClicks(search, "tcpV6");
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"40000", "80"}));
    search->clear();
    QTest::keyClicks(search, "10.0.0.1"); // kLow's local address, kHigh's remote one
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"9", "40000"}));
    // The search narrows only what is shown. The table behind it keeps its seven rows, so item
    // numbers stay valid.
    EXPECT_EQ(Rows(), 7);
    EXPECT_TRUE(m_view->Model().FilterRules().empty());

    // Sorting and searching together; a new matching row comes in with the refresh.
    ClickHeading(ColLocalPort);
    ClickHeading(ColLocalPort);
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"40000", "9"}));
    m_ip.SetTcp({kLow, kHigh, kListen, Tcp("10.0.0.100", 5000, "10.0.0.5", 1, MIB_TCP_STATE_ESTAB)});
    m_view->Update();
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"40000", "5000", "9"}));

    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(Shown(ColLocalPort).size(), 8);
    // Escape clears the search but not the sort, so the highest port is still on top of all eight
    // rows.
    EXPECT_EQ(Shown(ColLocalPort).front(), "40000");
}

// The search keeps each row's texts from one refresh to the next: rows that come are searched,
// a row that goes stays shown in its colour while listed and then leaves, and a new search text
// is tried on the rows as they are now.
TEST_F(ConnViewSortTest, SearchFollowsRowsThatComeAndGoAcrossRefreshes)
{
    Show();
    for (int refresh = 0; refresh < 3; ++refresh)
        m_view->Update(); // every row aged to its protocol's colours
    QTest::keyClicks(m_view->SearchField(), "10.0.0.1");
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"9", "40000"}));

    const MibTcpRow added = Tcp("10.0.0.100", 7, "10.0.0.4", 8080, MIB_TCP_STATE_ESTAB);
    const MibTcpRow unmatched = Tcp("10.0.0.3", 8, "10.0.0.4", 8081, MIB_TCP_STATE_ESTAB);
    m_ip.SetTcp({kHigh, kListen, added, unmatched}); // kLow goes
    m_view->Update();
    QStringList ports = Shown(ColLocalPort);
    // Sorted as texts to make the comparison independent of the shown order, which is not the
    // subject here. Hence 40000 comes before 7.
    ports.sort();
    EXPECT_EQ(ports, (QStringList{"40000", "7", "9"}));
    EXPECT_EQ(ShownBack(ShownAt("9")), ToQColor(kColors.removedBack));
    EXPECT_EQ(ShownBack(ShownAt("7")), ToQColor(kColors.newBack));

    m_view->Update();
    m_view->Update();
    m_view->Update();
    ports = Shown(ColLocalPort);
    ports.sort();
    EXPECT_EQ(ports, (QStringList{"40000", "7"}));

    m_view->SearchField()->setText("8081");
    // The row was hidden for as long as the old search text was set, so it can appear only if the
    // new text is tried on the whole table and not just on the rows shown before.
    EXPECT_EQ(Shown(ColLocalPort), (QStringList{"8"}));
}

TEST_F(ConnViewSortTest, CopyPutsTheSelectedRowsInTheShownOrderUnderAHeadingLine)
{
    Show();
    ClickHeading(ColLocalPort);
    ClickHeading(ColLocalPort); // 40000, 40000, 5353, ..., 9
    const int low = List().ItemOfShown(ShownAt("9"));
    const int v6 = List().ItemOfShown(1);
    // Given in the opposite order to the screen, where the IPv6 row stands second and port 9 last.
    // The copied text has to follow the screen and not the order of selection.
    Select({low, v6});
    const QString expected = "Protocol\tLocal Address\tLocal Port\tRemote Address\tRemote Port\tStatus\n"
                             "TCPv6\tfe80::1%lo\t40000\tfe80::2:3%lo\t22\tESTABLISHED\n"
                             "TCP\t10.0.0.10\t9\t10.0.0.2\t443\tESTABLISHED\n";
    EXPECT_EQ(m_view->SelectionText(), expected);

    // Emptied first, so the expected text can only come from the key press that follows.
    QGuiApplication::clipboard()->clear();
    List().setFocus();
    QTest::keyClick(&List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

} // namespace
} // namespace corvale
