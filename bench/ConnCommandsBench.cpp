// Commands over every row of a big connections list (100,000 rows: 90,000 TCP connections, 10,000
// UDP sockets) through the fake IpHelper, shown offscreen, with the tables read on the worker as
// the kernel's are. Measured: the longest time the window's thread is kept from its event loop
// while a command runs (the command itself, the refresh it asks for, and for Close Connection
// every event until the worker is done), and the command's whole time.
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;

class NoAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

class TempHive
{
public:
    TempHive()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "corvale-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()))
            m_dir = templ;
    }
    ~TempHive()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path File() const { return m_dir / "registry.reg"; }

private:
    std::filesystem::path m_dir;
};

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
    CConnView view{reg, ip, alerts};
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

BENCHMARK(BM_AddToMonitor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RemoveFromMonitor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddToFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectAllThenClose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
