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
#include <utility>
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

// Refreshes come from the benchmark's loop, not from the views' timers.
bool SetManualRefresh(Registry& reg)
{
    const uint8_t off = 0;
    reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
    return true;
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
    SetManualRefresh(reg);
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

// Two views over the same tables of 90,000 TCP and 10,000 UDP rows, the base one as a first start
// shows it and the other one changed by the benchmark, refreshed in turn (A B, B A, ...) with 1%
// churn: the ratio of each round holds on a machine whose speed drifts.
class ViewPair
{
public:
    ViewPair()
    {
        Feed();
        for (CConnView* view : {&m_base, &m_other}) {
            view->SetBackgroundReads(true);
            view->resize(900, 600);
            view->show();
            view->OnInitialUpdate();
            view->WaitForTableRead();
            QApplication::processEvents();
        }
    }

    CConnView& Base() { return m_base; }
    CConnView& Other() { return m_other; }

    // Rounds before the measured ones, once the other view is changed.
    void Warm()
    {
        for (int i = 0; i < 5; ++i)
            Round();
    }

    void MeasuredRound(benchmark::State& state)
    {
        const auto [base, other] = Round();
        m_baseTimes.push_back(base);
        m_otherTimes.push_back(other);
        m_ratios.push_back(other / base);
        state.SetIterationTime(other);
    }

    void Report(benchmark::State& state, const std::string& otherName) const
    {
        state.counters["plain_ms"] = Median(m_baseTimes) * 1000;
        state.counters[otherName + "_ms"] = Median(m_otherTimes) * 1000;
        state.counters["ratio"] = Median(m_ratios);
        state.counters["ratio_min"] = *std::min_element(m_ratios.begin(), m_ratios.end());
        state.counters["ratio_max"] = *std::max_element(m_ratios.begin(), m_ratios.end());
        state.counters["rows"] = double(m_base.List()->GetItemCount());
        state.counters["shown"] = double(m_other.List()->GetShownCount());
    }

private:
    static constexpr int kTcp = 90000;
    static constexpr int kUdp = 10000;

    void Feed()
    {
        for (test::FakeIpHelper* ip : {&m_baseIp, &m_otherIp}) {
            ip->SetTcp(TcpTable(m_tcp));
            ip->SetUdp(UdpTable(m_udp));
        }
    }
    std::pair<double, double> Round()
    {
        m_tcp.Churn(kTcp / 100);
        m_udp.Churn(kUdp / 100);
        Feed();
        double base = 0;
        double other = 0;
        if (m_otherFirst) {
            other = TimedRefresh(m_other);
            base = TimedRefresh(m_base);
        } else {
            base = TimedRefresh(m_base);
            other = TimedRefresh(m_other);
        }
        m_otherFirst = !m_otherFirst;
        return {base, other};
    }

    SocketIds m_tcp{kTcp, 1u << 12};
    SocketIds m_udp{kUdp, 1u << 8};
    TempHive m_hive;
    Registry m_reg{m_hive.File()};
    // Before the views are made: they read their settings as they start.
    [[maybe_unused]] bool m_manualRefresh = SetManualRefresh(m_reg);
    test::FakeIpHelper m_baseIp;
    test::FakeIpHelper m_otherIp;
    NoAlerts m_alerts;
    test::RecordingMessageBoxes m_boxes;
    CConnView m_base{m_reg, m_baseIp, m_alerts, m_boxes};
    CConnView m_other{m_reg, m_otherIp, m_alerts, m_boxes};
    bool m_otherFirst = false;
    std::vector<double> m_baseTimes;
    std::vector<double> m_otherTimes;
    std::vector<double> m_ratios;
};

// Table order beside the order by the column range(0).
void BM_ConnViewRefreshSorted(benchmark::State& state)
{
    ViewPair views;
    views.Other().ClickHeading(int(state.range(0)));
    // The base view reads the order back from the shared store at its next start only.
    views.Warm();
    for (auto _ : state)
        views.MeasuredRound(state);
    views.Report(state, "sorted");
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

// No search text beside one that no row holds, so that no row is shown and each refresh decides on
// every row: the rows that came have their texts made and searched, the others keep their match.
void BM_ConnViewRefreshSearch(benchmark::State& state)
{
    constexpr const char* kNowhere = "zz";
    ViewPair views;
    views.Other().SearchField()->setText(QString::fromUtf8(kNowhere));
    views.Warm();
    for (auto _ : state)
        views.MeasuredRound(state);
    views.Report(state, "search");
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
    SetManualRefresh(reg);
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
