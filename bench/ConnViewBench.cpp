// SPDX-License-Identifier: GPL-3.0-or-later
// The connections view on a big server: 100,000 sockets (90,000 TCP, 10,000 UDP) with 1% of them
// replaced on every refresh, through the fake IpHelper, shown offscreen. Measured: the time the UI
// thread spends per refresh, the repaint included, with the tables read in line and on the worker;
// and the same sorted by a column, or searched, beside a plain view, refreshed in turn, as a ratio
// per round; and 20,000 sockets with the owner and traffic columns shown beside a view without them.
#include "ViewBenchSupport.h"
#include "core/conn/AddressText.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;

// Sorted socket ids with room between them, so that new sockets land all over the table.
class SocketIds
{
public:
    SocketIds(int count, uint32_t spacing)
    {
        for (int i = 0; i < count; ++i)
            m_ids.push_back(uint32_t(i + 1) * spacing);
    }

    // Replaces `changes` ids spread over the list by as many new ones in the gaps.
    void Churn(int changes)
    {
        const size_t stride = m_ids.size() / size_t(changes);
        m_offset = (m_offset + 7) % stride;
        std::vector<uint32_t> next;
        next.reserve(m_ids.size() + size_t(changes));
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (i % stride == m_offset)
                continue; // closed
            next.push_back(m_ids[i]);
            if (i % stride == (m_offset + stride / 2) % stride && i + 1 < m_ids.size() &&
                m_ids[i + 1] - m_ids[i] > 1)
                next.push_back(m_ids[i] + (m_ids[i + 1] - m_ids[i]) / 2); // opened
        }
        m_ids.swap(next);
    }

    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    std::vector<uint32_t> m_ids;
    size_t m_offset = 0;
};

uint32_t NetAddr(uint32_t host)
{
    return std::endian::native == std::endian::little ? __builtin_bswap32(host) : host;
}

MibTcpTable TcpTable(const SocketIds& ids)
{
    MibTcpTable table;
    table.reserve(ids.Ids().size());
    for (uint32_t id : ids.Ids())
        table.push_back({MIB_TCP_STATE_ESTAB, NetAddr(0x0A000001), NetPort(443),
                         NetAddr(0x0B000000 + (id >> 16)), NetPort(uint16_t(id))});
    return table;
}

MibUdpTable UdpTable(const SocketIds& ids)
{
    MibUdpTable table;
    table.reserve(ids.Ids().size());
    for (uint32_t id : ids.Ids())
        table.push_back({NetAddr(0x7F000000 + (id >> 16)), NetPort(uint16_t(id))});
    return table;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_ConnViewRefresh(benchmark::State& state)
{
    const bool background = state.range(0) != 0;
    constexpr int kTcp = 90000;
    constexpr int kUdp = 10000;
    SocketIds tcp(kTcp, 1u << 12);
    SocketIds udp(kUdp, 1u << 8);

    TempHive hive;
    Registry reg(hive.File());
    const uint8_t off = 0;
    reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off,
                 1); // refreshes come from the loop
    test::FakeIpHelper ip;
    ip.SetTcp(TcpTable(tcp));
    ip.SetUdp(UdpTable(udp));
    NoAlerts alerts;
    test::RecordingMessageBoxes boxes;

    CConnView view(reg, ip, alerts, boxes);
    view.SetBackgroundReads(background);
    view.resize(900, 600);
    view.show();
    const auto fillStart = Clock::now();
    view.OnInitialUpdate();
    view.WaitForTableRead();
    QApplication::processEvents();
    state.counters["first_fill_ms"] = Seconds(Clock::now() - fillStart) * 1000;

    const auto churn = [&] {
        tcp.Churn(kTcp / 100);
        udp.Churn(kUdp / 100);
        ip.SetTcp(TcpTable(tcp));
        ip.SetUdp(UdpTable(udp));
    };
    // Past the highlight time, so that every refresh adds, recolours and drops rows.
    for (int i = 0; i < 5; ++i) {
        churn();
        view.Update();
        view.WaitForTableRead();
        QApplication::processEvents();
    }

    for (auto _ : state) {
        churn();
        const auto t0 = Clock::now();
        view.Update();
        const auto t1 = Clock::now();
        view.WaitForTableRead(); // the worker's time, not the UI thread's
        const auto t2 = Clock::now();
        QApplication::processEvents(); // the queued result, its diff and the repaint
        const auto t3 = Clock::now();
        state.SetIterationTime(Seconds((t1 - t0) + (t3 - t2)));
    }
    state.counters["rows"] = double(view.List()->GetItemCount());
}
BENCHMARK(BM_ConnViewRefresh)
    ->ArgName("background")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One refresh of a view over the churned tables; answers the UI thread's share of it.
