// SPDX-License-Identifier: GPL-3.0-or-later
// The connections report's rows at server sizes, as the log and the command line write them: time
// per row should stay flat from 1,000 to 100,000 rows. With conversion, ports repeat as they do on
// a busy server: a few services, and client ports spread over the whole ephemeral range (tens of
// thousands of distinct ports, each of which must cost no look at the services file). The mixed
// tables hold as many IPv6 rows after their IPv4 rows, as a read of both families gives them; in
// the link-local ones each IPv6 row is bound to an interface.

#include "core/conn/AddressText.h"
#include "core/conn/ConnReport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>

namespace corvale {
namespace {

ConnKey Established(size_t i)
{
    const unsigned char local[4] = {192, 168, 0, 1};
    const unsigned char remote[4] = {10, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    ConnKey key;
    std::memcpy(&key.localAddr, local, 4);
    std::memcpy(&key.remoteAddr, remote, 4);
    key.localPort = NetPort(uint16_t(i % 4 == 0 ? 443 : 22));
    key.remotePort = NetPort(uint16_t(32768 + i % 28232));
    key.state = 5;
    return key;
}

// A server's global address and clients spread over a documentation prefix.
ConnKey Established6(size_t i)
{
    ConnKey key = Established(i);
    key.family = IpFamily::V6;
    key.localAddr = key.remoteAddr = 0;
    key.localAddr6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    key.remoteAddr6 = {
        0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 0, 0, 0, 0, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    return key;
}

// Link-local clients on the loopback's index, which names an interface in every namespace: each
// line carries the interface's name after both addresses.
ConnKey LinkLocal6(size_t i)
{
    ConnKey key = Established6(i);
    key.localAddr6 = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    key.remoteAddr6 = {
        0xfe,      0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(i >> 24), 0, uint8_t(i >> 16), uint8_t(i >> 8),
        uint8_t(i)};
    key.scopeId = 1;
    return key;
}

enum class Mix
{
    Ipv4,
    Global6,
    LinkLocal6,
};

ConnSnapshot Table(size_t rows, Mix mix)
{
    ConnSnapshot snapshot;
    snapshot.reserve(rows);
    const size_t rows4 = mix != Mix::Ipv4 ? rows / 2 : rows;
    for (size_t i = 0; i < rows4; ++i)
        snapshot.push_back(Established(i));
    for (size_t i = rows4; i < rows; ++i)
        snapshot.push_back(mix == Mix::LinkLocal6 ? LinkLocal6(i) : Established6(i));
    return snapshot;
}

void WriteRowsBench(benchmark::State& state, bool convert, Mix mix)
{
    const ConnSnapshot snapshot = Table(size_t(state.range(0)), mix);
    size_t bytes = 0;
    const ReportOut out = [&bytes](const std::string& piece) { bytes += piece.size(); };
    for (auto _ : state) {
        WriteRows(out, snapshot, false, convert, {});
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_WriteRowsNumbers(benchmark::State& state)
{
    WriteRowsBench(state, false, Mix::Ipv4);
}
void BM_WriteRowsServiceNames(benchmark::State& state)
{
    WriteRowsBench(state, true, Mix::Ipv4);
}
void BM_WriteRowsMixedNumbers(benchmark::State& state)
{
    WriteRowsBench(state, false, Mix::Global6);
}
void BM_WriteRowsMixedServiceNames(benchmark::State& state)
{
    WriteRowsBench(state, true, Mix::Global6);
}
void BM_WriteRowsMixedLinkLocalNumbers(benchmark::State& state)
{
    WriteRowsBench(state, false, Mix::LinkLocal6);
}

BENCHMARK(BM_WriteRowsNumbers)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowsServiceNames)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowsMixedNumbers)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowsMixedLinkLocalNumbers)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowsMixedServiceNames)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvale

BENCHMARK_MAIN();
