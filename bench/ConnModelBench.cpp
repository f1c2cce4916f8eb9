// SPDX-License-Identifier: GPL-3.0-or-later
// The connection refresh at server sizes: unchanged tables, and 1% of the connections replaced on
// every refresh. Time per row should stay flat from 1,000 to 100,000 rows.

#include "core/conn/ConnModel.h"
#include "core/conn/ReferenceConnModel.h"
#include "fakes/FakeIpHelper.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace corvale {
namespace {

// A list that is never drawn: it only keeps its row count, which the model checks indices against.
class CountingRowSink : public ConnRowSink
{
public:
    void AddListItem(const ConnItem&, int, ItemColors) override { ++m_rows; }
    void DeleteItem(int) override { --m_rows; }
    void SetItemColor(int, ItemColors) override {}
    void SetItemText(int, int, const std::string&) override {}
    void UpdateRow(int) override {}
    void SetRedraw(bool) override {}
    int GetItemCount() const override { return m_rows; }

private:
    int m_rows = 0;
};

class NullErrorSink : public ConnErrorSink
{
public:
    void InternalError(const std::string&) override {}
};

class NullAlertSink : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

uint32_t NetOrder(uint32_t v)
{
    return __builtin_bswap32(v);
}
uint32_t NetPort(uint32_t v)
{
    return __builtin_bswap16(uint16_t(v));
}

// Connection n of an endless sequence of clients of one server socket, in table order by n.
MibTcpRow Client(uint32_t n)
{
    return {MIB_TCP_STATE_ESTAB, NetOrder(0x0a000001), NetPort(443), NetOrder(0x0a800000 + n / 50000),
            NetPort(1024 + n % 50000)};
}
MibUdpRow Socket(uint32_t n)
{
    return {NetOrder(0x0a010000 + n / 50000), NetPort(1024 + n % 50000)};
}

// The tables after `step` refreshes: a window of consecutive connections that moves by `churn`.
void Tables(int64_t rows, int64_t step, int64_t churnPercent, MibTcpTable& tcp, MibUdpTable& udp)
{
    const auto tcpRows = uint32_t(rows * 9 / 10);
    const auto udpRows = uint32_t(rows - tcpRows);
    const auto tcpFirst = uint32_t(step * tcpRows * churnPercent / 100);
    const auto udpFirst = uint32_t(step * udpRows * churnPercent / 100);
    tcp.clear();
    udp.clear();
    for (uint32_t i = 0; i < tcpRows; ++i)
        tcp.push_back(Client(tcpFirst + i));
    for (uint32_t i = 0; i < udpRows; ++i)
        udp.push_back(Socket(udpFirst + i));
}

// A filter and a monitor list long enough to be hashed, none of which matches the connections.
void AddRules(ConnRuleList& filter, ConnRuleList& monitor)
{
    for (uint32_t i = 0; i < 20; ++i) {
        ConnRule rule;
        rule.protocol = RuleTcp;
        rule.useRemotePort = true;
        rule.remotePort = NetPort(i + 1);
        rule.action = int32_t(i % 2);
        monitor.push_back(rule);
        rule.useLocalPort = true;
        rule.localPort = NetPort(22);
        filter.push_back(rule);
    }
}

template <class Model> void Refresh(benchmark::State& state, int64_t churnPercent, bool rules)
{
    const int64_t rows = state.range(0);
    test::FakeIpHelper ip;
    CountingRowSink sink;
    NullErrorSink errors;
    NullAlertSink alerts;
    Model model(ip, sink, errors, alerts);
    if (rules) {
        ConnRuleList filter, monitor;
        AddRules(filter, monitor);
        model.SetFilterRules(filter);
        model.SetMonitorRules(monitor);
    }

    MibTcpTable tcp;
    MibUdpTable udp;
    int64_t step = 0;
    // Reach the steady state first: new highlights over, vanished rows lingering Leave Time.
    for (; step < 6; ++step) {
        Tables(rows, step, churnPercent, tcp, udp);
        ip.SetTcp(tcp);
        ip.SetUdp(udp);
        model.Update();
    }
    for (auto _ : state) {
        if (churnPercent) {
            state.PauseTiming();
            Tables(rows, step++, churnPercent, tcp, udp);
            ip.SetTcp(tcp);
            ip.SetUdp(udp);
            state.ResumeTiming();
        }
        model.Update();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetComplexityN(rows);
    state.counters["items"] = double(model.Items().size());
}

void BM_RefreshUnchanged(benchmark::State& state)
{
    Refresh<ConnModel>(state, 0, false);
}
void BM_RefreshChurn1Percent(benchmark::State& state)
{
    Refresh<ConnModel>(state, 1, false);
}
void BM_RefreshChurn1PercentWithRules(benchmark::State& state)
{
    Refresh<ConnModel>(state, 1, true);
}
// The literal linear-search algorithm, for comparison (quadratic: too slow for 100,000 rows).
void BM_LiteralRefreshChurn1Percent(benchmark::State& state)
{
    Refresh<test::ReferenceConnModel>(state, 1, false);
}

BENCHMARK(BM_RefreshUnchanged)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChurn1Percent)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChurn1PercentWithRules)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralRefreshChurn1Percent)
    ->RangeMultiplier(10)
    ->Range(1000, 10000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvale

BENCHMARK_MAIN();