double TimedRefresh(CConnView& view)
{
    const auto t0 = Clock::now();
    view.Update();
    const auto t1 = Clock::now();
    view.WaitForTableRead();
    const auto t2 = Clock::now();
    QApplication::processEvents();
    const auto t3 = Clock::now();
    return Seconds((t1 - t0) + (t3 - t2));
}

// Two views over the same tables, one in table order and one sorted by the column range(0),
// refreshed in turn (A B, B A, ...): the ratio of each round holds on a machine whose speed drifts.
void BM_ConnViewRefreshSorted(benchmark::State& state)
{
    const int column = int(state.range(0));
    constexpr int kTcp = 90000;
    constexpr int kUdp = 10000;
    SocketIds tcp(kTcp, 1u << 12);
    SocketIds udp(kUdp, 1u << 8);

    TempHive hive;
    Registry reg(hive.File());
    const uint8_t off = 0;
    reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
    test::FakeIpHelper plainIp;
    test::FakeIpHelper sortedIp;
    const auto feed = [&] {
        for (test::FakeIpHelper* ip : {&plainIp, &sortedIp}) {
            ip->SetTcp(TcpTable(tcp));
            ip->SetUdp(UdpTable(udp));
        }
    };
    feed();
    NoAlerts alerts;
    test::RecordingMessageBoxes boxes;

    CConnView plain(reg, plainIp, alerts, boxes);
    CConnView sorted(reg, sortedIp, alerts, boxes);
    for (CConnView* view : {&plain, &sorted}) {
        view->SetBackgroundReads(true);
        view->resize(900, 600);
        view->show();
        view->OnInitialUpdate();
        view->WaitForTableRead();
        QApplication::processEvents();
    }
    sorted.ClickHeading(column);
    // The plain view reads the order back from the shared store at its next start only.
    for (int i = 0; i < 5; ++i) {
        tcp.Churn(kTcp / 100);
        udp.Churn(kUdp / 100);
        feed();
        TimedRefresh(plain);
        TimedRefresh(sorted);
    }

    std::vector<double> plainTimes;
    std::vector<double> sortedTimes;
    std::vector<double> ratios;
    bool sortedFirst = false;
    for (auto _ : state) {
        tcp.Churn(kTcp / 100);
        udp.Churn(kUdp / 100);
        feed();
        double a = 0;
        double b = 0;
        if (sortedFirst) {
            b = TimedRefresh(sorted);
            a = TimedRefresh(plain);
        } else {
            a = TimedRefresh(plain);
            b = TimedRefresh(sorted);
        }
        sortedFirst = !sortedFirst;
        plainTimes.push_back(a);
        sortedTimes.push_back(b);
        ratios.push_back(b / a);
        state.SetIterationTime(b);
    }
    state.counters["plain_ms"] = Median(plainTimes) * 1000;
    state.counters["sorted_ms"] = Median(sortedTimes) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["rows"] = double(sorted.List()->GetShownCount());
}
BENCHMARK(BM_ConnViewRefreshSorted)
    ->ArgName("column")
    ->Arg(ColProtocol)
    ->Arg(ColRemoteAddress)
    ->Arg(ColRemotePort)
    ->Arg(ColStatus)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// Two views over the same tables refreshed in turn, as above: one without search text and one
