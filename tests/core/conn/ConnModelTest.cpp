// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnModelFixture.h"
#include "ReferenceConnModel.h"
#include "core/conn/ConnModelErrors.h"

#include <cerrno>

namespace corvale::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A LISTEN row may carry arbitrary remote fields. The model zeroes them in the key, or each change
// would look like one connection closing and another opening.
TEST_F(ConnModelTest, ListenRowWhoseRemoteFieldsChangeStaysOneItem)
{
    MibTcpRow listen = Listen(22);
    listen.dwRemoteAddr = Ip(1, 2, 3, 4);
    listen.dwRemotePort = Port(999);
    Read({listen});
    listen.dwRemoteAddr = Ip(5, 6, 7, 8);
    listen.dwRemotePort = Port(1234);
    Read({listen});

    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(model.Item(0).key.remoteAddr, 0u);
    EXPECT_EQ(model.Item(0).key.remotePort, 0u);
    EXPECT_FALSE(model.Item(0).closed);
    // Counts over both reads, as nothing has taken the recorded calls in between.
    EXPECT_EQ(std::count_if(rows.ops.begin(), rows.ops.end(),
                            [](const RowOp& op) { return op.kind == RowOp::Add; }),
              1);
}

// The state is part of a TCP key, so the same endpoints in a new state are a different item.
TEST_F(ConnModelTest, StateChangeClosesTheOldItemAndAddsTheNewOneInTheSameRefresh)
{
    ReadTcp({Tcp(MIB_TCP_STATE_ESTAB, 40000)});
    Ops();
    ReadTcp({Tcp(MIB_TCP_STATE_TIME_WAIT, 40000)});

    // The new item goes in at its table row, 0, and pushes the old one to 1. Additions come
    // between the redraw calls and the vanished marks after them, so those marks already use the
    // shifted index.
    std::vector<RowOp> expected = {OpRedraw(false),
                                   OpAdd(0, KeyOf(Tcp(MIB_TCP_STATE_TIME_WAIT, 40000)), {kTcpText, kNewBack}),
                                   OpRedraw(true)};
    for (const RowOp& op : OpsVanished(1, kTcpText))
        expected.push_back(op);
    EXPECT_THAT(Ops(), ElementsAreArray(expected));
    ASSERT_EQ(model.Items().size(), 2u);
    EXPECT_EQ(model.Item(0).key.state, MIB_TCP_STATE_TIME_WAIT);
    EXPECT_TRUE(model.Item(1).closed);
    // A vanished TCP item loses its state in the key, so its old state cannot be read from it
    // later.
    EXPECT_EQ(model.Item(1).key.state, 0u);
    EXPECT_EQ(rows.rows[1].texts.at(ColStatus), "N/A");
}

