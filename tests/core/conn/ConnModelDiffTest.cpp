// SPDX-License-Identifier: GPL-3.0-or-later
// ConnModel against the literal reference: the same random sequences of tables, rule changes and
// commands drive both, and every row operation, item and counter must agree step by step.

#include "ReferenceConnModel.h"
#include "core/conn/ConnModel.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingRowSink.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace corvale::test {
namespace {

uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}
// Only the low two bytes are swapped and the upper half stays zero: port 80 (0x0050) becomes
// 0x5000. Swap32 of that gives 0x00500000, so sorting on Swap32 of a port still follows the port
// number.
uint32_t NetPortOf(uint16_t port)
{
    return uint32_t(__builtin_bswap16(port));
}

// The machine whose tables are read: connections come and go, change state, UDP sockets close and
// open again on the same port, and SO_REUSEPORT-style repeated rows turn up.
class World
{
public:
    // The generator is held by reference and shared with the owner, so it must outlive the world.
    // Each unit of scale adds one row to each of the four tables.
    World(std::mt19937& rng, int scale) : m_rng(rng), m_scale(scale)
    {
        for (int i = 0; i < scale; ++i) {
            AddTcp();
            AddUdp();
            AddTcp6();
            AddUdp6();
        }
    }

    // Every draw comes from the one generator, and how many are made depends on the tables'
    // contents. Reordering, adding or removing a draw therefore changes what every seed produces
    // from that point on.
    void Step()
    {
        // Up to three rows arrive and up to two leave, about half a row more per step on average,
        // until the rare clearing below starts the table again.
        for (int n = Pick(0, 3); n > 0; --n)
            AddTcp();
        // The emptiness test belongs to the loop condition because an erase can take the last row,
        // and Pick would then be given the range 0 to -1.
        for (int n = Pick(0, 2); n > 0 && !m_tcp.empty(); --n)
            m_tcp.erase(m_tcp.begin() + Pick(0, int(m_tcp.size()) - 1));
        for (int n = Pick(0, 2); n > 0 && !m_tcp.empty(); --n)
            m_tcp[size_t(Pick(0, int(m_tcp.size()) - 1))].dwState = State();
        // An exact copy, state included, puts two rows with the same key in one table.
        if (Chance(6) && !m_tcp.empty())
            m_tcp.push_back(m_tcp[size_t(Pick(0, int(m_tcp.size()) - 1))]);

        for (int n = Pick(0, 2); n > 0; --n)
            AddUdp();
        // A closed socket is remembered in m_udpGone before it is erased, since the erase
        // invalidates the iterator it is copied through.
        for (int n = Pick(0, 2); n > 0 && !m_udp.empty(); --n) {
            const auto at = m_udp.begin() + Pick(0, int(m_udp.size()) - 1);
            m_udpGone.push_back(*at);
            m_udp.erase(at);
        }
        // The same address and port come back, possibly many steps later, so a model still holding
        // the removed item meets its key again.
        if (Chance(40) && !m_udpGone.empty()) {
            const auto at = m_udpGone.begin() + Pick(0, int(m_udpGone.size()) - 1);
            m_udp.push_back(*at);
            m_udpGone.erase(at);
        }
        if (Chance(6) && !m_udp.empty())
            m_udp.push_back(m_udp[size_t(Pick(0, int(m_udp.size()) - 1))]);

        for (int n = Pick(0, 2); n > 0; --n)
            AddTcp6();
        for (int n = Pick(0, 1); n > 0 && !m_tcp6.empty(); --n)
            m_tcp6.erase(m_tcp6.begin() + Pick(0, int(m_tcp6.size()) - 1));
        if (Chance(30) && !m_tcp6.empty())
            m_tcp6[size_t(Pick(0, int(m_tcp6.size()) - 1))].dwState = State();
        if (Chance(6) && !m_tcp6.empty())
            m_tcp6.push_back(m_tcp6[size_t(Pick(0, int(m_tcp6.size()) - 1))]);
        if (Chance(40))
            AddUdp6();
        if (Chance(30) && !m_udp6.empty())
            m_udp6.erase(m_udp6.begin() + Pick(0, int(m_udp6.size()) - 1));

        // Losing a whole table at once is rare, but it makes every item of that kind disappear in
        // one refresh.
        if (Chance(3))
            m_tcp.clear();
        if (Chance(3))
            m_udp.clear();
        if (Chance(3))
            m_tcp6.clear();
    }

