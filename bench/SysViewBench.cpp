// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread's time for one refresh of the system view, shown offscreen in its default mode
// (network parameters, interfaces, routes with their details).
//
// Over N routes of each family through a gateway in a namespace of its own (as root), through the
// kernel's tables: with the tables read and the rows made on the window's thread, and on the view's
// worker as the Linux platform has it, where the window thread only plans the refresh and shows its
// rows; and the System command from the network section alone, which brings every other row in anew.
// Beside them, the worker's part alone (the reads and the rows, SysRefresh::Run). N:
// --routes=N[,M...] (default 1000,10000).
//
// Without root, and beside it: the same through the fake platform with N IPv4 routes.
#include "BenchArgs.h"
#include "NetnsRoutes.h"
#include "ViewBenchSupport.h"
#include "core/shared/CommandIds.h"
#include "core/sys/SysModel.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingSysRowSink.h"
#include "gui/sys/CSysView.h"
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

// The view as the frame makes it.
struct Window
{
    Window(IpHelper& ip, bool backgroundReads) : view(reg, ip)
    {
        view.SetBackgroundReads(backgroundReads);
        view.resize(700, 600);
        view.show();
        view.OnInitialUpdate();
        view.WaitForRefresh();
        QApplication::processEvents();
    }

    TempHive hive;
    Registry reg{hive.File()};
    CSysView view;
};

// The window thread's time for what follows a command: the event that shows the worker's rows (when
// there is a worker), and the paint, timed apart from the wait for the worker.
double DeliverAndPaint(Window& window)
{
    window.view.WaitForRefresh();
    const auto start = Clock::now();
    QApplication::processEvents();
    return Seconds(Clock::now() - start);
}

// One refresh's time on the window's thread: the refresh command, then what follows it. -1 when the
// refresh was not shown.
double RefreshOnWindowThread(Window& window)
{
    int shown = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window.view, &CViewEx::statusChanged, [&shown] { ++shown; });
    const auto start = Clock::now();
    window.view.Refresh();
    const double seconds = Seconds(Clock::now() - start) + DeliverAndPaint(window);
    QObject::disconnect(counting);
    return shown == 1 ? seconds : -1;
}

// The System command from the network section alone: every row of the other sections comes in anew.
double ShowAllOnWindowThread(Window& window)
{
    window.view.OnCommand(ID_SYS_NETWORK);
    window.view.WaitForRefresh();
    QApplication::processEvents();
    const int before = window.view.List()->GetItemCount();
    const auto start = Clock::now();
    window.view.OnCommand(ID_SYS_ALL);
    const double seconds = Seconds(Clock::now() - start) + DeliverAndPaint(window);
    return window.view.List()->GetItemCount() > before ? seconds : -1;
}

