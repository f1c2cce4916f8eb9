// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArgs.h"
#include "SocketLoad.h"
#include "netns/NetnsFixture.h"
#include "platform/AtomicFile.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// The protocol counters as the statistics view reads them on the window's thread, over N real
// loopback sockets (the mixed load) and R main-table routes in a namespace of their own, beside
// what the derived counts would cost if they were counted from the tables: the TCP and UDP table
// reads of both families, and /proc/net/route read and counted by lines.
// N: --sockets=N[,M...] (default 20000); R: --routes=R (default 10000).

namespace {

using namespace corvale;
using corvale::bench::SocketLoad;

// Adds routes 10.x.y.0/24 through loopback, in one batch of ip.
bool AddRoutes(const test::NetnsFixture& ns, size_t routes)
{
    // The process id in the name keeps runs going on at the same time from writing to one file.
    const std::string batch = "/tmp/corvale-bench-routes-" + std::to_string(getpid());
    {
        // The inner scope closes the stream, and so flushes it, before ip opens the file.
        std::ofstream out(batch);
        for (size_t i = 0; i < routes; ++i)
            out << "route add 10." << (i / 256) % 256 << "." << i % 256 << ".0/24 dev lo\n";
    }
    // Starts as a failure, so a run that never sets the status is not taken for success.
    int status = -1;
    test::NetnsFixture::Run({"ip", "-n", ns.Name(), "-batch", batch}, &status);
    std::remove(batch.c_str());
    return status == 0;
}

// On false the benchmark is already marked as skipped with the error text, so the caller has to
// return before its timing loop.
bool Grow(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (int error = load.GrowTo(sockets)) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return false;
    }
    return true;
}

// One body for the single counter reads: the pointer to member function picks the read, and the
// pointer to data member picks the field reported beside the time. With a null count the field is
// never dereferenced, so both may be null, as for the ICMP read.
template <class Stats>
void ReadCounters(benchmark::State& state, SocketLoad& load, size_t sockets, int (IpHelper::*read)(Stats&),
                  const char* count, uint64_t Stats::*field)
{
    if (!Grow(state, load, sockets))
        return;
    LinuxIpHelper helper;
    Stats stats;
    for (auto _ : state) {
        if ((helper.*read)(stats) != 0) {
            state.SkipWithError("the counter read failed");
            return;
        }
        // Keeps the compiler from dropping a result that the loop itself never looks at.
        benchmark::DoNotOptimize(stats);
    }
    // Reported after the loop, so it is not timed and shows the last read; with it a run can be
    // checked against the sockets or routes asked for.
    if (count)
        state.counters[count] = static_cast<double>(stats.*field);
}

// The four reads of one statistics refresh.
void ReadAll(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (!Grow(state, load, sockets))
        return;
    LinuxIpHelper helper;
    MibTcpStats tcp;
    MibUdpStats udp;
    MibIpStats ip;
    MibIcmp icmp;
    for (auto _ : state) {
        // The reads run in this order and stop at the first nonzero result, so a pass that is
        // timed to its end made all four.
        if (helper.GetTcpStatistics(tcp) != 0 || helper.GetUdpStatistics(udp) != 0 ||
            helper.GetIpStatistics(ip) != 0 || helper.GetIcmpStatistics(icmp) != 0) {
            state.SkipWithError("a counter read failed");
            return;
        }
        benchmark::DoNotOptimize(icmp);
    }
    state.counters["numConns"] = static_cast<double>(tcp.dwNumConns);
    state.counters["numRoutes"] = static_cast<double>(ip.dwNumRoutes);
}

