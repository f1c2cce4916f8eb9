#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Reads the main routing table of both families with N routes through a gateway (and the kernel's
// few of the link) in a namespace of its own. N: --routes=N[,M...] or CORVALE_BENCH_ROUTES, default
// 1000,10000.

namespace {

using corvale::LinuxIpHelper;
using corvale::MibIpForward6Table;
using corvale::MibIpForwardTable;
using corvale::test::NetnsFixture;

constexpr int kPrefixesPerBlock = 256;

std::vector<size_t> RouteCounts(int& argc, char** argv)
{
    std::string text =
        std::getenv("CORVALE_BENCH_ROUTES") ? std::getenv("CORVALE_BENCH_ROUTES") : "1000,10000";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--routes=", 9) == 0)
            text = argv[i] + 9;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::vector<size_t> counts;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        if (const size_t n = std::strtoul(text.substr(start, end - start).c_str(), nullptr, 10))
            counts.push_back(n);
        start = end + 1;
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Runs `ip -n NAME -batch` over the lines; false when ip failed.
bool IpBatch(const NetnsFixture& ns, const std::vector<std::string>& lines)
{
    char path[] = "/tmp/corvale-bench-routes-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    int status = -1;
    if (written)
        NetnsFixture::Run({"ip", "-n", ns.Name(), "-batch", path}, &status);
    unlink(path);
    return status == 0;
}

// The routes of the namespace, grown to a count: 10.B.b.0/24 and 2001:db8:B:b::/64 through the peer.
class Routes
{
public:
    explicit Routes(const NetnsFixture& ns) : m_ns(ns) {}

    bool Link()
    {
        return IpBatch(m_ns, {"link add a0 type veth peer name b0", "link set a0 up", "link set b0 up",
                              "addr add 10.1.0.1/24 dev a0", "addr add 2001:db8:1::1/64 dev a0 nodad"});
    }

    bool GrowTo(size_t count)
    {
        std::vector<std::string> lines;
        for (; m_count < count; ++m_count) {
            const size_t block = 2 + m_count / kPrefixesPerBlock;
            const size_t prefix = m_count % kPrefixesPerBlock;
            lines.push_back("route add 10." + std::to_string(block) + "." + std::to_string(prefix) +
                            ".0/24 via 10.1.0.2 metric 10");
            char v6[64];
            std::snprintf(v6, sizeof v6, "2001:db8:%zx:%zx::/64", block, prefix);
            lines.push_back(std::string("route add ") + v6 + " via 2001:db8:1::2 metric 10");
        }
        return lines.empty() || IpBatch(m_ns, lines);
    }

private:
    const NetnsFixture& m_ns;
    size_t m_count = 0;
};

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
        Table table;
        if ((helper.*read)(table, sorted) != 0) {
            state.SkipWithError("the read failed");
            return;
        }
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<size_t> counts = RouteCounts(argc, argv);
    if (const std::string why = NetnsFixture::SkipReason(); !why.empty()) {
        std::fprintf(stderr, "bench_rtnl_tables: %s\n", why.c_str());
        return 0;
    }
    NetnsFixture ns;
    if (!ns.Ok() || ns.EnterWithThisThread() != 0) {
        std::fprintf(stderr, "bench_rtnl_tables: %s\n", ns.Error().c_str());
        return 1;
    }
    Routes routes(ns);
    if (!routes.Link()) {
        std::fprintf(stderr, "bench_rtnl_tables: cannot make the link\n");
        return 1;
    }
    for (size_t count : counts) {
        const std::string n = std::to_string(count);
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
