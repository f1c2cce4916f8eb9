// ConnModel against the literal reference: the same random sequences of tables, rule changes and
// commands drive both, and every row operation, item and counter must agree step by step.

#include "ReferenceConnModel.h"
#include "core/conn/ConnModel.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingRowSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace corvale::test {
namespace {

uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}
uint32_t NetPortOf(uint16_t port)
{
    return uint32_t(__builtin_bswap16(port));
}

// The machine whose tables are read: connections come and go, change state, UDP sockets close and
// open again on the same port, and SO_REUSEPORT-style repeated rows turn up.
class World
{
public:
    World(std::mt19937& rng, int scale) : m_rng(rng), m_scale(scale)
    {
        for (int i = 0; i < scale; ++i) {
            AddTcp();
            AddUdp();
        }
    }

    void Step()
    {
        for (int n = Pick(0, 3); n > 0; --n)
            AddTcp();
        for (int n = Pick(0, 2); n > 0 && !m_tcp.empty(); --n)
            m_tcp.erase(m_tcp.begin() + Pick(0, int(m_tcp.size()) - 1));
        for (int n = Pick(0, 2); n > 0 && !m_tcp.empty(); --n)
            m_tcp[size_t(Pick(0, int(m_tcp.size()) - 1))].dwState = State();
        if (Chance(6) && !m_tcp.empty())
            m_tcp.push_back(m_tcp[size_t(Pick(0, int(m_tcp.size()) - 1))]);

        for (int n = Pick(0, 2); n > 0; --n)
            AddUdp();
        for (int n = Pick(0, 2); n > 0 && !m_udp.empty(); --n) {
            const auto at = m_udp.begin() + Pick(0, int(m_udp.size()) - 1);
            m_udpGone.push_back(*at);
            m_udp.erase(at);
        }
        if (Chance(40) && !m_udpGone.empty()) {
            const auto at = m_udpGone.begin() + Pick(0, int(m_udpGone.size()) - 1);
            m_udp.push_back(*at);
            m_udpGone.erase(at);
        }
        if (Chance(6) && !m_udp.empty())
            m_udp.push_back(m_udp[size_t(Pick(0, int(m_udp.size()) - 1))]);

        if (Chance(3))
            m_tcp.clear();
        if (Chance(3))
            m_udp.clear();
    }

    // A read of the TCP table: LISTEN rows carry whatever remote fields the system left in them.
    MibTcpTable TcpTable()
    {
        MibTcpTable table = m_tcp;
        for (MibTcpRow& row : table) {
            if (row.dwState == MIB_TCP_STATE_LISTEN && Chance(50)) {
                row.dwRemoteAddr = Addr();
                row.dwRemotePort = Port();
            }
        }
        if (Chance(85)) {
            std::sort(table.begin(), table.end(), [](const MibTcpRow& a, const MibTcpRow& b) {
                return std::tuple(Swap32(a.dwLocalAddr), Swap32(a.dwLocalPort), Swap32(a.dwRemoteAddr),
                                  Swap32(a.dwRemotePort)) <
                       std::tuple(Swap32(b.dwLocalAddr), Swap32(b.dwLocalPort), Swap32(b.dwRemoteAddr),
                                  Swap32(b.dwRemotePort));
            });
        } else {
            std::shuffle(table.begin(), table.end(), m_rng);
        }
        return table;
    }

    MibUdpTable UdpTable()
    {
        MibUdpTable table = m_udp;
        if (Chance(85)) {
            std::sort(table.begin(), table.end(), [](const MibUdpRow& a, const MibUdpRow& b) {
                return std::pair(Swap32(a.dwLocalAddr), Swap32(a.dwLocalPort)) <
                       std::pair(Swap32(b.dwLocalAddr), Swap32(b.dwLocalPort));
            });
        } else {
            std::shuffle(table.begin(), table.end(), m_rng);
        }
        return table;
    }