// whose search text no row holds, so that no row is shown and each refresh decides on every row:
// the rows that came have their texts made and searched, the others keep their match.
void BM_ConnViewRefreshSearch(benchmark::State& state)
{
    constexpr int kTcp = 90000;
    constexpr int kUdp = 10000;
    constexpr const char* kNowhere = "zz";
    SocketIds tcp(kTcp, 1u << 12);
    SocketIds udp(kUdp, 1u << 8);

    TempHive hive;
    Registry reg(hive.File());
    const uint8_t off = 0;
    reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
    test::FakeIpHelper plainIp;
    test::FakeIpHelper searchIp;
    const auto feed = [&] {
        for (test::FakeIpHelper* ip : {&plainIp, &searchIp}) {
            ip->SetTcp(TcpTable(tcp));
            ip->SetUdp(UdpTable(udp));
        }
    };
    feed();
    NoAlerts alerts;
    test::RecordingMessageBoxes boxes;

    CConnView plain(reg, plainIp, alerts, boxes);
    CConnView searched(reg, searchIp, alerts, boxes);
    for (CConnView* view : {&plain, &searched}) {
        view->SetBackgroundReads(true);
        view->resize(900, 600);
        view->show();
        view->OnInitialUpdate();
        view->WaitForTableRead();
        QApplication::processEvents();
    }
    searched.SearchField()->setText(QString::fromUtf8(kNowhere));
    const auto round = [&](bool searchedFirst, double& a, double& b) {
        tcp.Churn(kTcp / 100);
        udp.Churn(kUdp / 100);
        feed();
        if (searchedFirst) {
            b = TimedRefresh(searched);
            a = TimedRefresh(plain);
        } else {
            a = TimedRefresh(plain);
            b = TimedRefresh(searched);
        }
    };
    double a = 0;
    double b = 0;
    for (int i = 0; i < 5; ++i)
        round(false, a, b);

    std::vector<double> plainTimes;
    std::vector<double> searchTimes;
    std::vector<double> ratios;
    bool searchedFirst = false;
    for (auto _ : state) {
        round(searchedFirst, a, b);
        searchedFirst = !searchedFirst;
        plainTimes.push_back(a);
        searchTimes.push_back(b);
        ratios.push_back(b / a);
        state.SetIterationTime(b);
    }
    state.counters["plain_ms"] = Median(plainTimes) * 1000;
    state.counters["search_ms"] = Median(searchTimes) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["rows"] = double(plain.List()->GetItemCount());
    state.counters["shown"] = double(searched.List()->GetShownCount());
}
BENCHMARK(BM_ConnViewRefreshSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The tables with inodes and counts of the same sockets, held by 50 processes of three users.
constexpr uint32_t kProcesses = 50;
constexpr uint32_t kUsers = 3;

MibTcpTableEx TcpTableEx(const SocketIds& ids, uint64_t bytes)
{
    MibTcpTableEx table;
    table.reserve(ids.Ids().size());
    for (uint32_t id : ids.Ids()) {
        MibTcpRowEx row;
        static_cast<MibTcpRow&>(row) = {MIB_TCP_STATE_ESTAB, NetAddr(0x0A000001), NetPort(443),
                                        NetAddr(0x0B000000 + (id >> 16)), NetPort(uint16_t(id))};
        row.inode = id;
        row.uid = 1000 + id % kUsers;
        row.bytesAcked = bytes + id;
        row.bytesReceived = bytes * 2 + id;
        row.hasTraffic = true;
        table.push_back(row);
    }
    return table;
}

MibUdpTableEx UdpTableEx(const SocketIds& ids)
{
    MibUdpTableEx table;
    table.reserve(ids.Ids().size());
    for (uint32_t id : ids.Ids()) {
        MibUdpRowEx row;
        static_cast<MibUdpRow&>(row) = {NetAddr(0x7F000000 + (id >> 16)), NetPort(uint16_t(id))};
        row.inode = uint64_t(id) << 32;
        row.uid = 1000 + id % kUsers;
        table.push_back(row);
    }
    return table;
}

// A view with the owner columns (range(0) 0) or all six new columns (1) shown beside one without,
// over the same 20,000 sockets with 1% churn, refreshed in turn: the UI thread's time of each and
// their ratio per round, and the worker's time (the reads with the owners, from the fake).
void BM_ConnViewRefreshColumns(benchmark::State& state)
{
    const bool traffic = state.range(0) != 0;
    constexpr int kTcp = 19600;
    constexpr int kUdp = 400;
    SocketIds tcp(kTcp, 1u << 12);
    SocketIds udp(kUdp, 1u << 8);

    TempHive hive;
    Registry reg(hive.File());
    const uint8_t off = 0;
    reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
    test::FakeIpHelper plainIp;
    test::FakeIpHelper columnsIp;
    uint64_t bytes = 0;
    const auto feed = [&] {
        bytes += 1000;
        plainIp.SetTcp(TcpTable(tcp));
        plainIp.SetUdp(UdpTable(udp));
        columnsIp.SetTcpEx(TcpTableEx(tcp, bytes));
        columnsIp.SetUdpEx(UdpTableEx(udp));
        for (uint32_t id : tcp.Ids())
            columnsIp.SetOwner(id, int(1000 + id % kProcesses), "worker" + std::to_string(id % kProcesses));
        for (uint32_t id : udp.Ids())
            columnsIp.SetOwner(uint64_t(id) << 32, int(1000 + id % kProcesses), "resolver");
    };
    for (uint32_t uid = 0; uid < kUsers; ++uid)
        columnsIp.SetUserName(1000 + uid, "user" + std::to_string(uid));
    feed();
    NoAlerts alerts;
    test::RecordingMessageBoxes boxes;

    CConnView plain(reg, plainIp, alerts, boxes);
    CConnView columns(reg, columnsIp, alerts, boxes);
    for (CConnView* view : {&plain, &columns}) {
        view->SetBackgroundReads(true);
        view->resize(1200, 600);
        view->show();
        view->OnInitialUpdate();
        view->WaitForTableRead();
        QApplication::processEvents();
    }
    ConnExtraColumns shown = ExtraColumnBit(ColPid) | ExtraColumnBit(ColProcess) | ExtraColumnBit(ColUser);
    if (traffic)
        shown = kConnAllExtraColumns;
    columns.SetExtraColumns(shown);
    columns.WaitForTableRead();
    QApplication::processEvents();

    const auto timed = [](CConnView& view, double& worker) {
        const auto t0 = Clock::now();
        view.Update();
        const auto t1 = Clock::now();
        view.WaitForTableRead();
        const auto t2 = Clock::now();
        QApplication::processEvents();
        const auto t3 = Clock::now();
        worker = Seconds(t2 - t1);
        return Seconds((t1 - t0) + (t3 - t2));
    };
    const auto round = [&](bool columnsFirst, double& a, double& b, double& workerA, double& workerB) {
        tcp.Churn(kTcp / 100);
        udp.Churn(kUdp / 100);
        feed();
        if (columnsFirst) {
            b = timed(columns, workerB);
            a = timed(plain, workerA);
        } else {
            a = timed(plain, workerA);
            b = timed(columns, workerB);
        }
    };
    double a = 0, b = 0, workerA = 0, workerB = 0;
    for (int i = 0; i < 5; ++i)
        round(false, a, b, workerA, workerB);

    std::vector<double> plainTimes, columnTimes, ratios, plainWorker, columnWorker;
    bool columnsFirst = false;
    for (auto _ : state) {
        round(columnsFirst, a, b, workerA, workerB);
        columnsFirst = !columnsFirst;
        plainTimes.push_back(a);
        columnTimes.push_back(b);
        ratios.push_back(b / a);
        plainWorker.push_back(workerA);
        columnWorker.push_back(workerB);
        state.SetIterationTime(b);
    }
    state.counters["plain_ms"] = Median(plainTimes) * 1000;
    state.counters["columns_ms"] = Median(columnTimes) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["plain_worker_ms"] = Median(plainWorker) * 1000;
    state.counters["columns_worker_ms"] = Median(columnWorker) * 1000;
    state.counters["rows"] = double(columns.List()->GetItemCount());
}
BENCHMARK(BM_ConnViewRefreshColumns)
    ->ArgName("traffic")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace
} // namespace corvale

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