// The ageing pass (0 = the one that created or first missed the item) at which the new colour
// goes and at which a vanished item is dropped.
struct HighlightCase
{
    uint32_t refreshTime;
    uint32_t leaveTime;
    // Leave time divided by refresh time, rounded up: 3 / 2 gives pass 2, and 0 / 1 gives pass 0,
    // the very pass that adds the item.
    int newColourLostAt;
    // One pass earlier than the colour loss, but not below 0: refresh 2 and leave 3 give pass 1,
    // refresh 5 and leave 3 give pass 0.
    int droppedAt;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, so it must
// stay in the namespace of HighlightCase.
void PrintTo(const HighlightCase& c, std::ostream* out)
{
    *out << "refresh " << c.refreshTime << " leave " << c.leaveTime;
}

class HighlightTimes : public ConnModelTest, public testing::WithParamInterface<HighlightCase>
{
};

TEST_P(HighlightTimes, FollowRefreshAndLeaveTime)
{
    const HighlightCase c = GetParam();
    model.Settings().refreshTime = c.refreshTime;
    model.Settings().leaveTime = c.leaveTime;
    const MibTcpTable table = {Tcp(MIB_TCP_STATE_ESTAB, 40000)};

    int lostAt = -1;
    // Stops at the first pass that repaints the row in plain TCP colours. If that does not happen
    // within ten passes lostAt stays -1 and the check below fails instead of looping on.
    for (int pass = 0; pass < 10 && lostAt < 0; ++pass) {
        ReadTcp(table);
        for (const RowOp& op : Ops()) {
            if (op == OpColor(0, {kTcpText, kTcpBack}))
                lostAt = pass;
        }
    }
    EXPECT_EQ(lostAt, c.newColourLostAt);

    int droppedAt = -1;
    for (int pass = 0; pass < 10 && droppedAt < 0; ++pass) {
        // The loop before ended with the item in plain colours, so from here on the passes measure
        // the time since it vanished.
        ReadTcp({});
        const std::vector<RowOp> ops = Ops();
        if (pass == 0) {
            // Skips the redraw pair and compares the three vanished calls. They are made even when
            // the same pass drops the item, as with refresh 3 and leave 3, where the deletion
            // follows them.
            EXPECT_EQ(std::vector<RowOp>(ops.begin() + 2, ops.begin() + 5), OpsVanished(0, kTcpText));
        }
        // back() needs a non-empty list, which holds because a successful refresh records at least
        // its redraw pair. A deletion comes after everything else in the pass.
        if (ops.back() == OpDelete(0))
            droppedAt = pass;
        else
            EXPECT_EQ(model.Items().size(), 1u);
    }
    EXPECT_EQ(droppedAt, c.droppedAt);
    EXPECT_TRUE(model.Items().empty());
}

// The cases cover a leave time that is a multiple of the refresh time, one that is not, one that
// is shorter, and zero.
INSTANTIATE_TEST_SUITE_P(ConnModel, HighlightTimes,
                         testing::Values(HighlightCase{1, 3, 3, 2}, HighlightCase{1, 0, 0, 0},
                                         HighlightCase{2, 3, 2, 1}, HighlightCase{3, 3, 1, 0},
                                         HighlightCase{5, 3, 1, 0}, HighlightCase{2, 4, 2, 1}),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores; the two times give, for example, Refresh2Leave3.
                             return "Refresh" + std::to_string(info.param.refreshTime) + "Leave" +
                                    std::to_string(info.param.leaveTime);
                         });

TEST_F(ConnModelTest, ItemHiddenByTheFilterButMatchingAMonitorRuleIsInsertedVisible)
{
    model.SetFilterRules({RemotePortRule(80, ActionAlarm)});
    model.SetMonitorRules({RemotePortRule(80, ActionAlarm)});
    const MibTcpRow row = Tcp(MIB_TCP_STATE_ESTAB, 40000);
    ReadTcp({row, Tcp(MIB_TCP_STATE_ESTAB, 40001, 443)});

    // The port-80 row is listed although the filter hides it; the monitor step then marks it.
    EXPECT_THAT(Ops(),
                ElementsAre(OpRedraw(false), OpAdd(0, KeyOf(row), {kTcpText, kNewBack}),
                            OpAdd(1, KeyOf(Tcp(MIB_TCP_STATE_ESTAB, 40001, 443)), {kTcpText, kNewBack}),
                            OpRedraw(true), OpColor(0, {kSpyText, kSpyBack}), OpUpdate(0)));
    EXPECT_TRUE(model.Item(0).monitored);
    // Becoming monitored also ends the new state, so the monitor colours replace the new
    // background at once.
    EXPECT_FALSE(model.Item(0).isNew);
}

