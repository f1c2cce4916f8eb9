// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnModelFixture.h"
#include "core/conn/ConnModelErrors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace corvale::test {
namespace {

using testing::ElementsAre;

// Turns key ports back into host order, so that tests can list plain numbers: 40000 is stored as
// 0x409C and comes back as 0x9C40.
std::vector<uint16_t> LocalPorts(const std::vector<ConnKey>& keys)
{
    std::vector<uint16_t> ports;
    for (const ConnKey& key : keys)
        ports.push_back(uint16_t((key.localPort >> 8) | (key.localPort << 8)));
    return ports;
}

// The same for recorded table rows, so alarms and close requests can be compared in one way.
std::vector<uint16_t> LocalPorts(const std::vector<MibTcpRow>& calls)
{
    std::vector<uint16_t> ports;
    for (const MibTcpRow& row : calls)
        ports.push_back(uint16_t((row.dwLocalPort >> 8) | (row.dwLocalPort << 8)));
    return ports;
}

using ConnMonitorTest = ConnModelTest;

// The alarm belongs to the moment an item becomes monitored, not to every pass on which the rule
// matches.
TEST_F(ConnMonitorTest, AnAlarmRuleRaisesOneAlarmPerNewlyMatchingItem)
{
    model.SetMonitorRules({RemotePortRule(80, ActionAlarm)});
    MibTcpTable table = {Tcp(5, 40000), Tcp(5, 40001, 443), Tcp(5, 40002)};
    ReadTcp(table);
    EXPECT_THAT(LocalPorts(alerts.alarms), ElementsAre(40000, 40002));

    // Same table again: both matching items are already monitored, so the number of alarms stays
    // at two.
    ReadTcp(table);
    EXPECT_EQ(alerts.alarms.size(), 2u);

    table.push_back(Tcp(5, 40003));
    ReadTcp(table);
    EXPECT_THAT(LocalPorts(alerts.alarms), ElementsAre(40000, 40002, 40003));
    EXPECT_TRUE(ip.setTcpEntryCalls.empty());
    EXPECT_EQ(rows.rows[3].colors, (ItemColors{kSpyText, kSpyBack}));
    // Port 40001 has remote port 443 and matches no rule, so it still shows the background of a
    // new item.
    EXPECT_EQ(rows.rows[1].colors, (ItemColors{kTcpText, kNewBack}));
}

// The notification names the first rule that matched, whether the list is walked or indexed (a long
// one), and a closing rule notifies nothing.
TEST_F(ConnMonitorTest, AnAlarmNotifiesWithTheFirstMatchingRule)
{
    for (const uint16_t padding : {0, 20}) {
        SCOPED_TRACE(testing::Message() << padding << " rules before");
        alerts.notified.clear();
        ConnRuleList rules;
        // Padding rules for local ports 1000 to 1019, none of which the table has. They make the
        // list long without changing which rule matches.
        for (uint16_t i = 0; i < padding; ++i)
            rules.push_back(LocalPortRule(uint16_t(1000 + i), ActionAlarm));
        const ConnRule close = RemotePortRule(443, ActionClose);
        // Each round uses other ports, 40000 to 40002 and then 40020 to 40022. Items left over
        // from the first round would already be monitored and would notify nothing.
        const uint16_t first = uint16_t(40000 + padding);
        const ConnRule local = LocalPortRule(uint16_t(first + 1), ActionAlarm);
        const ConnRule remote = RemotePortRule(80, ActionAlarm);
        // The second row matches both the local and the remote rule and must name the local one,
        // which stands first. The first row matches the remote rule alone, and the third the
        // closing rule alone.
        rules.insert(rules.end(), {close, local, remote});
        model.SetMonitorRules(rules);
        ReadTcp({Tcp(5, first), Tcp(5, uint16_t(first + 1)), Tcp(5, uint16_t(first + 2), 443)});

        ASSERT_EQ(alerts.notified.size(), 2u);
        EXPECT_EQ(alerts.notified[0].first.localPort, Port(first));
        EXPECT_EQ(alerts.notified[0].second, remote);
        EXPECT_EQ(alerts.notified[1].first.localPort, Port(uint16_t(first + 1)));
        EXPECT_EQ(alerts.notified[1].second, local);
    }
}

TEST_F(ConnMonitorTest, ACloseRuleClosesOnEveryRefreshButNeverListenOrUdp)
{
    model.SetMonitorRules({LocalPortRule(80, ActionClose)});
    // The rule has no protocol limit, so local port 80 matches the LISTEN row, the connection and
    // the UDP row; the row with local port 81 matches nothing.
    const MibTcpTable tcp = {Listen(80), Tcp(5, 80, 50000), Tcp(5, 81)};
    const MibUdpTable udp = {Udp(80)};
    Read(tcp, udp);
    Read(tcp, udp);

    // One request per read, both for the connection. Unlike an alarm, a close is asked for again
    // while the connection stays in the table.
    ASSERT_EQ(ip.setTcpEntryCalls.size(), 2u);
    for (const MibTcpRow& call : ip.setTcpEntryCalls) {
        EXPECT_EQ(call.dwState, MIB_TCP_STATE_DELETE_TCB);
        EXPECT_EQ(call.dwLocalAddr, kLocal);
        EXPECT_EQ(call.dwLocalPort, Port(80));
        EXPECT_EQ(call.dwRemoteAddr, kPeer);
        EXPECT_EQ(call.dwRemotePort, Port(50000));
    }
    EXPECT_TRUE(alerts.alarms.empty());
    // Listed in the monitor colours all the same: the LISTEN row, the connection and the UDP row.
    for (int row : {0, 1, 3})
        EXPECT_EQ(rows.rows[size_t(row)].colors, (ItemColors{kSpyText, kSpyBack})) << "row " << row;

    // Gone from the table, it is asked no more while it is shown as removed.
    for (int pass = 0; pass < 3; ++pass)
        Read({Listen(80), Tcp(5, 81)}, udp);
    EXPECT_EQ(ip.setTcpEntryCalls.size(), 2u);
}

// The kernel answers a request for a listener's endpoints (remote 0.0.0.0:0) with whatever listens
// there now, so such a request must never leave the model.
bool AsksForAListener(const std::vector<MibTcpRow>& calls)
{
    // Both remote fields have to be zero, as they are in the key of a LISTEN item.
    return std::any_of(calls.begin(), calls.end(),
                       [](const MibTcpRow& row) { return row.dwRemoteAddr == 0 && row.dwRemotePort == 0; });
}

// A vanished item's key no longer carries its state, so it cannot be told from a connection by
// state alone. If such an item were still matched against the rules, its zero remote end would go
// out as a close request.
TEST_F(ConnMonitorTest, ACloseRuleNeverAsksForAListenerThatRestartsWithinLeaveTime)
{
    model.SetMonitorRules({LocalPortRule(9090, ActionClose, RuleTcp)});
    ReadTcp({Listen(9090)});
    ReadTcp({});                                  // the service stops: the LISTEN item vanishes
    ReadTcp({Listen(9090)});                      // and listens again while the old item is shown
    ReadTcp({Listen(9090), Tcp(5, 9090, 50000)}); // its first connection is closed by the rule
    ReadTcp({Listen(9090)});
    ReadTcp({Listen(9090)});

    EXPECT_FALSE(AsksForAListener(ip.setTcpEntryCalls));
    // The one request is for the accepted connection, in the single read that lists it.
    ASSERT_EQ(ip.setTcpEntryCalls.size(), 1u);
    EXPECT_EQ(ip.setTcpEntryCalls[0].dwRemotePort, Port(50000));
}

MibTcp6Row Tcp6(uint32_t state, uint8_t localLast, uint16_t localPort, uint8_t remoteLast,
                uint16_t remotePort)
{
    MibTcp6Row row;
    row.dwState = state;
    row.ucLocalAddr[15] = localLast;
    row.dwLocalPort = Port(localPort);
    // A remoteLast of 0 leaves the remote address as it is, which suits a LISTEN row. Any other
    // value also sets the first byte, so tests can check both ends of the address in a request.
    if (remoteLast != 0) {
        row.ucRemoteAddr[0] = 0x20;
        row.ucRemoteAddr[15] = remoteLast;
    }
    row.dwRemotePort = Port(remotePort);
    return row;
}

// A port rule acts on both families; an IPv4 address field, even 0.0.0.0, never on an IPv6 row
// (whose 32-bit address fields are zero), and an IPv6 one never on an IPv4 row.
TEST_F(ConnMonitorTest, ACloseRuleOnAPortClosesBothFamiliesAndAddressRulesKeepToTheirOwn)
{
    // Each family has a listener and a connection on the same local port, so one rule without
    // address fields is tried on four rows.
    model.SetMonitorRules({LocalPortRule(80, ActionClose, RuleTcp)});
    ip.SetTcp6({Tcp6(MIB_TCP_STATE_LISTEN, 0, 80, 0, 0), Tcp6(MIB_TCP_STATE_ESTAB, 1, 80, 7, 50000)});
    Read({Listen(80), Tcp(5, 80, 50001)});

    ASSERT_EQ(ip.setTcpEntryCalls.size(), 1u);
    EXPECT_EQ(ip.setTcpEntryCalls[0].dwRemotePort, Port(50001));
    ASSERT_EQ(ip.setTcp6EntryCalls.size(), 1u);
    const MibTcp6Row& call = ip.setTcp6EntryCalls[0];
    // Checks the whole IPv6 request: state, both ports, and the address bytes that Tcp6 has set.
    EXPECT_EQ(call.dwState, MIB_TCP_STATE_DELETE_TCB);
    EXPECT_EQ(call.ucLocalAddr[15], 1);
    EXPECT_EQ(call.ucRemoteAddr[0], 0x20);
    EXPECT_EQ(call.ucRemoteAddr[15], 7);
    EXPECT_EQ(call.dwLocalPort, Port(80));
    EXPECT_EQ(call.dwRemotePort, Port(50000));

    // Empties the records, so that the counts below belong to the address rules alone.
    ip.setTcpEntryCalls.clear();
    ip.setTcp6EntryCalls.clear();
    ConnRule anyV4 = LocalPortRule(80, ActionClose, RuleTcp);
    anyV4.useLocalAddr = true; // 0.0.0.0
    ConnRule loopV6 = LocalPortRule(80, ActionClose, RuleTcp);
    Ip6Bytes one{};
    one[15] = 1;
    loopV6.useLocalAddr = true;
    SetRuleLocalAddress(loopV6, IpAddress::V6(one));
    model.SetMonitorRules({anyV4});
    Read({Listen(80), Tcp(5, 80, 50001)});
    // The IPv6 rows have zero in their 32-bit address fields, which equals 0.0.0.0. A comparison
    // without a look at the family would match them and send a request here.
    EXPECT_TRUE(ip.setTcp6EntryCalls.empty());
    EXPECT_TRUE(ip.setTcpEntryCalls.empty()); // the IPv4 connection's local address is not 0.0.0.0
    model.SetMonitorRules({loopV6});
    Read({Listen(80), Tcp(5, 80, 50001)});
    EXPECT_TRUE(ip.setTcpEntryCalls.empty());
    // The IPv6 connection's local address ends in 1, as in the rule. The IPv6 listener, whose last
    // byte is 0, does not match.
    EXPECT_EQ(ip.setTcp6EntryCalls.size(), 1u);
}

TEST_F(ConnMonitorTest, HidingIpv6TakesItsRowsOutAtOnceAndTheCountsFollowTheNextRead)
{
    ip.SetTcp6({Tcp6(MIB_TCP_STATE_ESTAB, 1, 22, 7, 50000)});
    MibUdp6Row udp6;
    udp6.dwLocalPort = Port(53);
    ip.SetUdp6({udp6});
    // Within each block the IPv4 rows come before the IPv6 ones, so the four list rows are TCP,
    // TCP over IPv6, UDP, UDP over IPv6.
    Read({Tcp(5, 40000)}, {Udp(53)});
    ASSERT_EQ(rows.rows.size(), 4u);
    EXPECT_EQ(model.TcpCount(), 2u);
    EXPECT_EQ(model.UdpCount(), 2u);
    EXPECT_TRUE(rows.rows[1].key.IsV6());
    EXPECT_TRUE(rows.rows[3].key.IsV6());

    Ops();
    model.SetShowIpv6(false);
    // The rows are 1 and 3 at first. Deleting row 1 moves the second one up to 2. The block offset
    // falls from 2 to 1 with the TCP item that leaves.
    EXPECT_THAT(Ops(), ElementsAre(OpDelete(1), OpDelete(2)));
    EXPECT_EQ(model.UdpOffset(), 1u);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_FALSE(rows.rows[0].key.IsV6());
    EXPECT_FALSE(rows.rows[1].key.IsV6());
    model.Update();
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(model.TcpCount(), 1u);
    EXPECT_EQ(model.UdpCount(), 1u);

    // Showing IPv6 again draws nothing by itself here; the following read finds the rows unknown
    // and adds them with the new background.
    model.SetShowIpv6(true);
    model.Update();
    EXPECT_EQ(rows.rows.size(), 4u);
    EXPECT_EQ(rows.rows[1].colors, (ItemColors{kTcpText, kNewBack}));
}

TEST_F(ConnMonitorTest, AnItemTheFilterRemovesIsNotAskedForOnThePassThatDropsIt)
{
    model.SetMonitorRules({LocalPortRule(40000, ActionClose)});
    ReadTcp({Tcp(5, 40000)});
    ASSERT_EQ(ip.setTcpEntryCalls.size(), 1u);

    // The filter rule covers the same connection as the closing rule, so both lists have a say in
    // the next pass.
    model.SetFilterRules({LocalPortRule(40000, ActionAlarm)});
    model.ReapplyFilter();
    ReadTcp({Tcp(5, 40000)});
    // The connection is still in the table and still matches the closing rule, yet no request goes
    // out for an item that this pass drops.
    EXPECT_EQ(ip.setTcpEntryCalls.size(), 1u);
    EXPECT_TRUE(model.Items().empty());
    // Still in the table, it comes back as a new item that the rule shows and closes.
    ReadTcp({Tcp(5, 40000)});
    EXPECT_EQ(ip.setTcpEntryCalls.size(), 2u);
}

TEST_F(ConnMonitorTest, SwitchingMonitorOffRestoresTheProtocolColoursAtTheNextRefresh)
{
    model.SetMonitorRules({LocalPortRule(53, ActionAlarm)});
    Read({Tcp(5, 40000)}, {Udp(53)});
    ASSERT_TRUE(model.Item(1).monitored);
    Ops();

    model.Settings().monitorEnabled = false;
    // The setting alone does not repaint anything; the colours change in the read below.
    EXPECT_TRUE(Ops().empty());
    Read({Tcp(5, 40000)}, {Udp(53)});
    // Two redraw pairs, one per protocol, and then the repaint, so the monitor step runs once
    // after both blocks have been refreshed. The background is the plain one, as a monitored item
    // no longer counts as new.
    EXPECT_THAT(Ops(), ElementsAre(OpRedraw(false), OpRedraw(true), OpRedraw(false), OpRedraw(true),
                                   OpColor(1, {kUdpText, kUdpBack}), OpUpdate(1)));
    EXPECT_FALSE(model.Item(1).monitored);
}

TEST_F(ConnMonitorTest, SwitchingARuleFromCloseToAlarmRaisesNoAlarmForMonitoredItems)
{
    model.SetMonitorRules({RemotePortRule(80, ActionClose)});
    ReadTcp({Tcp(5, 40000)});
    // The probe hands out the list and marks it as changed, so an edit of the action in place is
    // seen by the next read.
    ConnModelProbe::MonitorRules(model)[0].action = ActionAlarm;
    ReadTcp({Tcp(5, 40000)});
    // The item was already monitored under the closing rule, and a change of action does not make
    // it newly monitored.
    EXPECT_TRUE(alerts.alarms.empty());
    EXPECT_EQ(ip.setTcpEntryCalls.size(), 1u);
}

TEST_F(ConnMonitorTest, AddToMonitorMarksTheRowAtOnceAndAlarms)
{
    ReadTcp({Tcp(5, 40000), Tcp(5, 40001)});
    Ops();
    model.AddToMonitor(RowRefs({1}));

    ASSERT_EQ(model.MonitorRules().size(), 1u);
    EXPECT_EQ(model.MonitorRules()[0], RuleFromConnection(KeyOf(Tcp(5, 40001))));
    // There is no redraw pair, so the row is marked without a refresh of the table.
    EXPECT_THAT(Ops(), ElementsAre(OpColor(1, {kSpyText, kSpyBack}), OpUpdate(1)));
    EXPECT_THAT(LocalPorts(alerts.alarms), ElementsAre(40001));

    // With Monitor off the rule is still stored, but the row is not marked.
    model.Settings().monitorEnabled = false;
    model.AddToMonitor(RowRefs({0}));
    EXPECT_EQ(model.MonitorRules().size(), 2u);
    EXPECT_TRUE(Ops().empty());
}

TEST_F(ConnMonitorTest, AddToMonitorOnManyRowsFindsEachRowsItemAndTheEarlierRulesAction)
{
    MibTcpTable table;
    // Forty rows whose row number and port are both even or both odd. Odd ones have remote port
    // 443, even ones 80.
    for (uint16_t port = 40000; port < 40040; ++port)
        table.push_back(Tcp(5, port, port % 2 ? 443 : 80));
    ReadTcp(table);
    // Set after the read, so no item has been matched against this rule when the rows are added.
    model.SetMonitorRules({RemotePortRule(443, ActionClose)});

    std::vector<int> selected;
    // Rows 39, 36, 33 down to 0: fourteen rows in falling order, so neither a sorted nor an
    // unbroken selection can be assumed.
    for (int row = 39; row >= 0; row -= 3)
        selected.push_back(row);
    model.AddToMonitor(RowRefs(selected));

    EXPECT_EQ(model.MonitorRules().size(), 1 + selected.size());
    std::vector<uint16_t> closed, alarmed;
    // Odd rows meet the earlier rule for port 443 first and are closed, although their own new
    // rule comes later in the list. Even rows match just their own rule, which raises an alarm.
    for (int row : selected)
        (row % 2 ? closed : alarmed).push_back(uint16_t(40000 + row));
    // Compares the order too: requests and alarms follow the selection.
    EXPECT_EQ(LocalPorts(ip.setTcpEntryCalls), closed);
    EXPECT_EQ(LocalPorts(alerts.alarms), alarmed);
}

TEST_F(ConnMonitorTest, RemoveFromMonitorLeavesAFilteredConnectionListedInProtocolColours)
{
    // The filter would hide this connection; it is listed because the monitor rule matches it.
    model.SetFilterRules({RemotePortRule(80, ActionAlarm)});
    model.SetMonitorRules({RuleFromConnection(KeyOf(Tcp(5, 40000)))});
    ReadTcp({Tcp(5, 40000)});
    ASSERT_TRUE(model.Item(0).visible && model.Item(0).monitored);
    Ops();

    model.RemoveFromMonitor(RowRefs({0}));
    EXPECT_TRUE(model.MonitorRules().empty());
    // The row is repainted but not deleted, although without the monitor rule the filter would
    // hide a new item like it.
    EXPECT_THAT(Ops(), ElementsAre(OpColor(0, {kTcpText, kTcpBack}), OpUpdate(0)));

    // Further reads must not hide it either: the filter is not applied again to an item that is
    // already listed.
    for (int pass = 0; pass < 5; ++pass)
        ReadTcp({Tcp(5, 40000)});
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_TRUE(model.Item(0).visible);
    EXPECT_FALSE(model.Item(0).monitored);
}

TEST_F(ConnMonitorTest, RemoveFromMonitorDeletesOnlyTheFirstRuleWithTheSameFields)
{
    ReadTcp({Tcp(5, 40000)});
    ConnRule made = RuleFromConnection(KeyOf(Tcp(5, 40000)));
    // Differs in protocol and action alone, and still counts as the same rule when a row is
    // removed; a different state, as in otherState below, does not.
    ConnRule otherProtocol = made;
    otherProtocol.protocol = RuleAny;
    otherProtocol.action = ActionClose;
    ConnRule otherState = made;
    otherState.state = MIB_TCP_STATE_TIME_WAIT;
    model.SetMonitorRules({otherState, otherProtocol, made});

    model.RemoveFromMonitor(RowRefs({0}));
    // The second rule is the first with the same fields, so it goes; the exact match behind it
    // stays.
    EXPECT_EQ(model.MonitorRules(), (ConnRuleList{otherState, made}));
    // The rule left with those fields matches, so the row turns monitored.
    EXPECT_TRUE(model.Item(0).monitored);
}

TEST_F(ConnMonitorTest, CloseConnectionSendsDeleteTcbWithTheKeysEndpointsAndAnswersItsResult)
{
    // Makes the fake refuse, so the check below shows that the error is passed on unchanged.
    ip.SetSetTcpEntryResult(EPERM);
    ConnItem item;
    item.key = KeyOf(Tcp(MIB_TCP_STATE_CLOSE_WAIT, 40000, 8080, Ip(192, 168, 1, 9)));
    EXPECT_EQ(model.CloseConnection(item), EPERM);
    ASSERT_EQ(ip.setTcpEntryCalls.size(), 1u);
    const MibTcpRow& call = ip.setTcpEntryCalls[0];
    // The state from the key, CLOSE_WAIT, is not sent. The request carries DELETE_TCB in its
    // place, with the four endpoint fields taken from the key.
    EXPECT_EQ(call.dwState, MIB_TCP_STATE_DELETE_TCB);
    EXPECT_EQ(call.dwLocalAddr, kLocal);
    EXPECT_EQ(call.dwLocalPort, Port(40000));
    EXPECT_EQ(call.dwRemoteAddr, Ip(192, 168, 1, 9));
    EXPECT_EQ(call.dwRemotePort, Port(8080));
}

TEST_F(ConnMonitorTest, MatchingUsesTheCurrentListsEvenWhenTheyChangeBetweenRefreshes)
{
    ConnItem item;
    item.key = KeyOf(Tcp(5, 40000));
    bool close = false;
    // With empty lists an item passes the filter and matches no monitor rule.
    EXPECT_TRUE(model.PassesFilter(item));
    EXPECT_FALSE(model.MatchMonitor(item, close));

    // More rules than are walked, so that the look-up goes through the index.
    for (uint16_t port = 1; port < 30; ++port)
        ConnModelProbe::MonitorRules(model).push_back(LocalPortRule(port, ActionAlarm));
    // A read with the long list in use, so that an index made from these 29 rules may exist when
    // the next rule is added.
    ReadTcp({Tcp(5, 40000)});
    // Added after that read. A look-up through an index that was not rebuilt would miss it.
    ConnModelProbe::MonitorRules(model).push_back(LocalPortRule(40000, ActionClose));
    model.SetFilterRules({LocalPortRule(40000, ActionAlarm)});
    EXPECT_FALSE(model.PassesFilter(item));
    EXPECT_TRUE(model.MatchMonitor(item, close));
    EXPECT_TRUE(close);

    ConnModelProbe::ViewMode(model) = ConnModel::ModeUdp;
    model.Settings().filterEnabled = false;
    // The view mode counts even with the filter switched off: a TCP item does not pass in UDP
    // mode.
    EXPECT_FALSE(model.PassesFilter(item));
    ConnModelProbe::ViewMode(model) = ConnModel::ModeTcp;
    EXPECT_TRUE(model.PassesFilter(item));
}

struct RefusalCase
{
    int error;
    bool refusal;
    std::string text;
};

TEST_F(ConnMonitorTest, CloseRefusalsSayWhyAndWhatWouldAllowIt)
{
    // An error can be no refusal and have no text, as with 0 and ENOENT. A missing permission gets
    // a hint about the capability, another refusal just the system's message.
    const RefusalCase cases[] = {
        {0, false, ""},
        {ENOENT, false, ""}, // already gone: nothing to report
        {EPERM, true,
         "Close Connection: " + std::string(strerror(EPERM)) +
             ". Closing connections needs the network administration capability (CAP_NET_ADMIN), which "
             "this program does not have."},
        {EOPNOTSUPP, true, "Close Connection: " + std::string(strerror(EOPNOTSUPP))},
    };
    for (const RefusalCase& c : cases) {
        EXPECT_EQ(IsCloseRefusal(c.error), c.refusal) << c.error;
        EXPECT_EQ(CloseRefusalText(c.error), c.text) << c.error;
    }
}

struct StatusCase
{
    size_t filterRules;
    bool filterEnabled;
    size_t monitorRules;
    bool monitorEnabled;
    const char* expected;
};

// Prints the expected line, which identifies a failing case better than raw bytes would.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.expected;
}

