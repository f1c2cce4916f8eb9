// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread's time for one refresh of the statistics view, shown offscreen.
//
// Over N real loopback sockets (the mixed load) in a namespace of their own (as root), through the
// kernel's counters: with the counters read on the window's thread, and read on the view's worker as
// the Linux platform has it, where the window thread only starts the read and applies its result.
// N: --sockets=N[,M...] (default 1000,20000,100000).
//
// Without root, and beside it: the apply alone through the fake platform, with every counter
// changed (69 cells rewritten) and with none changed.
#include "BenchArgs.h"
#include "SocketLoad.h"
#include "ViewBenchSupport.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/stats/CStatView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"
#include "platform/Registry.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The view as the frame makes it, its timer off so that only the benchmark refreshes it.
struct Window
{
    explicit Window(IpHelper& ip, bool backgroundReads) : view(reg, ip, boxes)
    {
        const uint8_t off = 0;
        reg.SetValue(kStatisticsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
        view.SetBackgroundReads(backgroundReads);
        view.resize(700, 600);
        view.show();
        view.OnInitialUpdate();
        Settle();
    }
    void Settle()
    {
        view.WaitForRead();
        QApplication::processEvents();
    }

    TempHive hive;
    Registry reg{hive.File()};
    test::RecordingMessageBoxes boxes;
    CStatView view;
};

// One refresh's time on the window's thread: the refresh command, then (with a worker) the event that
// applies the read, timed apart from the wait for the worker.
double RefreshOnWindowThread(Window& window)
{
    int applied = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window.view, &CViewEx::statusChanged, [&applied] { ++applied; });
    const auto start = Clock::now();
    window.view.UpdateStatistics();
    double seconds = Seconds(Clock::now() - start);
    if (window.view.BackgroundReads()) {
        window.view.WaitForRead();
        const auto deliver = Clock::now();
        QApplication::processEvents();
        seconds += Seconds(Clock::now() - deliver);
    }
    QObject::disconnect(counting);
    if (applied != 1)
        return -1;
    return seconds;
}

void BM_RefreshRealCounters(benchmark::State& state, bench::SocketLoad* load, bool backgroundReads)
{
    if (const int error = load->GrowTo(size_t(state.range(0)))) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return;
    }
    LinuxIpHelper ip;
    Window window(ip, backgroundReads);
    if (window.view.List()->GetItemCount() != kStatRowCount) {
        state.SkipWithError("the counters could not be read");
        return;
    }
    for (auto _ : state) {
        const double seconds = RefreshOnWindowThread(window);
        if (seconds < 0) {
            state.SkipWithError("the refresh was not applied");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["sockets"] = double(load->Sockets());
}

// A record of 64-bit counters holding first, first + 1, ... in field order.
template <class Record> Record Counting(uint64_t first)
{
    uint64_t values[sizeof(Record) / sizeof(uint64_t)];
    for (size_t i = 0; i < std::size(values); ++i)
        values[i] = first + uint64_t(i);
    Record record;
    std::memcpy(&record, values, sizeof record);
    return record;
}

// With `changing` every counter of the fake moves at each refresh, so that every value cell is
// rewritten.
void BM_ApplyFake(benchmark::State& state, bool changing)
{
    test::FakeIpHelper ip;
    Window window(ip, false);
    uint32_t round = 0;
    for (auto _ : state) {
        if (changing) {
            ++round;
            ip.tcpStats.value = Counting<MibTcpStats>(round);
            ip.udpStats.value = Counting<MibUdpStats>(round);
            ip.ipStats.value = Counting<MibIpStats>(round);
            ip.icmpStats.value = Counting<MibIcmp>(round);
        }
        state.SetIterationTime(RefreshOnWindowThread(window));
    }
}

} // namespace
} // namespace corvale

int main(int argc, char** argv)
{
    using namespace corvale;
    const std::vector<size_t> socketCounts =
        bench::TakeCounts(argc, argv, "sockets", nullptr, "1000,20000,100000");

    benchmark::RegisterBenchmark("StatApply/fake/allChanged", BM_ApplyFake, true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StatApply/fake/unchanged", BM_ApplyFake, false)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

    // The namespace is entered before any thread starts, so that the view's worker is in it too.
    std::unique_ptr<test::NetnsFixture> ns;
    std::unique_ptr<bench::SocketLoad> load;
    if (const std::string why = test::NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_stat_view: real counters left out: %s\n", why.c_str());
    } else {
        ns = std::make_unique<test::NetnsFixture>();
        if (!ns->Ok() || ns->EnterWithThisThread() != 0) {
            std::fprintf(stderr, "bench_stat_view: %s\n", ns->Error().c_str());
            return 1;
        }
        load = std::make_unique<bench::SocketLoad>(bench::SocketLoad::Kind::Mixed);
        for (const size_t sockets : socketCounts) {
            for (const bool worker : {false, true}) {
                const std::string name =
                    std::string("StatRefresh/") + (worker ? "worker" : "windowThread") + "/sockets";
                benchmark::RegisterBenchmark(name.c_str(), BM_RefreshRealCounters, load.get(), worker)
                    ->Arg(int64_t(sockets))
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (load)
        load->Stop();
    return 0;
}
