// SPDX-License-Identifier: GPL-3.0-or-later
// The settings hive under the loads of a start: a first start's burst of defaults, one value
// written, one value read, on hives of 0, 1 and 12 MB (the rest of the hive belongs to other
// programs' keys, as a shared or long-lived file has them).
#include "core/shared/SettingsStore.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <vector>

namespace corvale {
namespace {

namespace fs = std::filesystem;

// A hive of about megabytes MB: keys of six values each under other programs' trees.
std::string OtherProgramsHive(int megabytes)
{
    std::mt19937 rng(1);
    RegHive hive;
    const size_t target = size_t(megabytes) << 20;
    size_t size = 0;
    for (int i = 0; size < target; ++i) {
        RegKey& key = hive.CreateKey("HKEY_CURRENT_USER\\Software\\Other\\App" + std::to_string(i / 50) +
                                     "\\Section" + std::to_string(i % 50));
        for (int j = 0; j < 4; ++j) {
            const uint32_t v = rng();
            key.values.push_back({"Value " + std::to_string(j),
                                  REG_DWORD,
                                  {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}});
        }
        std::vector<uint8_t> blob(20);
        for (uint8_t& b : blob)
            b = uint8_t(rng());
        key.values.push_back({"Blob", REG_BINARY, blob});
        const std::string text = "some text value number " + std::to_string(i);
        key.values.push_back({"Text", REG_SZ, {text.begin(), text.end()}});
        size += 260; // about what the six values take in the file
    }
    return FormatRegFile(hive);
}

const std::string& HiveText(int megabytes)
{
    static std::map<int, std::string> cache;
    auto it = cache.find(megabytes);
    if (it == cache.end())
        it = cache.emplace(megabytes, megabytes > 0 ? OtherProgramsHive(megabytes) : std::string()).first;
    return it->second;
}

// What a first start reads: forty values of one key, each missing and written back.
struct Burst
{
    std::vector<std::string> names;
    std::vector<int32_t> values;
    std::vector<SettingEntry> entries;

    Burst()
    {
        for (int i = 0; i < 40; ++i)
            names.push_back("Option.Value " + std::to_string(i));
        values.assign(names.size(), 7);
        for (size_t i = 0; i < names.size(); ++i)
            entries.push_back({names[i].c_str(), REG_DWORD, &values[i]});
    }
};

void Seed(const fs::path& hive, int megabytes)
{
    fs::remove(hive);
    if (megabytes > 0)
        test::WriteBytes(hive, HiveText(megabytes));
}

void BM_FirstStartBurst(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    test::TempDir dir;
    const fs::path hive = dir.Path() / "registry.reg";
    Burst burst;
    for (auto _ : state) {
        state.PauseTiming();
        Seed(hive, megabytes);
        state.ResumeTiming();
        Registry reg(hive);
        const Registry::Batch batch(reg);
        ReadSettings(reg, kRootKey, burst.entries);
    }
}
BENCHMARK(BM_FirstStartBurst)->Arg(0)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_OneValueWritten(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    test::TempDir dir;
    const fs::path hive = dir.Path() / "registry.reg";
    Seed(hive, megabytes);
    Registry reg(hive);
    int32_t width = 0;
    for (auto _ : state) {
        ++width;
        reg.SetValue(kConnectionsKey, "ListCtrl.Column width", REG_BINARY, &width, sizeof width);
    }
}
BENCHMARK(BM_OneValueWritten)->Arg(0)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_OneValueRead(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    test::TempDir dir;
    const fs::path hive = dir.Path() / "registry.reg";
    Seed(hive, megabytes);
    Registry reg(hive);
    int32_t value = 5;
    reg.SetValue(kConnectionsKey, "General.Refresh Time", REG_DWORD, &value, sizeof value);
    for (auto _ : state) {
        uint32_t size = sizeof value;
        benchmark::DoNotOptimize(
            reg.QueryValue(kConnectionsKey, "General.Refresh Time", nullptr, &value, &size));
    }
}
BENCHMARK(BM_OneValueRead)->Arg(0)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvale

BENCHMARK_MAIN();
