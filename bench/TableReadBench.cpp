// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArgs.h"
#include "SocketLoad.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Reads the TCP and UDP tables, the IPv4 tables alone and both families at once, over N real
// loopback sockets (the mixed load: mostly established pairs, 2% UDP, a few IPv6 and IPv4-mapped
// pairs; with --load=mixed6 half of the pairs pure IPv6) in a namespace of its own.
// N: --sockets=N[,M...] or CORVALE_BENCH_SOCKETS, default 20000.

namespace {

using corvale::LinuxIpHelper;
using corvale::MibTcp6Table;
using corvale::MibTcpTable;
using corvale::MibUdp6Table;
using corvale::MibUdpTable;
using corvale::bench::SocketLoad;

// Takes --sockets= and --load= out of the arguments, so that the benchmark library sees only its
// own.
std::vector<size_t> SocketCounts(int& argc, char** argv, SocketLoad::Kind& kind)
{
    // Only the exact word mixed6 selects MixedIpv6; a missing option and every other value end up
    // as Mixed.
    kind = corvale::bench::TakeOption(argc, argv, "load", "mixed") == "mixed6" ? SocketLoad::Kind::MixedIpv6
                                                                               : SocketLoad::Kind::Mixed;
    return corvale::bench::TakeCounts(argc, argv, "sockets", "CORVALE_BENCH_SOCKETS", "20000");
}

// The load is grown before the timed loop, so opening sockets does not count towards the read. The
// library may call this function several times while it settles on an iteration count, and each
// call asks for the same number of sockets again.
void ReadTcp(benchmark::State& state, SocketLoad& load, size_t sockets, bool sorted)
{
    if (int error = load.GrowTo(sockets)) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return;
    }
    LinuxIpHelper helper;
    size_t rows = 0;
    for (auto _ : state) {
        // A new table in each iteration, so no read starts with what the last one left behind;
        // making and destroying it is part of the measured time.
        MibTcpTable table;
        if (helper.GetTcpTable(table, sorted) != 0) {
            // After SkipWithError the loop has to be left. Returning also keeps the counters below
            // from being set for a failed run.
            state.SkipWithError("GetTcpTable failed");
            return;
        }
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    // The library multiplies the rows of one read by the iterations and divides by the measured
    // time: 20000 rows at 10 ms a read show as 2,000,000 rows/s.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// Both TCP tables in one read.
void ReadTcpBoth(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (int error = load.GrowTo(sockets)) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return;
    }
    LinuxIpHelper helper;
    size_t rows = 0;
    size_t rows6 = 0;
    for (auto _ : state) {
        MibTcpTable table;
        MibTcp6Table table6;
        if (helper.GetTcpTables(table, table6, true) != 0) {
            state.SkipWithError("GetTcpTables failed");
            return;
        }
        rows = table.size();
        rows6 = table6.size();
        benchmark::DoNotOptimize(table.data());
        benchmark::DoNotOptimize(table6.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows6"] = static_cast<double>(rows6);
    // One iteration reads both families, so their sum goes into the rate: 19000 IPv4 and 1000 IPv6
    // rows count as 20000.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows + rows6), benchmark::Counter::kIsIterationInvariantRate);
}

// No counters are set here, so the output shows the time alone.
void ReadUdpBoth(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (int error = load.GrowTo(sockets)) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return;
    }
    LinuxIpHelper helper;
    for (auto _ : state) {
        MibUdpTable table;
        MibUdp6Table table6;
        helper.GetUdpTables(table, table6, true);
        benchmark::DoNotOptimize(table.data());
        benchmark::DoNotOptimize(table6.data());
    }
}

// sockets is the size of the whole load, not of the UDP table: with 2% of 20000 a read returns
// about 400 rows.
void ReadUdp(benchmark::State& state, SocketLoad& load, size_t sockets)
{
    if (int error = load.GrowTo(sockets)) {
        state.SkipWithError(("cannot open the sockets: " + std::string(std::strerror(error))).c_str());
        return;
    }
    LinuxIpHelper helper;
    for (auto _ : state) {
        MibUdpTable table;
        helper.GetUdpTable(table, true);
        benchmark::DoNotOptimize(table.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    SocketLoad::Kind kind = SocketLoad::Kind::Mixed;
    const std::vector<size_t> counts = SocketCounts(argc, argv, kind);
    // A machine that cannot run the namespace is a skip with exit code 0; a namespace that should
    // work and fails below gives 1.
    if (const std::string why = corvale::test::NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_table_read: %s\n", why.c_str());
        return 0;
    }
    corvale::test::NetnsFixture ns;
    // On Linux a network namespace belongs to a thread. This has to come before the load is made
    // and the benchmarks run, so that the sockets and the reads share one namespace.
    if (!ns.Ok() || ns.EnterWithThisThread() != 0) {
        std::fprintf(stderr, "bench_table_read: %s\n", ns.Error().c_str());
        return 1;
    }
    // Declared after ns, so it is destroyed before it and the sockets do not outlive their
    // namespace object.
    SocketLoad load(kind);
    for (size_t sockets : counts) {
        const std::string n = std::to_string(sockets);
        // RegisterBenchmark copies its extra arguments; std::ref makes all the benchmarks share
        // this one load, which each of them grows to its own count before it measures.
        benchmark::RegisterBenchmark(("GetTcpTable/sorted/" + n).c_str(), ReadTcp, std::ref(load), sockets,
                                     true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetTcpTable/unsorted/" + n).c_str(), ReadTcp, std::ref(load), sockets,
                                     false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetTcpTables/sorted/" + n).c_str(), ReadTcpBoth, std::ref(load),
                                     sockets)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetUdpTable/sorted/" + n).c_str(), ReadUdp, std::ref(load), sockets)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GetUdpTables/sorted/" + n).c_str(), ReadUdpBoth, std::ref(load),
                                     sockets)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last benchmark that holds a reference to load.
    load.Stop();
    return 0;
}