    // The IPv6 tables, in the order the system gives them or shuffled; LISTEN rows as for IPv4.
    MibTcp6Table Tcp6Table()
    {
        // The changes go into a copy. The stored rows keep their own remote fields, so two reads
        // without a Step between them can still differ in what LISTEN rows carry and in row order.
        MibTcp6Table table = m_tcp6;
        for (MibTcp6Row& row : table) {
            if (row.dwState == MIB_TCP_STATE_LISTEN && Chance(50)) {
                // Addr6 writes the scope straight into the row, so address and scope are replaced
                // together.
                SetAddr6(row.ucRemoteAddr, Addr6(row.dwRemoteScopeId));
                row.dwRemotePort = Port();
            }
        }
        if (Chance(15))
            std::shuffle(table.begin(), table.end(), m_rng);
        return table;
    }
    MibUdp6Table Udp6Table()
    {
        MibUdp6Table table = m_udp6;
        if (Chance(15))
            std::shuffle(table.begin(), table.end(), m_rng);
        return table;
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
        // Most reads are sorted by address and port as numbers, the rest shuffled, so a model that
        // relies on the order is also tried without it. State is not part of the sort key; rows
        // differing only in state may land either way round, which is harmless because both models
        // are given the same finished table.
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
        // Protocol 7 lies outside the 0 to 2 of the ordinary picks, so both models must treat an
        // unknown value alike.
        rule.protocol = Chance(2) ? 7 : Pick(0, 2);
        rule.useLocalAddr = Chance(35);
        rule.useLocalPort = Chance(35);
        rule.useRemoteAddr = Chance(35);
        rule.useRemotePort = Chance(35);
        rule.useState = Chance(35);
        // Values are filled in whether or not their switch is on, so a comparison that ignored the
        // switch would give a different match and show up.
        rule.localAddr = Addr();
        rule.localPort = Port();
        rule.remoteAddr = Addr();
        rule.remotePort = Port();
        // State() itself returns 1 to 12 and never 0, so a zero state in a rule has to be made
        // here.
        rule.state = Chance(15) ? 0 : State();
        rule.action = Chance(30) ? ActionClose : ActionAlarm;
        // Addr6 needs somewhere to put the scope, but the rule is given the address alone.
        uint32_t scope = 0;
        if (Chance(30))
            SetRuleLocalAddress(rule, IpAddress::V6(Addr6(scope)));
        if (Chance(30))
            SetRuleRemoteAddress(rule, IpAddress::V6(Addr6(scope)));
        return rule;
    }

    // Both ends are included and lo must not exceed hi, so callers picking an index check for an
    // empty container first. Chance(3) is true for the draws 0, 1 and 2 out of 0 to 99.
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
    // Three draws in ten are high ports whose range grows with the scale: 40000 to 40005 at scale
    // 3, 40000 to 40042 at scale 40.
    uint32_t Port()
    {
        static const uint16_t kPorts[] = {22, 53, 80, 443, 5353};
        if (Chance(30))
            return NetPortOf(uint16_t(40000 + Pick(0, 2 + m_scale)));
        return NetPortOf(kPorts[Pick(0, 4)]);
    }
    // Forty percent established, twenty listening and ten TIME_WAIT; the remaining thirty are
    // spread over 1 to 12, which contains those three again.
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
        // A new LISTEN row is given remote fields only three times in ten; TcpTable may overwrite
        // them on any read.
        if (row.dwState != MIB_TCP_STATE_LISTEN || Chance(30)) {
            row.dwRemoteAddr = Addr();
            row.dwRemotePort = Port();
        }
        m_tcp.push_back(row);
    }
    // Braces evaluate left to right, so the address is drawn before the port whatever the
    // compiler. Function arguments would not promise that, and a seed could then give different
    // sequences.
    void AddUdp() { m_udp.push_back({Addr(), Port()}); }

    // A small space again, with the unspecified address, loopback, two global addresses and a
    // link-local one that exists on two interfaces (scope 2 and 3), so that keys differing only
    // in their scope turn up.
    Ip6Bytes Addr6(uint32_t& scope)
    {
        Ip6Bytes a{};
        // The scope is reset first because callers may pass a field that still holds an earlier
        // value, and only the link-local case sets one.
        scope = 0;
        // The sixth choice, a wider range of addresses, is open only above scale 8; small worlds
        // stay with five.
        const int pick = Pick(0, m_scale > 8 ? 5 : 4);
        switch (pick) {
        case 0:
            break;
        case 1:
            a[15] = 1;
            break;
        case 2:
        case 3:
            // Picks 2 and 3 give 2001:db8::1 and 2001:db8::2, the last byte being pick - 1.
            a = {0x20, 0x01, 0x0d, 0xb8};
            a[15] = uint8_t(pick - 1);
            break;
        case 4:
            a = {0xfe, 0x80};
            a[15] = 1;
            scope = uint32_t(Pick(2, 3));
            break;
        default:
            a = {0x20, 0x01, 0x0d, 0xb8, 0, 1};
            a[15] = uint8_t(Pick(0, m_scale));
        }
        return a;
    }
    static void SetAddr6(uint8_t (&out)[16], const Ip6Bytes& a) { std::copy(a.begin(), a.end(), out); }
    void AddTcp6()
    {
        MibTcp6Row row;
        row.dwState = State();
        uint32_t scope = 0;
        SetAddr6(row.ucLocalAddr, Addr6(scope));
        // Both scope fields take the local address's scope; the one drawn with the remote address
        // further down is not stored.
        row.dwLocalScopeId = row.dwRemoteScopeId = scope;
        row.dwLocalPort = Port();
        if (row.dwState != MIB_TCP_STATE_LISTEN || Chance(30)) {
            uint32_t remoteScope = 0;
            SetAddr6(row.ucRemoteAddr, Addr6(remoteScope));
            row.dwRemotePort = Port();
        }
        m_tcp6.push_back(row);
    }
    void AddUdp6()
    {
        MibUdp6Row row;
        uint32_t scope = 0;
        SetAddr6(row.ucLocalAddr, Addr6(scope));
        row.dwLocalScopeId = scope;
        row.dwLocalPort = Port();
        m_udp6.push_back(row);
    }

    std::mt19937& m_rng;
    int m_scale;
    MibTcpTable m_tcp;
    MibUdpTable m_udp;
    // Closed UDP sockets that may open again. Rows lost when the whole table is cleared are not
    // added here.
    MibUdpTable m_udpGone;
    MibTcp6Table m_tcp6;
    MibUdp6Table m_udp6;
};