// What dwNumConns and dwNumAddrs would cost counted from the tables.
void CountTables(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (!Grow(state, load, sockets))
        return;
    LinuxIpHelper helper;
    size_t tcp = 0, udp = 0;
    for (auto _ : state) {
        // The tables are declared inside the loop, so each pass starts with new ones and their
        // setup and release are part of the measured cost.
        MibTcpTable table;
        MibTcp6Table table6;
        MibUdpTable udpTable;
        MibUdp6Table udpTable6;
        if (helper.GetTcpTables(table, table6, false) != 0 ||
            helper.GetUdpTables(udpTable, udpTable6, false) != 0) {
            state.SkipWithError("a table read failed");
            return;
        }
        tcp = table.size() + table6.size();
        udp = udpTable.size() + udpTable6.size();
    }
    state.counters["tcpRows"] = static_cast<double>(tcp);
    state.counters["udpRows"] = static_cast<double>(udp);
}

// The other cheap source of the main table's IPv4 routes: the kernel's text of them, by lines.
void CountRouteFile(benchmark::State& state)
{
    std::string text;
    size_t lines = 0;
    for (auto _ : state) {
        // The thread-self path shows the network namespace of the calling thread, the one main
        // moved with EnterWithThisThread.
        if (ReadKernelFile("/proc/thread-self/net/route", text, int64_t(64) << 20) != 0) {
            state.SkipWithError("cannot read /proc/net/route");
            return;
        }
        lines = size_t(std::count(text.begin(), text.end(), '\n'));
    }
    // The first line of the file is the column heading: 10001 lines are 10000 routes. The test for
    // zero keeps the unsigned subtraction from wrapping on an empty text.
    state.counters["routes"] = static_cast<double>(lines > 0 ? lines - 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<size_t> socketCounts = bench::TakeCounts(argc, argv, "sockets", nullptr, "20000");
    // Text that is not a number becomes 0, which leaves the batch empty and adds no routes.
    const size_t routes = std::strtoul(bench::TakeOption(argc, argv, "routes", "10000").c_str(), nullptr, 10);
    // A machine that cannot run the fixture ends with the reason and exit status 0, so it does not
    // count as a failed run.
    if (const std::string why = test::NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_counter_read: %s\n", why.c_str());
        return 0;
    }
    test::NetnsFixture ns;
    // The order matters: the routes need a working namespace, and the thread must be inside it
    // before the load is created and the counters are read.
    if (!ns.Ok() || ns.EnterWithThisThread() != 0 || !AddRoutes(ns, routes)) {
        std::fprintf(stderr, "bench_counter_read: cannot make the namespace and its routes %s\n",
                     ns.Error().c_str());
        return 1;
    }
    // The benchmarks share this load by reference, so it has to outlive RunSpecifiedBenchmarks.
    SocketLoad load(SocketLoad::Kind::Mixed);
    // RegisterBenchmark stores its arguments by value, hence std::ref. The zero asks for no
    // sockets, since this read is measured against the routes.
    benchmark::RegisterBenchmark("GetIpStatistics/routes", ReadCounters<MibIpStats>, std::ref(load), 0,
                                 &IpHelper::GetIpStatistics, "numRoutes", &MibIpStats::dwNumRoutes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RouteFileLines/routes", CountRouteFile)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GetIcmpStatistics", ReadCounters<MibIcmp>, std::ref(load), 0,
                                 &IpHelper::GetIcmpStatistics, nullptr, nullptr)
        ->Unit(benchmark::kMicrosecond);
    for (size_t sockets : socketCounts) {
        const std::string n = "/" + std::to_string(sockets);
        benchmark::RegisterBenchmark(("GetTcpStatistics" + n).c_str(), ReadCounters<MibTcpStats>,
                                     std::ref(load), sockets, &IpHelper::GetTcpStatistics, "numConns",
                                     &MibTcpStats::dwNumConns)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GetUdpStatistics" + n).c_str(), ReadCounters<MibUdpStats>,
                                     std::ref(load), sockets, &IpHelper::GetUdpStatistics, "numAddrs",
                                     &MibUdpStats::dwNumAddrs)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("StatisticsRefresh" + n).c_str(), ReadAll, std::ref(load), sockets)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("CountedFromTables" + n).c_str(), CountTables, std::ref(load), sockets)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped while ns, declared earlier, still exists.
    load.Stop();
    return 0;
}