    // Values from the same small space as the connections, so that rules do match.
    ConnRule Rule()
    {
        ConnRule rule;
        rule.protocol = Chance(2) ? 7 : Pick(0, 2);
        rule.useLocalAddr = Chance(35);
        rule.useLocalPort = Chance(35);
        rule.useRemoteAddr = Chance(35);
        rule.useRemotePort = Chance(35);
        rule.useState = Chance(35);
        rule.localAddr = Addr();
        rule.localPort = Port();
        rule.remoteAddr = Addr();
        rule.remotePort = Port();
        rule.state = Chance(15) ? 0 : State();
        rule.action = Chance(30) ? ActionClose : ActionAlarm;
        return rule;
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }

private:
    uint32_t Addr()
    {
        static const uint32_t kAddrs[] = {0, Swap32(0x7f000001), Swap32(0x0a000001), Swap32(0x0a000002)};
        if (m_scale > 8 && Chance(50))
            return Swap32(0x0a010000 + uint32_t(Pick(0, m_scale)));
        return kAddrs[Pick(0, 3)];
    }
    uint32_t Port()
    {
        static const uint16_t kPorts[] = {22, 53, 80, 443, 5353};
        if (Chance(30))
            return NetPortOf(uint16_t(40000 + Pick(0, 2 + m_scale)));
        return NetPortOf(kPorts[Pick(0, 4)]);
    }
    uint32_t State()
    {
        const int p = Pick(0, 99);
        if (p < 40)
            return MIB_TCP_STATE_ESTAB;
        if (p < 60)
            return MIB_TCP_STATE_LISTEN;
        if (p < 70)
            return MIB_TCP_STATE_TIME_WAIT;
        return uint32_t(Pick(1, 12));
    }
    void AddTcp()
    {
        MibTcpRow row;
        row.dwState = State();
        row.dwLocalAddr = Addr();
        row.dwLocalPort = Port();
        if (row.dwState != MIB_TCP_STATE_LISTEN || Chance(30)) {
            row.dwRemoteAddr = Addr();
            row.dwRemotePort = Port();
        }
        m_tcp.push_back(row);
    }
    void AddUdp() { m_udp.push_back({Addr(), Port()}); }

    std::mt19937& m_rng;
    int m_scale;
    MibTcpTable m_tcp;
    MibUdpTable m_udp;
    MibUdpTable m_udpGone;
};

// One model with its own fake system and recorders.
template <class Model> struct Side
{
    Side()
    {
        // Eight different colours, so that a row given the wrong pair shows.
        ConnColors& c = model.m_colors;
        c = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    }
    FakeIpHelper ip;
    RecordingRowSink rows;
    RecordingErrorSink errors;
    RecordingAlertSink alerts;
    Model model{ip, rows, errors, alerts};
};

std::string ItemText(const ConnItem& i)
{
    std::ostringstream out;
    out << Describe(i.key) << " removedAge " << i.removedAge << " closed " << i.closed << " newAge "
        << i.newAge << " isNew " << i.isNew << " visible " << i.visible << " monitored " << i.monitored;
    return out.str();
}

std::string RuleText(const ConnRule& r)
{
    std::ostringstream out;
    out << "proto " << r.protocol << " use " << r.useLocalAddr << r.useLocalPort << r.useRemoteAddr
        << r.useRemotePort << r.useState << std::hex << " " << r.localAddr << ':' << r.localPort << " -> "
        << r.remoteAddr << ':' << r.remotePort << std::dec << " state " << r.state << " action " << r.action;
    return out.str();
}

class Differential
{
public:
    Differential(uint32_t seed, int scale) : m_rng(seed), m_world(m_rng, scale)
    {
        m_ref.model.m_bDropRepeatedRows = true;
    }

    // Runs the sequence; returns false at the first difference, which has been reported.
    bool Run(int steps)
    {
        for (m_step = 0; m_step < steps; ++m_step) {
            m_action.clear();
            Act();
            if (!Agree())
                return false;
        }
        return true;
    }

private:
    template <class F> void Both(F f)
    {
        f(m_ref.model);
        f(m_fast.model);
    }

    void NewTables(bool change)
    {
        if (change)
            m_world.Step();
        const MibTcpTable tcp = m_world.TcpTable();
        const MibUdpTable udp = m_world.UdpTable();
        const int tcpResult = m_world.Chance(8) ? ENOMEM : 0;
        const int udpResult = m_world.Chance(8) ? ENOMEM : 0;
        m_ref.ip.SetTcp(tcp, tcpResult);
        m_fast.ip.SetTcp(tcp, tcpResult);
        m_ref.ip.SetUdp(udp, udpResult);
        m_fast.ip.SetUdp(udp, udpResult);
        m_action += " tcp " + std::to_string(tcp.size()) + (tcpResult ? " (fails)" : "") + ", udp " +
                    std::to_string(udp.size()) + (udpResult ? " (fails)" : "");
    }