TEST_F(ConnModelTest, NewItemsLandAtTheirTableRowAndTheListIndexCountsVisibleRowsOnly)
{
    model.SetFilterRules({LocalPortRule(40001, ActionAlarm)});
    // Five items but four list rows: port 40001 is hidden, and UDP port 53 is therefore item 3 and
    // list row 2.
    Read({Tcp(5, 40000), Tcp(5, 40001), Tcp(5, 40003)}, {Udp(53), Udp(68)});
    Ops();
    // Row 2 of the new read is unknown: it goes to index 2, list row 1 (item 1 is hidden).
    Read({Tcp(5, 40000), Tcp(5, 40001), Tcp(5, 40002), Tcp(5, 40003)}, {Udp(53), Udp(67), Udp(68)});

    EXPECT_THAT(Ops(), ElementsAre(OpRedraw(false), OpAdd(1, KeyOf(Tcp(5, 40002)), {kTcpText, kNewBack}),
                                   OpRedraw(true), OpRedraw(false),
                                   // UDP row 1 lands after the three listed TCP rows and UDP row 0.
                                   OpAdd(4, KeyOf(Udp(67)), {kUdpText, kNewBack}), OpRedraw(true)));
    ExpectBlocksHold(4, 3);
    // Array positions include the hidden item: UDP table row 1 follows four TCP items and becomes
    // item 4 + 1 = 5, while its list row is 3 + 1 = 4.
    EXPECT_EQ(model.Item(2).key.localPort, Port(40002));
    EXPECT_EQ(model.Item(5).key.localPort, Port(67));
    ExpectRowsAreVisibleItems();
}

// The hidden UDP item has no list row to delete, so it stays in the array behind the TCP block.
TEST_F(ConnModelTest, TcpOnlyDeletesVisibleUdpRowsKeepsHiddenUdpItemsAndTheUdpCount)
{
    model.SetFilterRules({LocalPortRule(68, ActionAlarm, RuleUdp)});
    Read({Tcp(5, 40000)}, {Udp(53), Udp(67), Udp(68)});
    Ops();
    const int udpReads = ip.udpReads;

    // Sets the bare field, so that the removal and the refresh are the two explicit calls that
    // follow.
    ConnModelProbe::ViewMode(model) = ConnModel::ModeTcp;
    model.RemoveProtocol(true);
    model.Update();

    const std::vector<RowOp> ops = Ops();
    // The visible UDP rows are list rows 1 and 2. Once row 1 is deleted the next one moves up to
    // 1, hence the same index twice.
    EXPECT_EQ(std::vector<RowOp>(ops.begin(), ops.begin() + 2),
              (std::vector<RowOp>{OpDelete(1), OpDelete(1)}));
    ExpectBlocksHold(1, 1);
    EXPECT_EQ(model.Item(1).key.localPort, Port(68));
    EXPECT_FALSE(model.Item(1).visible);
    // In this mode the UDP table is not read, so the count keeps the value of the last UDP read,
    // the hidden row included.
    EXPECT_EQ(model.UdpCount(), 3u);
    EXPECT_EQ(ip.udpReads, udpReads);
    ExpectRowsAreVisibleItems();
}

TEST_F(ConnModelTest, AnEmptyTableMarksEveryItemOfThatBlockClosed)
{
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {Udp(53)});
    Ops();
    // Only the TCP table is read here, which is why the UDP item must stay open.
    ReadTcp({});

    std::vector<RowOp> expected = {OpRedraw(false), OpRedraw(true)};
    for (int i : {0, 1})
        for (const RowOp& op : OpsVanished(i, kTcpText))
            expected.push_back(op);
    EXPECT_THAT(Ops(), ElementsAreArray(expected));
    EXPECT_TRUE(model.Item(0).closed && model.Item(1).closed);
    EXPECT_FALSE(model.Item(2).closed);
    // The counter follows the table just read and not the array, which still holds both vanished
    // items.
    EXPECT_EQ(model.TcpCount(), 0u);
}