// One model with its own fake system and recorders.
template <class Model> struct Side
{
    Side()
    {
        // Eight different colours, so that a row given the wrong pair shows.
        ConnColors& c = model.Colors();
        c = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    }
    FakeIpHelper ip;
    RecordingRowSink rows;
    RecordingErrorSink errors;
    RecordingAlertSink alerts;
    Model model{ip, rows, errors, alerts};
};

// Items are compared through this text, so a field left out here is not compared at all. A new
// ConnItem field that both models must agree on has to be added.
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
    if (r.localFamily == IpFamily::V6 || r.remoteFamily == IpFamily::V6)
        out << " v6 " << Ip6Text(r.localAddr6) << " -> " << Ip6Text(r.remoteAddr6);
    return out.str();
}

// The row is turned into a ConnKey to reuse Describe. The key has one scope, filled from the local
// side, so the remote scope is appended separately and a difference in it still shows.
std::string Describe6(const MibTcp6Row& row)
{
    ConnKey key;
    key.family = IpFamily::V6;
    std::copy(std::begin(row.ucLocalAddr), std::end(row.ucLocalAddr), key.localAddr6.begin());
    std::copy(std::begin(row.ucRemoteAddr), std::end(row.ucRemoteAddr), key.remoteAddr6.begin());
    key.scopeId = row.dwLocalScopeId;
    key.localPort = row.dwLocalPort;
    key.remotePort = row.dwRemotePort;
    key.state = row.dwState;
    return Describe(key) + " remote scope " + std::to_string(row.dwRemoteScopeId);
}

// One thread for the background reads of a whole sequence: starting a thread for each would cost
// more than the reads.
class Worker
{
public:
    Worker() : m_thread([this] { Loop(); }) {}
    // The flag is set under the lock so that Loop cannot miss it between testing its condition and
    // going to sleep. A task already running is finished before the join returns; one not yet
    // begun is dropped, because Loop tests the flag first.
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // There is room for one task only: a second Start before Wait has returned would replace the
    // first, or change m_task while Loop is calling it.
    void Start(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_task = std::move(task);
        m_wake.notify_all();
    }
    // Loop empties m_task only after the task has returned, so an empty task means finished.
    // Taking the same mutex also makes everything the task wrote visible to the caller. With
    // nothing started it returns at once.
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !m_task; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_bQuit || m_task; });
            if (m_bQuit)
                return;
            // The lock is released while the task runs so that the other thread can enter Wait and
            // sleep. Calling m_task without the lock depends on Start not being called meanwhile.
            lock.unlock();
            m_task();
            lock.lock();
            m_task = nullptr;
            // Both directions share one condition variable, so everyone is woken and each waiter
            // tests its own condition again.
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_task;
    bool m_bQuit = false;
    // The thread starts running Loop as soon as it is constructed, so it must be declared after
    // the mutex, condition variable, task and flag that Loop uses.
    std::thread m_thread;
};