void BM_ShowAllReal(benchmark::State& state, bench::NetnsRoutes* routes)
{
    if (!routes->GrowTo(size_t(state.range(0)))) {
        state.SkipWithError("cannot add the routes");
        return;
    }
    LinuxIpHelper ip;
    Window window(ip, true);
    for (auto _ : state) {
        const double seconds = ShowAllOnWindowThread(window);
        if (seconds < 0) {
            state.SkipWithError("the sections were not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = double(window.view.List()->GetItemCount());
}

void Refreshes(benchmark::State& state, IpHelper& ip, bool backgroundReads)
{
    Window window(ip, backgroundReads);
    for (auto _ : state) {
        const double seconds = RefreshOnWindowThread(window);
        if (seconds < 0) {
            state.SkipWithError("the refresh was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = double(window.view.List()->GetItemCount());
    state.counters["routeRows"] = double(window.view.Model().Count(SysSection::Route));
}

void BM_RefreshReal(benchmark::State& state, bench::NetnsRoutes* routes, bool backgroundReads)
{
    if (!routes->GrowTo(size_t(state.range(0)))) {
        state.SkipWithError("cannot add the routes");
        return;
    }
    LinuxIpHelper ip;
    Refreshes(state, ip, backgroundReads);
}

// The worker's part: the reads and the rows made of them, for the default mode.
void BM_RunReal(benchmark::State& state, bench::NetnsRoutes* routes)
{
    if (!routes->GrowTo(size_t(state.range(0)))) {
        state.SkipWithError("cannot add the routes");
        return;
    }
    LinuxIpHelper ip;
    test::RecordingSysRowSink sink;
    SysModel model(sink);
    size_t rows = 0;
    for (auto _ : state) {
        SysRefresh refresh = model.PlanRefresh();
        refresh.Run(ip);
        rows = refresh.rows[size_t(SysSection::Route)].size();
        benchmark::DoNotOptimize(refresh.rows.data());
    }
    state.counters["routeRows"] = double(rows);
}

void BM_RefreshFake(benchmark::State& state, bool backgroundReads)
{
    test::FakeIpHelper ip;
    ip.networkParams.value.hostName = "host";
    MibIfRow link;
    link.dwIndex = 2;
    link.description = "eth0";
    link.dwType = 6;
    ip.ifTable.value = {link};
    ip.ipAddrTable.value = {MibIpAddrRow{0x0A01000A, 2, 0x00FFFFFF, 1, 65535}};
    for (int64_t i = 0; i < state.range(0); ++i) {
        MibIpForwardRow route;
        route.dwForwardDest = uint32_t(10 | (i & 0xFF) << 16 | (i >> 8 & 0xFF) << 8);
        route.dwForwardMask = 0x00FFFFFF;
        route.dwForwardNextHop = 0x0201000A;
        route.dwForwardIfIndex = 2;
        route.dwForwardType = 4;
        route.dwForwardProto = 3;
        route.dwForwardMetric1 = 10;
        ip.forwardTable.value.push_back(route);
    }
    Refreshes(state, ip, backgroundReads);
}

} // namespace
} // namespace corvale

int main(int argc, char** argv)
{
    using namespace corvale;
    const std::vector<size_t> counts = bench::TakeCounts(argc, argv, "routes", nullptr, "1000,10000");

    for (const size_t routes : counts) {
        for (const bool worker : {false, true}) {
            const std::string name = std::string("SysRefresh/fake/") + (worker ? "worker" : "windowThread");
            benchmark::RegisterBenchmark(name.c_str(), BM_RefreshFake, worker)
                ->Arg(int64_t(routes))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }

    // The namespace is entered before any thread starts, so that the view's worker is in it too.
    std::unique_ptr<test::NetnsFixture> ns;
    std::unique_ptr<bench::NetnsRoutes> routes;
    if (const std::string why = test::NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_sys_view: real tables left out: %s\n", why.c_str());
    } else {
        ns = std::make_unique<test::NetnsFixture>();
        if (!ns->Ok() || ns->EnterWithThisThread() != 0) {
            std::fprintf(stderr, "bench_sys_view: %s\n", ns->Error().c_str());
            return 1;
        }
        routes = std::make_unique<bench::NetnsRoutes>(*ns);
        if (!routes->Link()) {
            std::fprintf(stderr, "bench_sys_view: cannot make the link\n");
            return 1;
        }
        for (const int64_t count : counts) {
            benchmark::RegisterBenchmark("SysRun/real/routesPerFamily", BM_RunReal, routes.get())
                ->Arg(count)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("SysShowAll/real/worker/routesPerFamily", BM_ShowAllReal,
                                         routes.get())
                ->Arg(count)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            for (const bool worker : {false, true}) {
                const std::string name = std::string("SysRefresh/real/") +
                                         (worker ? "worker" : "windowThread") + "/routesPerFamily";
                benchmark::RegisterBenchmark(name.c_str(), BM_RefreshReal, routes.get(), worker)
                    ->Arg(count)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