TEST_F(ConnModelTest, AFailedReadChangesNothing)
{
    Read({Tcp(5, 40000)}, {Udp(53)});
    Ops();
    // A copy and not a reference, since it has to keep the state from before the failing pass.
    const std::vector<ConnItem> before = model.Items();

    // Hands over a row together with the error: a model that looked at the rows before the result
    // would add port 40001.
    ip.SetTcp({Tcp(5, 40001)}, ENOMEM);
    ip.SetUdp({}, ENOBUFS);
    model.Update();

    // Not even the redraw pair is sent when a read fails.
    EXPECT_TRUE(Ops().empty());
    ASSERT_EQ(model.Items().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(SameKey(model.Item(i).key, before[i].key));
        // A failed read does not count as an ageing pass either, so highlights last as long as if
        // it had not taken place.
        EXPECT_EQ(model.Item(i).newAge, before[i].newAge);
    }
    EXPECT_EQ(model.TcpCount(), 1u);
    EXPECT_EQ(model.UdpCount(), 1u);
    EXPECT_TRUE(ip.lastSorted);
}

// Sockets bound with SO_REUSEPORT give rows with equal keys; all but the first are left out, the
// counters still count every row of the table.
TEST_F(ConnModelTest, RepeatedRowsKeepTheFirstAndTheCountsStayRaw)
{
    // Differs from the first LISTEN row in the remote port alone, which the key sets to zero, so
    // both rows give one key.
    MibTcpRow listenAgain = Listen(80);
    listenAgain.dwRemotePort = Port(7);
    const MibTcpTable tcp = {Listen(80), listenAgain, Tcp(5, 40000), Tcp(5, 40000)};
    const MibUdpTable udp = {Udp(53), Udp(53), Udp(5353), Udp(5353), Udp(5353)};

    // Four TCP rows reduce to two keys and five UDP rows to two as well, before any diff sees
    // them.
    const ConnSnapshot snapshot = ConnModel::SnapshotFromTable(tcp);
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].remotePort, 0u);
    EXPECT_EQ(ConnModel::SnapshotFromTable(udp).size(), 2u);

    // Several passes over the same tables, so that a repeated row that was taken for a new or a
    // vanished item would show up.
    for (int pass = 0; pass < 3; ++pass)
        Read(tcp, udp);
    ExpectBlocksHold(2, 2);
    EXPECT_EQ(model.TcpCount(), 4u);
    EXPECT_EQ(model.UdpCount(), 5u);
    for (const ConnItem& item : model.Items())
        EXPECT_FALSE(item.closed);
    ExpectRowsAreVisibleItems();
}

// Why the repeated rows are dropped: diffed as they come, a repeated UDP row pads the UDP block
// with a zero TCP-flagged item, and a repeated TCP row puts a TCP item inside the UDP block.
TEST(ConnModelReference, RepeatedRowsCorruptTheLiteralArray)
{
    FakeIpHelper ip;
    RecordingRowSink rows;
    RecordingErrorSink errors;
    RecordingAlertSink alerts;
    ReferenceConnModel literal(ip, rows, errors, alerts);

    // Port 53 goes to index 0 and its repeat adds nothing. Port 5353 is table row 2 while the
    // array has one item, so index 1 is filled with an empty one.
    ip.SetUdp({Udp(53), Udp(53), Udp(5353)});
    literal.RefreshUdp();
    ASSERT_EQ(literal.Items().size(), 3u);
    EXPECT_EQ(literal.Item(1).key.localPort, 0u);
    EXPECT_EQ(literal.Item(1).key.udp, 0);

    // Port 40000 goes in at 0 and moves UDP port 53 to 1; its repeat adds nothing, and port 40001
    // goes in at its table row, 2. The offset counts two insertions, so index 1, still UDP, now
    // lies below it.
    ip.SetTcp({Tcp(5, 40000), Tcp(5, 40000), Tcp(5, 40001)});
    literal.RefreshTcp();
    EXPECT_EQ(literal.UdpOffset(), 2u);
    EXPECT_EQ(literal.Item(1).key.udp, 1); // a UDP item in the TCP block
    EXPECT_EQ(literal.Item(2).key.localPort, Port(40001));
}