// Runs the two models side by side. Each random choice is made once and handed to both, each model
// has its own fake system and recorders, and Agree compares everything recorded after each action.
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
            // Checking after every single action ties a difference to the action that caused it;
            // going on after one would only add differences that follow from it.
            Act();
            if (!Agree())
                return false;
        }
        return true;
    }

private:
    // The reference goes first, then the model under test. The callable must not draw random
    // numbers itself, or the two models would get different values; draw before and capture.
    template <class F> void Both(F f)
    {
        f(m_ref.model);
        f(m_fast.model);
    }

    // Each table is read from the world once and the same copy is given to both sides, since a
    // second read could be ordered differently. With change false the connections stay, but order
    // and the remote fields of LISTEN rows may still vary.
    void NewTables(bool change)
    {
        if (change)
            m_world.Step();
        const MibTcpTable tcp = m_world.TcpTable();
        const MibUdpTable udp = m_world.UdpTable();
        // Each IPv4 read fails about one time in twelve, independently of the other, so refreshes
        // with only one usable table occur as well.
        const int tcpResult = m_world.Chance(8) ? ENOMEM : 0;
        const int udpResult = m_world.Chance(8) ? ENOMEM : 0;
        m_ref.ip.SetTcp(tcp, tcpResult);
        m_fast.ip.SetTcp(tcp, tcpResult);
        m_ref.ip.SetUdp(udp, udpResult);
        m_fast.ip.SetUdp(udp, udpResult);
        const MibTcp6Table tcp6 = m_world.Tcp6Table();
        const MibUdp6Table udp6 = m_world.Udp6Table();
        m_ref.ip.SetTcp6(tcp6);
        m_fast.ip.SetTcp6(tcp6);
        m_ref.ip.SetUdp6(udp6);
        m_fast.ip.SetUdp6(udp6);
        m_action += " tcp " + std::to_string(tcp.size()) + (tcpResult ? " (fails)" : "") + ", udp " +
                    std::to_string(udp.size()) + (udpResult ? " (fails)" : "");
    }

    // Picks one to three list rows, sorted and without repeats: 5, 2, 5 becomes 2, 5. One pick in
    // ten lies at or just past the end. For an empty list the ordinary pick is row 0, which is
    // past the end too.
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
        // A quarter of the lists are long, 9 to 24 rules; the others hold 0 to 4, so the empty
        // list is common as well.
        const int count = m_world.Chance(25) ? m_world.Pick(9, 24) : m_world.Pick(0, 4);
        for (int i = 0; i < count; ++i)
            rules.push_back(m_world.Rule());
        return rules;
    }

    // The rows as the window names them to the model: list index and the key the row was drawn
    // with. Rows past the list cannot be selected there; the reference is handed them and skips them.
    std::vector<ConnRowRef> Refs(const std::vector<int>& rows) const
    {
        std::vector<ConnRowRef> refs;
        for (const int row : rows) {
            // Once ClearList has emptied the list behind the items' backs (which the window does
            // only as it goes), a row stands for the visible item it would show.
            if (m_cleared) {
                // A negative answer means that no item stands for the row, and the row is left
                // out.
                if (const int64_t item = m_fast.model.RowItem(row); item >= 0)
                    refs.push_back({row, m_fast.model.Items()[size_t(item)].key});
            } else if (row >= 0 && row < int(m_fast.rows.rows.size())) {
                refs.push_back({row, m_fast.rows.rows[size_t(row)].key});
            }
        }
        return refs;
    }

    // The reference as the literal command handlers drive it, without the refresh that follows.
    static void RefShowMode(ReferenceConnModel& m, int mode)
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
    }
    // Outside the mode showing both, the view mode alone decides: in UDP mode UDP is shown even
    // when showUdp is off.
    static bool RefShows(const ReferenceConnModel& m, bool udp)
    {
        if (m.m_nViewMode == ConnModel::ModeAll)
            return udp ? m.m_settings.showUdp : m.m_settings.showTcp;
        return m.m_nViewMode == (udp ? ConnModel::ModeUdp : ConnModel::ModeTcp);
    }
    // The switches matter only in the mode showing both. Hidden protocols are removed before the
    // filter is applied again, so the filter works on the items that remain, and the order of row
    // operations is the same for both models.
    template <class M> static void SettingsOkWithoutRefresh(M& m)
    {
        if (m.ViewMode() == ConnModel::ModeAll) {
            if (!m.Settings().showUdp)
                m.RemoveProtocol(true);
            if (!m.Settings().showTcp)
                m.RemoveProtocol(false);
        }
        m.ReapplyFilter();
    }

    // Commands that change the model without reading the tables, as the window runs them. Answers
    // whether the window refreshes afterwards. With readUnderWay, Add to filter leaves its refresh
    // to the read under way, as the window does: the reference refreshes in its own Add to filter,
    // from the same tables, and so must not apply that read again (refApplies turns false).
    bool Change(int pick, bool readUnderWay, bool& refApplies)
    {
        // In each case the random choices are made before either model is called, and the text for
        // failure messages is added along the way.
        ReferenceConnModel& ref = m_ref.model;
        ConnModel& fast = m_fast.model;
        switch (pick) {
        case 0: {
            const int mode = m_world.Pick(0, 2);
            m_action += " view mode " + std::to_string(mode);
            RefShowMode(ref, mode);
            fast.SetViewMode(mode);
            return true;
        }
        case 1: {
            const bool tcp = !m_world.Chance(20);
            const bool udp = !m_world.Chance(20);
            m_action += " switches tcp " + std::to_string(tcp) + " udp " + std::to_string(udp);
            // The switches are stored first because SettingsOkWithoutRefresh reads them back from
            // the model.
            Both([&](auto& m) {
                m.Settings().showTcp = tcp;
                m.Settings().showUdp = udp;
                SettingsOkWithoutRefresh(m);
            });
            return true;
        }
        case 2: {
            const ConnRuleList rules = Rules();
            m_action += " filter rules " + std::to_string(rules.size());
            Both([&](auto& m) {
                m.SetFilterRules(rules);
                SettingsOkWithoutRefresh(m);
            });
            return true;
        }
        case 3:
            m_action += " Filter Enabled";
            // The reference has its toggle spelled out, setting first and then the filter, where
            // the fast model does both in one call.
            ref.m_settings.filterEnabled = !ref.m_settings.filterEnabled;
            ref.ReapplyFilter();
            fast.ToggleFilter();
            return true;
        case 4: {
            const ConnRuleList rules = Rules();
            m_action += " monitor rules " + std::to_string(rules.size());
            Both([&](auto& m) { m.SetMonitorRules(rules); });
            return false;
        }
        case 5:
            m_action += " Monitor Enable";
            ref.m_settings.monitorEnabled = !ref.m_settings.monitorEnabled;
            fast.ToggleMonitor();
            return false;
        // The rows are drawn once: the reference takes the plain indexes, the fast model the index
        // and key pairs from Refs. Rows past the list reach only the reference.
        case 6: {
            m_action += " Add to monitor";
            const std::vector<int> rows = Rows();
            ref.AddToMonitor(rows);
            fast.AddToMonitor(Refs(rows));
            return false;
        }
        case 7: {
            m_action += " Remove from monitor";
            const std::vector<int> rows = Rows();
            ref.RemoveFromMonitor(rows);
            fast.RemoveFromMonitor(Refs(rows));
            return false;
        }
        case 9: {
            // The new value is worked out once and set on both, rather than toggling each.
            const bool show = !fast.Settings().showIpv6;
            m_action += show ? " IPv6 on" : " IPv6 off";
            ref.SetShowIpv6(show);
            fast.SetShowIpv6(show);
            return true;
        }
        // Reached with pick 8. The reference refreshes inside its AddToFilter, so only the fast
        // model is updated here, and false tells the caller not to refresh again.
        default: {
            m_action += " Add to filter";
            const std::vector<int> rows = Rows();
            ref.AddToFilter(rows);
            fast.AddToFilter(Refs(rows));
            if (readUnderWay) {
                refApplies = false;
                return false;
            }
            fast.Update();
            return false;
        }
        }
    }

    // A read made on a worker thread while the window's thread changes the model, then applied:
    // the reference, which has no such read, refreshes from the same tables at the moment of the
    // apply, each table that the read holds and the view mode still shows.
    void BackgroundRead()
    {
        m_action = "Background read";
        NewTables(true);
        // The plan is made before any command changes the model, so it can name a table that is no
        // longer shown when the read is applied.
        ConnTableRead read = m_fast.model.PlanRead();
        // Copied before the worker starts: from Start to Wait the read belongs to the worker
        // thread and must not be touched here.
        const bool tcp = read.tcp;
        const bool udp = read.udp;
        // The task holds read by reference, so Wait has to run before read is used again or goes
        // out of scope. The fake system's tables must not be replaced in that time either, which
        // is why NewTables is called before Start and after Wait only.
        m_worker.Start([&read, &ip = m_fast.ip] { read.Read(ip); });
        bool refApplies = true;
        bool refresh = false;
        if (!m_world.Chance(20)) {
            m_action += ", meanwhile";
            // True allows Add to filter to leave its refresh to this read; refApplies then comes
            // back false and the reference skips the apply below.
            refresh = Change(m_world.Pick(0, 9), true, refApplies);
        }
        m_worker.Wait();
        if (refApplies) {
            // The IPv6 rows come only when the read had them and they are still shown.
            const bool shown6 = m_ref.model.m_settings.showIpv6;
            // IPv6 turned on during the read brings no rows, as the read has none; turned off, its
            // rows are dropped. The setting is put back afterwards, or the two models would differ
            // from here on.
            m_ref.model.m_settings.showIpv6 = shown6 && read.ipv6;
            // A read planned with both tables, followed by a switch to UDP mode, refreshes only
            // UDP. A table the plan left out is not refreshed even if it is shown now; the Update
            // further down brings it.
            if (tcp && RefShows(m_ref.model, false))
                m_ref.model.RefreshTcp();
            if (udp && RefShows(m_ref.model, true))
                m_ref.model.RefreshUdp();
            m_ref.model.m_settings.showIpv6 = shown6;
        }
        // Applied in every case: after Add to filter, this is the refresh the reference has
        // already done for itself.
        m_fast.model.ApplyRead(read);
        // An Update asked for while the read was under way runs once it has been applied.
        if (refresh) {
            m_action += ", then Update";
            NewTables(m_world.Chance(50));
            Both([](auto& m) { m.Update(); });
        }
    }

    // One draw chooses the action and the limits are cumulative: 45 is past 42 and below 48, so it
    // gives an Update with unchanged tables. Moving one limit changes the share of the actions on
    // both sides of it.
    void Act()
    {
        const int p = m_world.Pick(0, 99);
        if (p < 30) {
            m_action = "Update";
            NewTables(true);
            Both([](auto& m) { m.Update(); });
        } else if (p < 42) {
            BackgroundRead();
        } else if (p < 48) {
            m_action = "Update, same tables";
            NewTables(false);
            Both([](auto& m) { m.Update(); });
        } else if (p < 53) {
            // Repeated entries are weights: a refresh time of 1 comes up twice in six. The ranges
            // given to Pick must follow the array lengths.
            static const uint32_t kRefresh[] = {0, 1, 1, 2, 3, 5};
            static const uint32_t kLeave[] = {0, 1, 2, 3, 3, 4, 6};
            const uint32_t refresh = kRefresh[m_world.Pick(0, 5)];
            const uint32_t leave = kLeave[m_world.Pick(0, 6)];
            const bool tcp = !m_world.Chance(20);
            const bool udp = !m_world.Chance(20);
            m_action = "Settings OK refresh " + std::to_string(refresh) + " leave " + std::to_string(leave) +
                       " tcp " + std::to_string(tcp) + " udp " + std::to_string(udp);
            NewTables(true);
            // Settings first, then removal and filter, then the refresh, all on one model before
            // the other starts.
            Both([&](auto& m) {
                m.Settings().refreshTime = refresh;
                m.Settings().leaveTime = leave;
                m.Settings().showTcp = tcp;
                m.Settings().showUdp = udp;
                SettingsOkWithoutRefresh(m);
                m.Update();
            });
        } else if (p < 59) {
            m_action = "Command";
            // The tables are set before the command because the Update after it reads them.
            NewTables(true);
            bool refApplies = true;
            if (Change(2, false, refApplies))
                Both([](auto& m) { m.Update(); });
        } else if (p < 63) {
            m_action = "Command";
            NewTables(true);
            bool refApplies = true;
            if (Change(3, false, refApplies))
                Both([](auto& m) { m.Update(); });
        } else if (p < 72) {
            m_action = "Command";
            bool refApplies = true;
            // Monitor rules and the monitor switch read no tables and ask for no refresh, so no
            // tables are prepared and the answer is dropped.
            Change(p < 69 ? 4 : 5, false, refApplies);
        } else if (p < 78) {
            m_action = "Command";
            NewTables(m_world.Chance(50));
            bool refApplies = true;
            if (Change(0, false, refApplies))
                Both([](auto& m) { m.Update(); });
        } else if (p < 87) {
            m_action = "Command";
            bool refApplies = true;
            Change(p < 83 ? 6 : 7, false, refApplies);
        } else if (p < 90) {
            m_action = "Command";
            // The tables must be in place before the call, since Add to filter refreshes inside
            // Change.
            NewTables(m_world.Chance(50));
            bool refApplies = true;
            Change(8, false, refApplies);
        } else if (p < 92) {
            m_action = "Command";
            NewTables(m_world.Chance(50));
            bool refApplies = true;
            if (Change(9, false, refApplies))
                Both([](auto& m) { m.Update(); });
        } else if (p < 94) {
            m_action = "ReapplyFilter";
            Both([](auto& m) { m.ReapplyFilter(); });
        } else if (p < 97) {
            const bool udp = m_world.Chance(50);
            m_action = std::string("RemoveProtocol ") + (udp ? "udp" : "tcp");
            Both([&](auto& m) { m.RemoveProtocol(udp); });
        } else if (p < 98) {
            m_action = "ClearList";
            // Never set back: for the rest of the sequence rows and visible items may differ, so
            // Refs takes another way and Agree leaves out the comparison of the two.
            m_cleared = true;
            Both([](auto& m) { m.ClearList(); });
        } else {
            // Both ends can be invalid: -1 is before the list and the item count is one past it.
            const int row = m_world.Pick(-1, m_ref.rows.GetItemCount());
            m_action = "ApplyMonitor row " + std::to_string(row);
            const int64_t refItem = m_ref.model.RowItem(row);
            const int64_t fastItem = m_fast.model.RowItem(row);
            // The window finds a row's item through the key the row carries.
            const std::vector<ConnRowRef> refs = Refs({row});
            const int64_t keyItem = refs.empty() ? -1 : m_fast.model.ItemOfRow(refs[0].row, refs[0].key);
            // The item is looked up three ways: by row in each model and by row and key in the
            // fast one. After ClearList the key lookup is left out, as Refs then gets its key from
            // RowItem itself.
            if (refItem != fastItem || (!m_cleared && refItem != keyItem)) {
                m_action += " (RowItem differs: " + std::to_string(refItem) + " / " +
                            std::to_string(fastItem) + " / by key " + std::to_string(keyItem) + ")";
                // Only noted here; Agree reports it, after comparing the row operations.
                // ApplyMonitor is not run, because the two sides would be given different items.
                m_rowItemDiffers = true;
            } else if (refItem >= 0) {
                m_ref.model.ApplyMonitor(m_ref.model.Item(size_t(refItem)), row);
                m_fast.model.ApplyMonitor(m_fast.model.Item(size_t(fastItem)), row);
            }
        }
    }

    std::string Where() const { return "step " + std::to_string(m_step) + " (" + m_action + ")"; }

    // Goes from the finest evidence to the widest: row operations, lookups, counts, items, rules
    // and side effects. The first kind that differs usually explains those after it.
    bool Agree()
    {
        ReferenceConnModel& r = m_ref.model;
        ConnModel& f = m_fast.model;
        const std::vector<RowOp> refOps = m_ref.rows.TakeOps();
        const std::vector<RowOp> fastOps = m_fast.rows.TakeOps();
        const size_t common = std::min(refOps.size(), fastOps.size());
        size_t first = 0;
        // Stops at the first differing operation. If one list is just the start of the other,
        // first ends at the shorter length: 5 against 7 with five equal gives 5.
        while (first < common && refOps[first] == fastOps[first])
            ++first;
        if (first < common || refOps.size() != fastOps.size()) {
            std::ostringstream out;
            out << Where() << ": row operations differ at " << first << " of " << refOps.size() << " / "
                << fastOps.size() << "\n";
            // Shows three operations before the difference and up to five from it on: a difference
            // at 10 prints 7 to 14, one at 2 prints 0 to 6. A dash stands for the side that has
            // run out.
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
        // The sizes must be equal before the item loop, which uses the reference's index on both
        // models.
        if (r.Items().size() != f.Items().size() || r.UdpOffset() != f.UdpOffset() ||
            r.TcpCount() != f.TcpCount() || r.UdpCount() != f.UdpCount()) {
            ADD_FAILURE() << Where() << ": items " << r.Items().size() << " / " << f.Items().size()
                          << ", offset " << r.UdpOffset() << " / " << f.UdpOffset() << ", counts "
                          << r.TcpCount() << "," << r.UdpCount() << " / " << f.TcpCount() << ","
                          << f.UdpCount();
            return false;
        }
        for (size_t i = 0; i < r.Items().size(); ++i) {
            if (ItemText(r.Item(i)) != ItemText(f.Item(i))) {
                ADD_FAILURE() << Where() << ": item " << i << "\n  " << ItemText(r.Item(i)) << "\n  "
                              << ItemText(f.Item(i));
                return false;
            }
        }
        // The prefix names the list a rule belongs to, so the same rule moving from the monitor
        // list to the filter list counts as a difference.
        std::vector<std::string> refRules, fastRules;
        for (const ConnRule& rule : r.MonitorRules())
            refRules.push_back("monitor " + RuleText(rule));
        for (const ConnRule& rule : r.FilterRules())
            refRules.push_back("filter " + RuleText(rule));
        for (const ConnRule& rule : f.MonitorRules())
            fastRules.push_back("monitor " + RuleText(rule));
        for (const ConnRule& rule : f.FilterRules())
            fastRules.push_back("filter " + RuleText(rule));
        EXPECT_EQ(refRules, fastRules) << Where();

        // Closes, alarms and errors are gathered kind by kind. Order within a kind is compared;
        // order between kinds, such as an alarm before or after a close, is not.
        std::vector<std::string> refSide, fastSide;
        for (const MibTcpRow& row : m_ref.ip.setTcpEntryCalls)
            refSide.push_back("close " + Describe({row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr,
                                                   row.dwRemotePort, row.dwState, 0}));
        for (const MibTcpRow& row : m_fast.ip.setTcpEntryCalls)
            fastSide.push_back("close " + Describe({row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr,
                                                    row.dwRemotePort, row.dwState, 0}));
        for (const MibTcp6Row& row : m_ref.ip.setTcp6EntryCalls)
            refSide.push_back("close6 " + Describe6(row));
        for (const MibTcp6Row& row : m_fast.ip.setTcp6EntryCalls)
            fastSide.push_back("close6 " + Describe6(row));
        for (const ConnKey& key : m_ref.alerts.alarms)
            refSide.push_back("alarm " + Describe(key));
        for (const ConnKey& key : m_fast.alerts.alarms)
            fastSide.push_back("alarm " + Describe(key));
        refSide.insert(refSide.end(), m_ref.errors.messages.begin(), m_ref.errors.messages.end());
        fastSide.insert(fastSide.end(), m_fast.errors.messages.begin(), m_fast.errors.messages.end());
        EXPECT_EQ(refSide, fastSide) << Where();
        // Emptied after each comparison so that the next step sees only its own calls.
        m_ref.ip.setTcpEntryCalls.clear();
        m_fast.ip.setTcpEntryCalls.clear();
        m_ref.ip.setTcp6EntryCalls.clear();
        m_fast.ip.setTcp6EntryCalls.clear();
        m_ref.alerts.alarms.clear();
        m_fast.alerts.alarms.clear();
        m_ref.errors.messages.clear();
        m_fast.errors.messages.clear();
        // EXPECT_EQ reports and carries on, which lets both the rules and the side effects be
        // printed; this test then ends the sequence.
        if (refRules != fastRules || refSide != fastSide)
            return false;

        // Until ClearList empties the list behind the items' backs, the rows are the visible items.
        if (!m_cleared)
            return RowsMatchVisibleItems(m_fast);
        return true;
    }

    // Walks the items in order and expects the n-th visible one in row n, so a missing, extra or
    // misplaced row is caught.
    bool RowsMatchVisibleItems(const Side<ConnModel>& side)
    {
        std::vector<const ConnItem*> visible;
        for (const ConnItem& item : side.model.Items()) {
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
            // A row keeps the key it was drawn with, whose state may be out of date. Taking over
            // the item's state leaves the addresses, ports and the rest of the key to be compared.
            row.state = visible[i]->key.state;
            if (!SameKey(row, visible[i]->key)) {
                ADD_FAILURE() << Where() << ": row " << i << " shows " << Describe(side.rows.rows[i].key)
                              << ", item is " << Describe(visible[i]->key);
                return false;
            }
        }
        return true;
    }

    // Declared before m_world, which keeps a reference to it and draws from it while being
    // constructed.
    std::mt19937 m_rng;
    World m_world;
    Side<ReferenceConnModel> m_ref;
    Side<ConnModel> m_fast;
    int m_step = 0;
    std::string m_action;
    bool m_cleared = false;
    bool m_rowItemDiffers = false;
    // Declared last so that it is destroyed first: its thread has ended before the models and fake
    // systems its tasks use are gone.
    Worker m_worker;
};

// CORVALE_DIFF_SEED=n replays one sequence.
std::vector<uint32_t> Seeds(uint32_t first, uint32_t count)
{
    // The variable replaces the seeds of both tests, each keeping its own scale and step count. A
    // failure is replayed only by the test that reported it; text that is not a number gives seed
    // 0.
    if (const char* one = std::getenv("CORVALE_DIFF_SEED"))
        return {uint32_t(std::strtoul(one, nullptr, 10))};
    std::vector<uint32_t> seeds;
    for (uint32_t s = first; s < first + count; ++s)
        seeds.push_back(s);
    return seeds;
}

// 400 sequences of 160 steps, each starting with three rows per table. With so few addresses and
// ports, equal keys and matching rules are frequent. The first sequence that differs ends the
// test.
TEST(ConnModelDiff, SmallWorldsAgreeWithTheReference)
{
    for (const uint32_t seed : Seeds(1, 400)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (CORVALE_DIFF_SEED to replay)");
        Differential diff(seed, 3);
        if (!diff.Run(160))
            return;
    }
}

// Fewer and shorter sequences, 40 of 120 steps, but with 40 rows per table at the start and the
// wider address ranges that open above scale 8.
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
