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

void ConnModel::AddToMonitor(const std::vector<int>& rows)
{
    const std::vector<int64_t> items = RowItems(rows);
    for (const int64_t i : items) {
        if (i >= 0)
            m_arrMonitor.push_back(RuleFromConnection(m_arrItem[size_t(i)].key));
    }
    // Every item matches the rule just made from it, so the rules appended for later rows can
    // never be its first match: appending them all before the monitor steps changes nothing.
    m_monitorMatch.Sync(m_arrMonitor);
    for (size_t j = 0; j < rows.size(); ++j) {
        if (items[j] < 0)
            continue;
        ConnItem& item = m_arrItem[size_t(items[j])];
        bool close = false;
        const bool matched = MonitorMatches(item, close, true);
        MonitorStep(item, rows[j], matched, close);
    }
}

void ConnModel::RemoveFromMonitor(const std::vector<int>& rows)
{
    const std::vector<int64_t> items = RowItems(rows);
    for (size_t j = 0; j < rows.size(); ++j) {
        if (items[j] < 0)
            continue;
        ConnItem& item = m_arrItem[size_t(items[j])];
        const ConnRule made = RuleFromConnection(item.key);
        const auto found = std::find_if(m_arrMonitor.begin(), m_arrMonitor.end(),
                                        [&](const ConnRule& rule) { return SameRuleFields(rule, made); });
        if (found != m_arrMonitor.end())
            m_arrMonitor.erase(found);
        ApplyMonitor(item, rows[j]);
    }
}

void ConnModel::AddToFilter(const std::vector<int>& rows)
{
    const std::vector<int64_t> items = RowItems(rows);
    {
        std::lock_guard lock(m_mtxFilter);
        for (const int64_t i : items) {
            if (i >= 0)
                m_arrFilter.push_back(RuleFromConnection(m_arrItem[size_t(i)].key));
        }
    }
    for (const int64_t i : items) {
        ConnItem* item = i >= 0 ? &m_arrItem[size_t(i)] : nullptr;
        // A monitored row stays until the next pass decides on it.
        if (item && !item->monitored && m_settings.filterEnabled) {
            item->closed = true;
            item->removedAge = m_settings.leaveTime;
        }
    }
    Update();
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