// A UDP key ignores the state, so the closed item of a socket that comes back within Leave Time
// still answers for it; the fresh item follows once the closed one is dropped.
TEST_F(ConnModelTest, UdpSocketThatReappearsWithinLeaveTimeWaitsForItsClosedItem)
{
    ReadUdp({Udp(53)});
    ReadUdp({});
    ASSERT_TRUE(model.Item(0).closed);
    Ops();

    ReadUdp({Udp(53)});
    // The row of the table matches the closed item, so no item is added, and the closed one is not
    // reopened.
    EXPECT_THAT(Ops(), ElementsAre(OpRedraw(false), OpRedraw(true)));
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_TRUE(model.Item(0).closed);

    ReadUdp({Udp(53)});
    // The deletion comes after the comparison with the table. During that comparison the old item
    // still stood for the key, so the socket gets its new item one read later.
    EXPECT_THAT(Ops(), ElementsAre(OpRedraw(false), OpRedraw(true), OpDelete(0)));
    EXPECT_TRUE(model.Items().empty());

    ReadUdp({Udp(53)});
    EXPECT_THAT(Ops(),
                ElementsAre(OpRedraw(false), OpAdd(0, KeyOf(Udp(53)), {kUdpText, kNewBack}), OpRedraw(true)));
    EXPECT_FALSE(model.Item(0).closed);
}

TEST_F(ConnModelTest, ReapplyFilterClosesHiddenItemsAndRequeuesItemsNoLongerHidden)
{
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {Udp(53)});
    model.SetFilterRules({LocalPortRule(40001, ActionAlarm)});
    model.ReapplyFilter();
    model.Update();
    // Item 1 is still in the table, but closed with removedAge = Leave Time it goes at once.
    ExpectBlocksHold(1, 1);
    ExpectRowsAreVisibleItems();

    // The old item is gone, so the row enters again as a new one, this time hidden by the rule: it
    // takes a place in the array but none in the list.
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {Udp(53)});
    ExpectBlocksHold(2, 1);
    EXPECT_FALSE(model.Item(1).visible);
    Ops();

    ConnModelProbe::FilterRules(model).clear();
    model.ReapplyFilter();
    // A hidden item that passes the changed rules is taken out right away, so that the next read
    // finds its row unknown and inserts it as a visible item.
    ExpectBlocksHold(1, 1);
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {Udp(53)});
    const std::vector<RowOp> ops = Ops();
    // Position 0 is the redraw call of the read. Taking out the hidden item recorded nothing,
    // since it had no list row.
    EXPECT_EQ(ops[1], OpAdd(1, KeyOf(Tcp(5, 40001)), {kTcpText, kNewBack}));
    ExpectRowsAreVisibleItems();
}

TEST_F(ConnModelTest, ClearListDeletesRowZeroForEveryVisibleItemAndKeepsTheArray)
{
    model.SetFilterRules({LocalPortRule(53, ActionAlarm)});
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {Udp(53), Udp(67)});
    Ops();
    model.ClearList();
    // Three of the four items are visible. Deleting row 0 moves the next one up, so the index is
    // the same each time.
    EXPECT_THAT(Ops(), ElementsAre(OpDelete(0), OpDelete(0), OpDelete(0)));
    EXPECT_EQ(model.Items().size(), 4u);
    EXPECT_EQ(model.CountVisible(-1), 0u);
}

TEST_F(ConnModelTest, CountVisibleAndRowItemSkipHiddenItems)
{
    model.SetFilterRules({LocalPortRule(40001, ActionAlarm)});
    Read({Tcp(5, 40000), Tcp(5, 40001), Tcp(5, 40002)}, {Udp(53)});
    // Counts the visible items before the given index. Item 1 is hidden, so index 2 gives 1; -1
    // and an index past the end both count the whole array.
    EXPECT_EQ(model.CountVisible(0), 0u);
    EXPECT_EQ(model.CountVisible(2), 1u);
    EXPECT_EQ(model.CountVisible(-1), 3u);
    EXPECT_EQ(model.CountVisible(99), 3u);
    EXPECT_EQ(model.RowItem(0), 0);
    // The reverse direction, from list row to array index: row 1 is item 2 because item 1 has no
    // row. A row outside the list gives -1.
    EXPECT_EQ(model.RowItem(1), 2);
    EXPECT_EQ(model.RowItem(2), 3);
    EXPECT_EQ(model.RowItem(3), -1);
    EXPECT_EQ(model.RowItem(-1), -1);
    // The batch form answers in the order asked, with rows unsorted, repeated or out of range.
    EXPECT_EQ(model.RowItems({2, -1, 0, 3, 1, 0}), (std::vector<int64_t>{3, -1, 0, -1, 2, 0}));
}