class StatusLine : public ConnModelTest, public testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusLine, ShowsCountsRulesInUseAndTheTime)
{
    // The status line shows local time, so the zone is fixed to UTC; tzset makes the C library
    // take up the new value. Without this the expected hour would depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    const StatusCase c = GetParam();
    // The repeated row gives two TCP items but a count of three, and three is what the line must
    // show.
    Read({Tcp(5, 40000), Tcp(5, 40001), Tcp(5, 40001)}, {Udp(53)});
    // Only the number of rules matters, so one rule is repeated. It is set after the read and
    // therefore has no effect on the items.
    ConnModelProbe::FilterRules(model).assign(c.filterRules, LocalPortRule(1, ActionAlarm));
    ConnModelProbe::MonitorRules(model).assign(c.monitorRules, LocalPortRule(2, ActionAlarm));
    model.Settings().filterEnabled = c.filterEnabled;
    model.Settings().monitorEnabled = c.monitorEnabled;
    // A whole number of days, 365, plus 13:04:05. The days do not appear in the line.
    const std::time_t now = 86400 * 365 + 13 * 3600 + 4 * 60 + 5;
    EXPECT_EQ(model.StatusText(now), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ConnModel, StatusLine,
    testing::Values(
        StatusCase{0, true, 0, true, "Connections: TCP: 3; UDP: 1; Updated: 13:04:05"},
        StatusCase{3, false, 0, true, "Connections: TCP: 3; UDP: 1; Updated: 13:04:05"},
        StatusCase{3, true, 0, true, "Connections: TCP: 3; UDP: 1; Filter: 3; Updated: 13:04:05"},
        StatusCase{0, true, 2, true, "Connections: TCP: 3; UDP: 1; Monitor: 2; Updated: 13:04:05"},
        StatusCase{1, true, 2, false, "Connections: TCP: 3; UDP: 1; Filter: 1; Updated: 13:04:05"},
        StatusCase{4, true, 5, true,
                   "Connections: TCP: 3; UDP: 1; Filter: 4; Monitor: 5; Updated: 13:04:05"}),
    [](const auto& info) {
        const StatusCase& c = info.param;
        // The Off parts are needed for unique names: two cases have three filter rules and no
        // monitor rules, and differ only in whether the filter is on.
        return "Filter" + std::to_string(c.filterRules) + (c.filterEnabled ? "" : "Off") + "Monitor" +
               std::to_string(c.monitorRules) + (c.monitorEnabled ? "" : "Off");
    });

} // namespace
} // namespace corvale::test