    std::vector<int> Rows()
    {
        const int count = m_ref.rows.GetItemCount();
        std::vector<int> rows;
        for (int n = m_world.Pick(1, 3); n > 0; --n)
            rows.push_back(m_world.Chance(10) ? count + m_world.Pick(0, 2)
                                              : m_world.Pick(0, std::max(0, count - 1)));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int r : rows)
            m_action += " " + std::to_string(r);
        return rows;
    }

    ConnRuleList Rules()
    {
        ConnRuleList rules;
        const int count = m_world.Chance(25) ? m_world.Pick(9, 24) : m_world.Pick(0, 4);
        for (int i = 0; i < count; ++i)
            rules.push_back(m_world.Rule());
        return rules;
    }

    // The view's command handlers, as they drive the model.
    template <class M> static void ShowMode(M& m, int mode)
    {
        m.m_nViewMode = mode;
        if (mode == ConnModel::ModeTcp) {
            m.RemoveProtocol(true);
        } else if (mode == ConnModel::ModeUdp) {
            m.RemoveProtocol(false);
        } else {
            if (!m.m_settings.showUdp)
                m.RemoveProtocol(true);
            if (!m.m_settings.showTcp)
                m.RemoveProtocol(false);
        }
        m.Update();
    }
    template <class M> static void SettingsOk(M& m)
    {
        if (m.m_nViewMode == ConnModel::ModeAll) {
            if (!m.m_settings.showUdp)
                m.RemoveProtocol(true);
            if (!m.m_settings.showTcp)
                m.RemoveProtocol(false);
        }
        m.ReapplyFilter();
        m.Update();
    }

    void Act()
    {
        const int p = m_world.Pick(0, 99);
        if (p < 42) {
            m_action = "Update";
            NewTables(true);
            Both([](auto& m) { m.Update(); });
        } else if (p < 48) {
            m_action = "Update, same tables";
            NewTables(false);
            Both([](auto& m) { m.Update(); });
        } else if (p < 53) {
            static const uint32_t kRefresh[] = {0, 1, 1, 2, 3, 5};
            static const uint32_t kLeave[] = {0, 1, 2, 3, 3, 4, 6};
            const uint32_t refresh = kRefresh[m_world.Pick(0, 5)];
            const uint32_t leave = kLeave[m_world.Pick(0, 6)];
            const bool tcp = !m_world.Chance(20);
            const bool udp = !m_world.Chance(20);
            m_action = "Settings OK refresh " + std::to_string(refresh) + " leave " + std::to_string(leave) +
                       " tcp " + std::to_string(tcp) + " udp " + std::to_string(udp);
            NewTables(true);
            Both([&](auto& m) {
                m.m_settings.refreshTime = refresh;
                m.m_settings.leaveTime = leave;
                m.m_settings.showTcp = tcp;
                m.m_settings.showUdp = udp;
                SettingsOk(m);
            });
        } else if (p < 59) {
            const ConnRuleList rules = Rules();
            m_action = "Filter rules " + std::to_string(rules.size());
            NewTables(true);
            Both([&](auto& m) {
                m.m_arrFilter = rules;
                SettingsOk(m);
            });
        } else if (p < 63) {
            m_action = "Filter Enabled";
            NewTables(true);
            Both([](auto& m) {
                m.m_settings.filterEnabled = !m.m_settings.filterEnabled;
                m.ReapplyFilter();
                m.Update();
            });
        } else if (p < 69) {
            const ConnRuleList rules = Rules();
            m_action = "Monitor rules " + std::to_string(rules.size());
            Both([&](auto& m) { m.m_arrMonitor = rules; });
        } else if (p < 72) {
            m_action = "Monitor Enable";
            Both([](auto& m) { m.m_settings.monitorEnabled = !m.m_settings.monitorEnabled; });
        } else if (p < 78) {
            const int mode = m_world.Pick(0, 2);
            m_action = "View mode " + std::to_string(mode);
            NewTables(m_world.Chance(50));
            Both([&](auto& m) { ShowMode(m, mode); });
        } else if (p < 83) {
            m_action = "Add to monitor";
            const std::vector<int> rows = Rows();
            Both([&](auto& m) { m.AddToMonitor(rows); });
        } else if (p < 87) {
            m_action = "Remove from monitor";
            const std::vector<int> rows = Rows();
            Both([&](auto& m) { m.RemoveFromMonitor(rows); });
        } else if (p < 91) {
            m_action = "Add to filter";
            const std::vector<int> rows = Rows();
            NewTables(m_world.Chance(50));
            Both([&](auto& m) { m.AddToFilter(rows); });
        } else if (p < 94) {
            m_action = "ReapplyFilter";
            Both([](auto& m) { m.ReapplyFilter(); });
        } else if (p < 97) {
            const bool udp = m_world.Chance(50);
            m_action = std::string("RemoveProtocol ") + (udp ? "udp" : "tcp");
            Both([&](auto& m) { m.RemoveProtocol(udp); });
        } else if (p < 98) {
            m_action = "ClearList";
            m_cleared = true;
            Both([](auto& m) { m.ClearList(); });
        } else {
            const int row = m_world.Pick(-1, m_ref.rows.GetItemCount());
            m_action = "ApplyMonitor row " + std::to_string(row);
            const int64_t refItem = m_ref.model.RowItem(row);
            const int64_t fastItem = m_fast.model.RowItem(row);
            if (refItem != fastItem) {
                m_action += " (RowItem differs)";
                m_rowItemDiffers = true;
            } else if (refItem >= 0) {
                m_ref.model.ApplyMonitor(m_ref.model.m_arrItem[size_t(refItem)], row);
                m_fast.model.ApplyMonitor(m_fast.model.m_arrItem[size_t(fastItem)], row);
            }
        }
    }

    std::string Where() const { return "step " + std::to_string(m_step) + " (" + m_action + ")"; }

    bool Agree()
    {
        ReferenceConnModel& r = m_ref.model;
        ConnModel& f = m_fast.model;
        const std::vector<RowOp> refOps = m_ref.rows.TakeOps();
        const std::vector<RowOp> fastOps = m_fast.rows.TakeOps();
        const size_t common = std::min(refOps.size(), fastOps.size());
        size_t first = 0;
        while (first < common && refOps[first] == fastOps[first])
            ++first;
        if (first < common || refOps.size() != fastOps.size()) {
            std::ostringstream out;
            out << Where() << ": row operations differ at " << first << " of " << refOps.size() << " / "
                << fastOps.size() << "\n";
            for (size_t i = first > 3 ? first - 3 : 0;
                 i < std::min(first + 5, std::max(refOps.size(), fastOps.size())); ++i) {
                out << "  " << i << ": " << (i < refOps.size() ? Describe(refOps[i]) : "-") << "   |   "
                    << (i < fastOps.size() ? Describe(fastOps[i]) : "-") << "\n";
            }
            ADD_FAILURE() << out.str();
            return false;
        }
        if (m_rowItemDiffers) {
            ADD_FAILURE() << Where() << ": RowItem differs";
            return false;
        }
        if (r.m_arrItem.size() != f.m_arrItem.size() || r.m_dwUdpOffset != f.m_dwUdpOffset ||
            r.m_dwTcpCount != f.m_dwTcpCount || r.m_dwUdpCount != f.m_dwUdpCount) {
            ADD_FAILURE() << Where() << ": items " << r.m_arrItem.size() << " / " << f.m_arrItem.size()
                          << ", offset " << r.m_dwUdpOffset << " / " << f.m_dwUdpOffset << ", counts "
                          << r.m_dwTcpCount << "," << r.m_dwUdpCount << " / " << f.m_dwTcpCount << ","
                          << f.m_dwUdpCount;
            return false;
        }
        for (size_t i = 0; i < r.m_arrItem.size(); ++i) {
            if (ItemText(r.m_arrItem[i]) != ItemText(f.m_arrItem[i])) {
                ADD_FAILURE() << Where() << ": item " << i << "\n  " << ItemText(r.m_arrItem[i]) << "\n  "
                              << ItemText(f.m_arrItem[i]);
                return false;
            }
        }
        std::vector<std::string> refRules, fastRules;
        for (const ConnRule& rule : r.m_arrMonitor)
            refRules.push_back("monitor " + RuleText(rule));
        for (const ConnRule& rule : r.m_arrFilter)
            refRules.push_back("filter " + RuleText(rule));
        for (const ConnRule& rule : f.m_arrMonitor)
            fastRules.push_back("monitor " + RuleText(rule));
        for (const ConnRule& rule : f.m_arrFilter)
            fastRules.push_back("filter " + RuleText(rule));
        EXPECT_EQ(refRules, fastRules) << Where();

        std::vector<std::string> refSide, fastSide;
        for (const MibTcpRow& row : m_ref.ip.setTcpEntryCalls)
            refSide.push_back("close " + Describe({row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr,
                                                   row.dwRemotePort, row.dwState, 0}));
        for (const MibTcpRow& row : m_fast.ip.setTcpEntryCalls)
            fastSide.push_back("close " + Describe({row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr,
                                                    row.dwRemotePort, row.dwState, 0}));
        for (const ConnKey& key : m_ref.alerts.alarms)
            refSide.push_back("alarm " + Describe(key));
        for (const ConnKey& key : m_fast.alerts.alarms)
            fastSide.push_back("alarm " + Describe(key));
        refSide.insert(refSide.end(), m_ref.errors.messages.begin(), m_ref.errors.messages.end());
        fastSide.insert(fastSide.end(), m_fast.errors.messages.begin(), m_fast.errors.messages.end());
        EXPECT_EQ(refSide, fastSide) << Where();
        m_ref.ip.setTcpEntryCalls.clear();
        m_fast.ip.setTcpEntryCalls.clear();
        m_ref.alerts.alarms.clear();
        m_fast.alerts.alarms.clear();
        m_ref.errors.messages.clear();
        m_fast.errors.messages.clear();
        if (refRules != fastRules || refSide != fastSide)
            return false;

        // Until ClearList empties the list behind the items' backs, the rows are the visible items.
        if (!m_cleared)
            return RowsMatchVisibleItems(m_fast);
        return true;
    }

    bool RowsMatchVisibleItems(const Side<ConnModel>& side)
    {
        std::vector<const ConnItem*> visible;
        for (const ConnItem& item : side.model.m_arrItem) {
            if (item.visible)
                visible.push_back(&item);
        }
        if (visible.size() != side.rows.rows.size()) {
            ADD_FAILURE() << Where() << ": " << visible.size() << " visible items, " << side.rows.rows.size()
                          << " rows";
            return false;
        }
        for (size_t i = 0; i < visible.size(); ++i) {
            ConnKey row = side.rows.rows[i].key;
            row.state = visible[i]->key.state;
            if (!SameKey(row, visible[i]->key)) {
                ADD_FAILURE() << Where() << ": row " << i << " shows " << Describe(side.rows.rows[i].key)
                              << ", item is " << Describe(visible[i]->key);
                return false;
            }
        }
        return true;
    }

    std::mt19937 m_rng;
    World m_world;
    Side<ReferenceConnModel> m_ref;
    Side<ConnModel> m_fast;
    int m_step = 0;
    std::string m_action;
    bool m_cleared = false;
    bool m_rowItemDiffers = false;
};

// CORVALE_DIFF_SEED=n replays one sequence.
std::vector<uint32_t> Seeds(uint32_t first, uint32_t count)
{
    if (const char* one = std::getenv("CORVALE_DIFF_SEED"))
        return {uint32_t(std::strtoul(one, nullptr, 10))};
    std::vector<uint32_t> seeds;
    for (uint32_t s = first; s < first + count; ++s)
        seeds.push_back(s);
    return seeds;
}

TEST(ConnModelDiff, SmallWorldsAgreeWithTheReference)
{
    for (const uint32_t seed : Seeds(1, 400)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (CORVALE_DIFF_SEED to replay)");
        Differential diff(seed, 3);
        if (!diff.Run(160))
            return;
    }
}

TEST(ConnModelDiff, LargerWorldsAgreeWithTheReference)
{
    for (const uint32_t seed : Seeds(1000, 40)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (CORVALE_DIFF_SEED to replay)");
        Differential diff(seed, 40);
        if (!diff.Run(120))
            return;
    }
}

} // namespace
} // namespace corvale::test