TEST_F(ConnModelTest, RemoveProtocolReportsBlockBoundsBeyondTheArray)
{
    Read({Tcp(5, 40000), Tcp(5, 40001)}, {});
    Ops();
    // Makes the TCP block claim five items while the array holds two.
    ConnModelProbe::UdpOffset(model) = 5;
    model.RemoveProtocol(false);

    EXPECT_THAT(Ops(), ElementsAre(OpDelete(0), OpDelete(0)));
    EXPECT_TRUE(model.Items().empty());
    ASSERT_EQ(errors.messages.size(), 1u);
    // Each of the two removals lowers both the block end and the offset by one, so 5 has become 3
    // by the time the array is empty and the mismatch is reported.
    EXPECT_EQ(errors.messages[0],
              "An internal error has occurred.\t\nPlease report it to support@brimwell.example.\t\n"
              "\t\nfile: ConnView\t\nRemoveProtocol(Udp = 0)\t\nnBeg = 0, nEnd = 3, nVis = 0"
              "\t\nm_dwUdpOffset = 3, m_arrItem.Size = 0");
}

TEST_F(ConnModelTest, SetItemColorReportsARowBeyondTheListAndLeavesTheColour)
{
    model.SetMonitorRules({RemotePortRule(80, ActionAlarm)});
    ReadTcp({Tcp(5, 40000)});
    model.ClearList();
    Ops();
    // The monitored item has no row any more; turning Monitor off recolours list row 0.
    model.Settings().monitorEnabled = false;
    ReadTcp({Tcp(5, 40000)});

    // The colour call is left out for the missing row, but the update call for it is still made.
    EXPECT_THAT(Ops(), ElementsAre(OpRedraw(false), OpRedraw(true), OpUpdate(0)));
    EXPECT_THAT(errors.messages, ElementsAre(SetItemColorErrorText(0, 0)));
    // Spells the text out as well; the check before it compares with the helper's own output and
    // would not notice a change in its wording.
    EXPECT_EQ(errors.messages[0],
              "An internal error has occurred.\t\nPlease report it to support@brimwell.example.\t\n"
              "\t\nfile: ConnView\t\nSetItemColor(item = 0, ...)\t\nm_pListCtrl->GetItemCount() = 0");
}

TEST_F(ConnModelTest, AddToFilterDropsUnmonitoredRowsAtOnceAndLeavesMonitoredOnesToTheNextPass)
{
    model.SetMonitorRules({RemotePortRule(443, ActionAlarm)});
    ip.SetTcp({Tcp(5, 40000), Tcp(5, 40001, 443)});
    model.Update();
    Ops();

    model.AddToFilter(RowRefs({0, 1}));
    model.Update();
    // Both selected rows get a rule, in the order of the selection, including the one that stays
    // listed because it is monitored.
    ASSERT_EQ(model.FilterRules().size(), 2u);
    EXPECT_EQ(model.FilterRules()[0], RuleFromConnection(KeyOf(Tcp(5, 40000))));
    // The unmonitored row leaves in the refresh that Add to filter runs; the monitored one stays.
    ExpectBlocksHold(1, 0);
    EXPECT_EQ(model.Item(0).key.remotePort, Port(443));
    EXPECT_TRUE(model.Item(0).visible);
    ExpectRowsAreVisibleItems();
}

} // namespace
} // namespace corvale::test
