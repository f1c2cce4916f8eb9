// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnModel.h"

#include <algorithm>
#include <numeric>

namespace corvale {

int64_t ConnModel::RowItem(int row) const
{
    if (row < 0)
        return -1;
    int seen = 0;
    for (size_t i = 0; i < m_arrItem.size(); ++i) {
        if (!m_arrItem[i].visible)
            continue;
        if (seen == row)
            return int64_t(i);
        ++seen;
    }
    return -1;
}

std::vector<int64_t> ConnModel::RowItems(const std::vector<int>& rows) const
{
    std::vector<int64_t> items(rows.size(), -1);
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rows[a] < rows[b]; });

    size_t next = 0;
    while (next < order.size() && rows[order[next]] < 0)
        ++next;
    int seen = 0;
    for (size_t i = 0; i < m_arrItem.size() && next < order.size(); ++i) {
        if (!m_arrItem[i].visible)
            continue;
        for (; next < order.size() && rows[order[next]] == seen; ++next)
            items[order[next]] = int64_t(i);
        ++seen;
    }
    return items;
}

namespace {

// An exact hash of every field, so that a vanished item (state 0) is told from a live one.
uint64_t ExactKeyHash(const ConnKey& key)
{
    uint64_t h = HashMix((uint64_t(key.localAddr) << 32) | key.localPort);
    h = HashMix(h ^ ((uint64_t(key.remoteAddr) << 32) | key.remotePort));
    if (key.IsV6())
        h = HashMix(h ^ FoldAddress6(key.localAddr6) ^ HashMix(FoldAddress6(key.remoteAddr6) ^ key.scopeId));
    return HashMix(h ^ (uint64_t(key.state) << 8) ^ key.udp);
}

bool SameFields(const ConnKey& a, const ConnKey& b)
{
    return a.localAddr == b.localAddr && a.localPort == b.localPort && a.remoteAddr == b.remoteAddr &&
           a.remotePort == b.remotePort && a.state == b.state && a.udp == b.udp && a.family == b.family &&
           a.scopeId == b.scopeId && a.localAddr6 == b.localAddr6 && a.remoteAddr6 == b.remoteAddr6;
}

// What Remove from monitor compares: the five use flags and the five values, addresses of
// either family.
uint64_t RuleFieldsHash(const ConnRule& r)
{
    const uint64_t flags = uint64_t(r.useLocalAddr) | uint64_t(r.useLocalPort) << 1 |
                           uint64_t(r.useRemoteAddr) << 2 | uint64_t(r.useRemotePort) << 3 |
                           uint64_t(r.useState) << 4;
    uint64_t h = HashMix((uint64_t(r.localAddr) << 32) | r.localPort);
    h = HashMix(h ^ ((uint64_t(r.remoteAddr) << 32) | r.remotePort));
    if (r.localFamily == IpFamily::V6 || r.remoteFamily == IpFamily::V6)
        h = HashMix(h ^ FoldAddress6(r.localAddr6) ^ HashMix(FoldAddress6(r.remoteAddr6)));
    return HashMix(h ^ (uint64_t(r.state) << 8) ^ flags);
}

} // namespace

void ConnModel::IndexItemKeys() const
{
    if (m_nKeysIndexed == m_nItemsChanged)
        return;
    m_itemKeyHashes.resize(m_arrItem.size());
    for (size_t i = 0; i < m_arrItem.size(); ++i)
        m_itemKeyHashes[i] = ExactKeyHash(m_arrItem[i].key);
    m_itemKeys.Build(m_itemKeyHashes);
    m_nKeysIndexed = m_nItemsChanged;
}

int64_t ConnModel::ItemOfRow(int row, const ConnKey& rowKey) const
{
    if (row < 0)
        return -1;
    IndexItemKeys();
    // The row was drawn with the item's key as it was then; an item that has vanished since
    // carries state 0.
    uint32_t found[2] = {ConnKeyIndex::npos, ConnKeyIndex::npos};
    size_t count = 0;
    std::vector<uint32_t> more;
    ConnKey probes[2] = {rowKey, rowKey};
    probes[1].state = 0;
    for (int p = 0; p < (rowKey.state != 0 ? 2 : 1); ++p) {
        const ConnKey& probe = probes[p];
        m_itemKeys.Visit(ExactKeyHash(probe), [&](uint32_t i) {
            const ConnItem& item = m_arrItem[i];
            if (item.visible && SameFields(item.key, probe)) {
                if (count < 2)
                    found[count] = i;
                else
                    more.push_back(i);
                ++count;
            }
            return false;
        });
    }
    if (count == 0)
        return -1;
    if (count == 1)
        return found[0];
    // Alike keys: the one whose list index is the row.
    more.push_back(found[0]);
    more.push_back(found[1]);
    std::sort(more.begin(), more.end());
    uint32_t visible = 0;
    size_t next = 0;
    for (size_t i = 0; i < m_arrItem.size() && next < more.size(); ++i) {
        if (i == more[next]) {
            if (int64_t(visible) == row)
                return int64_t(i);
            ++next;
        }
        visible += m_arrItem[i].visible ? 1 : 0;
    }
    return more[0];
}

std::vector<int64_t> ConnModel::ItemsOfRows(const std::vector<ConnRowRef>& rows) const
{
    std::vector<int64_t> items;
    items.reserve(rows.size());
    for (const ConnRowRef& ref : rows)
        items.push_back(ItemOfRow(ref.row, ref.key));
    return items;
}

void ConnModel::SetViewMode(int mode)
{
    m_nViewMode = mode;
    if (mode == ModeTcp) {
        RemoveProtocol(true);
    } else if (mode == ModeUdp) {
        RemoveProtocol(false);
    } else {
        if (!m_settings.showUdp)
            RemoveProtocol(true);
        if (!m_settings.showTcp)
            RemoveProtocol(false);
    }
}

