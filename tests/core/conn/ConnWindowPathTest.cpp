// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the model that the window's thread shares with workers: the table read planned on
// one thread and made on another, the filter list's lock, the key index that maps list rows to
// items, and closing many connections.

#include "ConnModelFixture.h"
#include "core/conn/ConnCloser.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

namespace corvale::test {
namespace {

using ::testing::ElementsAre;

struct PlanCase
{
    const char* name;
    int mode;
    bool showTcp, showUdp;
    bool readsTcp, readsUdp;
};

class ConnReadPlan : public ConnModelTest, public ::testing::WithParamInterface<PlanCase>
{
};

TEST_P(ConnReadPlan, AsksForTheTablesTheModeAndSwitchesShow)
{
    const PlanCase& c = GetParam();
    model.Settings().showTcp = c.showTcp;
    model.Settings().showUdp = c.showUdp;
    model.SetViewMode(c.mode);
    const ConnTableRead read = model.PlanRead();
    EXPECT_EQ(read.tcp, c.readsTcp);
    EXPECT_EQ(read.udp, c.readsUdp);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ConnReadPlan,
    ::testing::Values(PlanCase{"AllBoth", ConnModel::ModeAll, true, true, true, true},
                      PlanCase{"AllUdpOff", ConnModel::ModeAll, true, false, true, false},
                      PlanCase{"AllTcpOff", ConnModel::ModeAll, false, true, false, true},
                      PlanCase{"TcpOnlyWithTcpOff", ConnModel::ModeTcp, false, true, true, false},
                      PlanCase{"UdpOnly", ConnModel::ModeUdp, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The read runs on a thread of its own while the window's thread switches to UDP only: the TCP
// table it brings is not applied and leaves the TCP count alone, the UDP table is.
TEST_F(ConnModelTest, AReadAppliedAfterAModeSwitchLeavesOutTheTableNoLongerShown)
{
    Read({Tcp(5, 40000)}, {Udp(53)});
    Ops();
    ip.SetTcp({Tcp(5, 40000), Tcp(5, 40001), Tcp(5, 40002)});
    ip.SetUdp({Udp(53), Udp(67)});
    ip.HoldReads();

    ConnTableRead read = model.PlanRead();
    std::thread worker([&] { read.Read(ip); });
    ASSERT_TRUE(ip.WaitForHeldRead());
    model.SetViewMode(ConnModel::ModeUdp); // drops the TCP row while the read waits
    ip.Release();
    worker.join();
    EXPECT_EQ(read.tcpCount, 3u);
    model.ApplyRead(read);

    EXPECT_EQ(model.TcpCount(), 1u);
    EXPECT_EQ(model.UdpCount(), 2u);
    ExpectBlocksHold(0, 2);
    ExpectRowsAreVisibleItems();
}

TEST_F(ConnModelTest, AFailedReadIsNotApplied)
{
    Read({Tcp(5, 40000)}, {Udp(53)});
    ip.SetTcp({}, ENOMEM);
    ip.SetUdp({Udp(53), Udp(67)});
    ConnTableRead read = model.PlanRead();
    read.Read(ip);
    model.ApplyRead(read);
    EXPECT_EQ(model.TcpCount(), 1u);
    EXPECT_EQ(model.UdpCount(), 2u);
    ExpectBlocksHold(1, 2);
}

// The logging thread reads the filter list inside VisitFilterRules; a replacement of the list on
// the window's thread must wait until that read is over.
TEST_F(ConnModelTest, ReplacingTheFilterListWaitsForAReaderOnAnotherThread)
{
    model.SetFilterRules({LocalPortRule(22, ActionAlarm)});
    std::promise<void> inside;
    std::promise<void> leave;
    std::shared_future<void> mayLeave = leave.get_future().share();
    size_t seen = 0;
    std::thread logger([&] {
        model.VisitFilterRules([&](const ConnRuleList& rules) {
            inside.set_value();
            mayLeave.wait();
            seen = rules.size();
        });
    });
    inside.get_future().wait();

    std::atomic<bool> replaced{false};
    std::thread window([&] {
        model.SetFilterRules({});
        replaced = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(replaced) << "the list was replaced under the reader";
    leave.set_value();
    logger.join();
    window.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(model.FilterRules().empty());
}

// A connection that vanished is still listed as removed when the same connection appears again:
// two rows carry the same key, and each must lead to its own item.
TEST_F(ConnModelTest, RowsWithAlikeKeysLeadToTheirOwnItems)
{
    const MibTcpRow conn = Tcp(5, 40000);
    ReadTcp({conn, Tcp(5, 40001)});
    ReadTcp({Tcp(5, 40001)});       // 40000 vanishes: state 0, still listed
    ReadTcp({conn, Tcp(5, 40001)}); // and comes back as a new item
    ASSERT_EQ(rows.rows.size(), 3u);
    ASSERT_TRUE(SameKey(rows.rows[0].key, rows.rows[1].key));

    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model.ItemOfRow(row, rows.rows[size_t(row)].key), model.RowItem(row)) << row;
    // The new item goes in at its table position, before the vanished one.
    EXPECT_EQ(model.Items()[size_t(model.ItemOfRow(0, KeyOf(conn)))].key.state,
              uint32_t(MIB_TCP_STATE_ESTAB));
    EXPECT_EQ(model.Items()[size_t(model.ItemOfRow(1, KeyOf(conn)))].key.state, 0u);
    EXPECT_EQ(model.ItemOfRow(0, KeyOf(Tcp(5, 40999))), -1);

    // Close Connection asks for both, the vanished one with its last endpoints.
    const std::vector<ConnKey> keys = model.KeysToClose(RowRefs({0, 1}));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].localPort, Port(40000));
    EXPECT_EQ(keys[1].localPort, Port(40000));
}

TEST_F(ConnModelTest, KeysToCloseLeaveOutListenersAndUdp)
{
    Read({Tcp(5, 40000), Listen(21), Tcp(8, 40001)}, {Udp(53)});
    const std::vector<ConnKey> keys = model.KeysToClose(RowRefs({0, 1, 2, 3}));
    std::vector<uint32_t> ports;
    for (const ConnKey& key : keys)
        ports.push_back(key.localPort);
    EXPECT_THAT(ports, ElementsAre(Port(40000), Port(40001)));
}

// A rule taken out by Remove from monitor must count again when the same list is set once more.
TEST_F(ConnModelTest, ARuleRemovedRowByRowMatchesAgainWhenTheListIsSetAgain)
{
    const ConnRuleList list = {RuleFromConnection(KeyOf(Tcp(5, 40000)))};
    model.SetMonitorRules(list);
    ReadTcp({Tcp(5, 40000)});
    ASSERT_TRUE(model.Items()[0].monitored);
    model.RemoveFromMonitor(RowRefs({0}));
    ASSERT_FALSE(model.Items()[0].monitored);

    model.SetMonitorRules(list);
    ReadTcp({Tcp(5, 40000)});
    EXPECT_TRUE(model.Items()[0].monitored);
}

TEST(ConnCloser, ClosesInOrderTellsTheFirstRefusalAndStopsWhenAsked)
{
    FakeIpHelper ip;
    std::vector<ConnKey> keys;
    for (uint16_t port = 40000; port < 40005; ++port)
        keys.push_back(KeyOf(Tcp(5, port)));
    std::vector<int> answers = {ENOENT, EPERM, EACCES, 0, 0};
    size_t call = 0;
    ip.onSetTcpEntry = [&](const MibTcpRow& row) {
        EXPECT_EQ(row.dwState, uint32_t(MIB_TCP_STATE_DELETE_TCB));
        return answers[call++];
    };
    std::atomic<bool> stop{false};
    std::vector<size_t> progress;
    CloseOutcome outcome = CloseConnections(ip, keys, stop, [&](size_t done) { progress.push_back(done); });
    EXPECT_EQ(outcome.done, 5u);
    EXPECT_EQ(outcome.firstRefusal, EPERM) << "a connection already gone is no refusal";
    EXPECT_THAT(progress, ElementsAre(1u, 2u, 3u, 4u, 5u));
    ASSERT_EQ(ip.setTcpEntryCalls.size(), 5u);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(ip.setTcpEntryCalls[i].dwLocalPort, keys[i].localPort);

    call = 0;
    answers = {0, 0, 0, 0, 0};
    ip.setTcpEntryCalls.clear();
    outcome = CloseConnections(ip, keys, stop, [&](size_t done) { stop = done == 2; });
    EXPECT_EQ(outcome.done, 2u);
    EXPECT_EQ(outcome.firstRefusal, 0);
    EXPECT_EQ(ip.setTcpEntryCalls.size(), 2u);
}

} // namespace
} // namespace corvale::test
