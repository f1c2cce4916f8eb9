// The connections report's rows at server sizes, as the log and the command line write them: time
// per row should stay flat from 1,000 to 100,000 rows. With conversion, ports repeat as they do on
// a busy server: a few services, and client ports spread over the whole ephemeral range (tens of
// thousands of distinct ports, each of which must cost no look at the services file).

#include "core/conn/AddressText.h"
#include "core/conn/ConnReport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>

namespace corvale {
namespace {

ConnSnapshot Established(size_t rows)
{
    ConnSnapshot snapshot;
    snapshot.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        const unsigned char local[4] = {192, 168, 0, 1};
        const unsigned char remote[4] = {10, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
        ConnKey key;
        std::memcpy(&key.localAddr, local, 4);
        std::memcpy(&key.remoteAddr, remote, 4);
        key.localPort = NetPort(uint16_t(i % 4 == 0 ? 443 : 22));
        key.remotePort = NetPort(uint16_t(32768 + i % 28232));
        key.state = 5;
        snapshot.push_back(key);
    }
    return snapshot;
}

void WriteRowsBench(benchmark::State& state, bool convert)
{
    const ConnSnapshot snapshot = Established(size_t(state.range(0)));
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
    WriteRowsBench(state, false);
}
void BM_WriteRowsServiceNames(benchmark::State& state)
{
    WriteRowsBench(state, true);
}

BENCHMARK(BM_WriteRowsNumbers)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowsServiceNames)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvale

BENCHMARK_MAIN();