void ConnModel::ToggleFilter()
{
    m_settings.filterEnabled = !m_settings.filterEnabled;
    ReapplyFilter();
}

void ConnModel::ToggleMonitor()
{
    m_settings.monitorEnabled = !m_settings.monitorEnabled;
}

void ConnModel::SetFilterRules(ConnRuleList rules)
{
    {
        std::lock_guard lock(m_mtxFilter);
        m_arrFilter = std::move(rules);
    }
    m_bFilterSynced = false;
}

void ConnModel::SetMonitorRules(ConnRuleList rules)
{
    m_arrMonitor = std::move(rules);
    m_bMonitorSynced = false;
}

void ConnModel::ReplaceRules(ConnRuleList filter, ConnRuleList monitor)
{
    SetFilterRules(std::move(filter));
    SetMonitorRules(std::move(monitor));
}

void ConnModel::VisitFilterRules(const std::function<void(const ConnRuleList&)>& visit) const
{
    std::lock_guard lock(m_mtxFilter);
    visit(m_arrFilter);
}

void ConnModel::AddToMonitor(const std::vector<ConnRowRef>& rows)
{
    const std::vector<int64_t> items = ItemsOfRows(rows);
    for (const int64_t i : items) {
        if (i >= 0)
            m_arrMonitor.push_back(RuleFromConnection(m_arrItem[size_t(i)].key));
    }
    // Every item matches the rule just made from it, so the rules appended for later rows can
    // never be its first match: appending them all before the monitor steps changes nothing.
    m_bMonitorSynced = false;
    SyncRules();
    for (size_t j = 0; j < rows.size(); ++j) {
        if (items[j] < 0)
            continue;
        ConnItem& item = m_arrItem[size_t(items[j])];
        bool close = false;
        const bool matched = MonitorMatches(item, close, true);
        MonitorStep(item, rows[j].row, matched, close);
    }
}

// Row by row: the first rule with the row's fields goes, then the row's monitor step sees the list
// as it stands. Rules keep their indices until the end, so one index serves every step.
void ConnModel::RemoveFromMonitor(const std::vector<ConnRowRef>& rows)
{
    const std::vector<int64_t> items = ItemsOfRows(rows);
    SyncRules();
    std::vector<uint64_t> hashes(m_arrMonitor.size());
    for (size_t i = 0; i < m_arrMonitor.size(); ++i)
        hashes[i] = RuleFieldsHash(m_arrMonitor[i]);
    ConnHashIndex byFields;
    byFields.Build(hashes);
    std::vector<uint8_t> removed(m_arrMonitor.size(), 0);
    bool any = false;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (items[j] < 0)
            continue;
        ConnItem& item = m_arrItem[size_t(items[j])];
        const ConnRule made = RuleFromConnection(item.key);
        byFields.Visit(RuleFieldsHash(made), [&](uint32_t rule) {
            if (removed[rule] || !SameRuleFields(m_arrMonitor[rule], made))
                return false;
            removed[rule] = 1;
            m_monitorMatch.Remove(rule);
            any = true;
            return true;
        });
        bool close = false;
        const bool matched = MonitorMatches(item, close, true);
        MonitorStep(item, rows[j].row, matched, close);
    }
    if (any) {
        size_t kept = 0;
        for (size_t i = 0; i < m_arrMonitor.size(); ++i) {
            if (!removed[i])
                m_arrMonitor[kept++] = m_arrMonitor[i];
        }
        m_arrMonitor.resize(kept);
        m_bMonitorSynced = false;
    }
}

void ConnModel::AddToFilter(const std::vector<ConnRowRef>& rows)
{
    const std::vector<int64_t> items = ItemsOfRows(rows);
    {
        std::lock_guard lock(m_mtxFilter);
        for (const int64_t i : items) {
            if (i >= 0)
                m_arrFilter.push_back(RuleFromConnection(m_arrItem[size_t(i)].key));
        }
    }
    m_bFilterSynced = false;
    for (const int64_t i : items) {
        ConnItem* item = i >= 0 ? &m_arrItem[size_t(i)] : nullptr;
        // A monitored row stays until the next pass decides on it.
        if (item && !item->monitored && m_settings.filterEnabled) {
            item->closed = true;
            item->removedAge = m_settings.leaveTime;
        }
    }
}

std::vector<ConnKey> ConnModel::KeysToClose(const std::vector<ConnRowRef>& rows) const
{
    std::vector<ConnKey> keys;
    for (const int64_t i : ItemsOfRows(rows)) {
        if (i < 0)
            continue;
        const ConnKey& key = m_arrItem[size_t(i)].key;
        // A LISTEN row among the selected connections is a listener, never closed. A vanished
        // item is asked for with its last endpoints.
        if (!key.udp && key.state != MIB_TCP_STATE_LISTEN)
            keys.push_back(key);
    }
    return keys;
}

std::string ConnModel::StatusText(std::time_t now) const
{
    std::string text =
        "Connections: TCP: " + std::to_string(m_dwTcpCount) + "; UDP: " + std::to_string(m_dwUdpCount) + "; ";
    if (!m_arrFilter.empty() && m_settings.filterEnabled)
        text += "Filter: " + std::to_string(m_arrFilter.size()) + "; ";
    if (!m_arrMonitor.empty() && m_settings.monitorEnabled)
        text += "Monitor: " + std::to_string(m_arrMonitor.size()) + "; ";
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16] = {};
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return text + "Updated: " + clock;
}

} // namespace corvale
