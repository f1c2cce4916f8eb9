// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArgs.h"
#include "NetnsRoutes.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Reads the main routing table of both families with N routes through a gateway (and the kernel's
// few of the link) in a namespace of its own. N: --routes=N[,M...] or CORVALE_BENCH_ROUTES, default
// 1000,10000.

namespace {

using corvale::LinuxIpHelper;
using corvale::MibIpForward6Table;
using corvale::MibIpForwardTable;
using corvale::test::NetnsFixture;

// Registers three reads per route count, sorted and unsorted for IPv4 and sorted only for IPv6,
// and runs them on the main thread once it has entered the namespace. All runs share one route
// set, which each run grows to its own count before timing starts.
std::vector<size_t> RouteCounts(int& argc, char** argv)
{
    return corvale::bench::TakeCounts(argc, argv, "routes", "CORVALE_BENCH_ROUTES", "1000,10000");
}

using Routes = corvale::bench::NetnsRoutes;

// The member pointer picks the table, so both families share one timed loop.
template <class Table>
void Read(benchmark::State& state, Routes& routes, size_t count, int (LinuxIpHelper::*read)(Table&, bool),
          bool sorted)
{
    if (!routes.GrowTo(count)) {
        state.SkipWithError("cannot add the routes");
        return;
    }
    LinuxIpHelper helper;
    size_t rows = 0;
    for (auto _ : state) {
        // A fresh table per iteration puts its allocation and release inside the measured time.
        Table table;
        if ((helper.*read)(table, sorted) != 0) {
            state.SkipWithError("the read failed");
            return;
        }
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    // The library multiplies this per-iteration value by the iterations and divides by the time:
    // 10000 rows at 5 ms a read give 2000000 rows/s.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<size_t> counts = RouteCounts(argc, argv);
    // Exits with 0, so a machine that cannot run this does not count as a failure.
    if (const std::string why = NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_rtnl_tables: %s\n", why.c_str());
        return 0;
    }
    NetnsFixture ns;
    // Linux keeps the network namespace per thread, and the benchmarks, registered without extra
    // threads, run on this one.
    if (!ns.Ok() || ns.EnterWithThisThread() != 0) {
        std::fprintf(stderr, "bench_rtnl_tables: %s\n", ns.Error().c_str());
        return 1;
    }
    // Declared after the namespace, so it is destroyed first.
    Routes routes(ns);
    if (!routes.Link()) {
        std::fprintf(stderr, "bench_rtnl_tables: cannot make the link\n");
        return 1;
    }
    for (size_t count : counts) {
        const std::string n = std::to_string(count);
        // Registration copies its arguments; std::ref keeps the one route set shared, and it must
        // outlive the run below.
        benchmark::RegisterBenchmark(("GetIpForwardTable/sorted/" + n).c_str(), Read<MibIpForwardTable>,
                                     std::ref(routes), count, &LinuxIpHelper::GetIpForwardTable, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetIpForwardTable/unsorted/" + n).c_str(), Read<MibIpForwardTable>,
                                     std::ref(routes), count, &LinuxIpHelper::GetIpForwardTable, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetIpForward6Table/sorted/" + n).c_str(), Read<MibIpForward6Table>,
                                     std::ref(routes), count, &LinuxIpHelper::GetIpForward6Table, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
