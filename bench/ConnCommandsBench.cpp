// SPDX-License-Identifier: GPL-3.0-or-later
// Commands over every row of a big connections list (100,000 rows: 90,000 TCP connections, 10,000
// UDP sockets) through the fake IpHelper, shown offscreen, with the tables read on the worker as
// the kernel's are. Measured: the longest time the window's thread is kept from its event loop
// while a command runs (the command itself, the refresh it asks for, and for Close Connection
// every event until the worker is done), and the command's whole time.
//
// --real-sockets=N (as root): Ctrl+A and Close Connection over N real loopback sockets (established
// pairs and their listeners) in a namespace of its own, through the kernel's tables; the other
// benchmarks are not run then.
#include "SocketLoad.h"
#include "ViewBenchSupport.h"
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;

uint32_t NetAddr(uint32_t host)
{
    return std::endian::native == std::endian::little ? __builtin_bswap32(host) : host;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A closing request costs about two netlink round trips on a big table; the worker pays it here.
constexpr auto kCloseCost = std::chrono::microseconds(20);

// The window with its list full and past the new-row highlight.
struct Window
{
    explicit Window(int rows)
    {
        const uint8_t off = 0;
        reg.SetValue(kConnectionsKey, "General.Auto Refresh", REG_BINARY, &off, 1);
        MibTcpTable tcp;
        MibUdpTable udp;
        for (int i = 0; i < rows * 9 / 10; ++i)
            tcp.push_back({MIB_TCP_STATE_ESTAB, NetAddr(0x0A000001), NetPort(443),
                           NetAddr(0x0B000000 + uint32_t(i >> 14)), NetPort(uint16_t(1024 + (i & 0x3FFF)))});
        for (int i = 0; i < rows - rows * 9 / 10; ++i)
            udp.push_back({NetAddr(0x7F000001 + uint32_t(i >> 14)), NetPort(uint16_t(1024 + (i & 0x3FFF)))});
        ip.SetTcp(tcp);
        ip.SetUdp(udp);
        ip.SetReadsMayBlock(true);
        ip.onSetTcpEntry = [](const MibTcpRow&) {
            const auto until = Clock::now() + kCloseCost;
            while (Clock::now() < until) {
            }
            return 0;
        };
        view.resize(900, 600);
        view.show();
        view.OnInitialUpdate();
        for (int i = 0; i < 5; ++i) {
            view.WaitForTableRead();
            QApplication::processEvents();
            view.Update();
        }
        view.WaitForTableRead();
        QApplication::processEvents();
    }

    TempHive hive;
    Registry reg{hive.File()};
    test::FakeIpHelper ip;
    NoAlerts alerts;
    test::RecordingMessageBoxes boxes;
    CConnView view{reg, ip, alerts, boxes};
};

struct Stall
{
    double longestMs = 0;
    double totalMs = 0;
};

// Runs the command from the event loop and keeps the loop going until done() says so; a 1 ms
// heartbeat timer measures the longest gap between two turns of the loop.
Stall Measure(const std::function<void()>& command, const std::function<bool()>& done)
{
    Stall stall;
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    auto last = Clock::now();
    const auto start = last;
    bool ran = false;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        stall.longestMs = std::max(stall.longestMs, Ms(now - last));
        last = now;
        if (ran && done()) {
            stall.totalMs = Ms(now - start);
            loop.quit();
        }
    });
    heartbeat.start();
    QTimer::singleShot(0, [&] {
        command();
        ran = true;
    });
    loop.exec();
    return stall;
}

void Report(benchmark::State& state, const Stall& s)
{
    state.SetIterationTime(s.totalMs / 1000);
    state.counters["longest_stall_ms"] = s.longestMs;
    state.counters["total_ms"] = s.totalMs;
}

constexpr int kRows = 100000;

void BM_AddToMonitor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Window w(kRows);
        w.view.List()->selectAll();
        state.ResumeTiming();
        Report(state, Measure([&] { w.view.OnCommand(ID_MONITOR_ADD); }, [] { return true; }));
    }
}

void BM_RemoveFromMonitor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Window w(kRows);
        w.view.List()->selectAll();
        w.view.OnCommand(ID_MONITOR_ADD);
        state.ResumeTiming();
        Report(state, Measure([&] { w.view.OnCommand(ID_MONITOR_REMOVE); }, [] { return true; }));
        state.counters["rules_left"] = double(w.view.Model().MonitorRules().size());
    }
}

// Add to filter and the refresh it runs: the read on the worker, the apply that drops the rows.
void BM_AddToFilter(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Window w(kRows);
        w.view.List()->selectAll();
        state.ResumeTiming();
        Report(state, Measure([&] { w.view.OnCommand(ID_FILTER_ADD); },
                              [&] { return w.view.List()->GetItemCount() == 0; }));
    }
}

// Ctrl+A, then Close Connection, until the worker has asked for every connection.
void BM_SelectAllThenClose(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Window w(kRows);
        state.ResumeTiming();
        Report(state, Measure(
                          [&] {
                              w.view.List()->selectAll();
                              w.view.OnCommand(ID_CLOSE_CONNECTION);
                          },
                          [&] { return !w.view.Closing(); }));
        state.counters["requests"] = double(w.ip.setTcpEntryCalls.size());
    }
}

// The kernel's side: every request is a socket lookup and a SOCK_DESTROY, and the refreshes that
// run meanwhile read the shrinking table on the read worker.
void BM_SelectAllThenCloseRealSockets(benchmark::State& state, size_t sockets)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench::SocketLoad load(bench::SocketLoad::Kind::TcpPairs);
        if (const int error = load.GrowTo(sockets)) {
            state.SkipWithError(std::strerror(error));
            return;
        }
        TempHive hive;
        Registry reg(hive.File());
        LinuxIpHelper ip;
        NoAlerts alerts;
        test::RecordingMessageBoxes boxes;
        CConnView view(reg, ip, alerts, boxes);
        view.resize(900, 600);
        view.show();
        view.OnInitialUpdate();
        view.WaitForTableRead();
        QApplication::processEvents();
        state.counters["rows"] = double(view.List()->GetItemCount());
        state.ResumeTiming();
        Report(state, Measure(
                          [&] {
                              view.List()->selectAll();
                              view.OnCommand(ID_CLOSE_CONNECTION);
                          },
                          [&] { return !view.Closing(); }));
        view.Update();
        view.WaitForTableRead();
        QApplication::processEvents();
        state.counters["tcp_left"] = double(view.Model().TcpCount());
    }
}

BENCHMARK(BM_AddToMonitor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RemoveFromMonitor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddToFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectAllThenClose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace corvale

int main(int argc, char** argv)
{
    size_t realSockets = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--real-sockets=", 15) == 0)
            realSockets = std::strtoul(argv[i] + 15, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // The namespace is entered before any thread starts, so that the workers are in it too.
    std::unique_ptr<corvale::test::NetnsFixture> ns;
    if (realSockets > 0) {
        if (const std::string why = corvale::test::NetnsFixture::SkipReason(); !why.empty()) {
            std::fprintf(stderr, "bench_conn_commands: %s\n", why.c_str());
            return 0;
        }
        ns = std::make_unique<corvale::test::NetnsFixture>();
        if (!ns->Ok() || ns->EnterWithThisThread() != 0) {
            std::fprintf(stderr, "bench_conn_commands: %s\n", ns->Error().c_str());
            return 1;
        }
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark(
            ("BM_SelectAllThenCloseRealSockets/" + std::to_string(realSockets)).c_str(),
            corvale::BM_SelectAllThenCloseRealSockets, realSockets)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
