// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnModel.h"

#include "core/conn/ConnModelErrors.h"

#include <algorithm>

namespace corvale {

namespace {

void ZeroListenRemote(ConnKey& key)
{
    if (key.state == MIB_TCP_STATE_LISTEN)
        ClearRemote(key);
}

// Leaves out the IPv6 rows of a read planned while they were shown.
void DropIpv6Rows(ConnSnapshot& rows, uint32_t& count)
{
    const auto first = std::find_if(rows.begin(), rows.end(), [](const ConnKey& key) { return key.IsV6(); });
    count -= uint32_t(rows.end() - first);
    rows.erase(first, rows.end());
}

} // namespace

ConnModel::ConnModel(IpHelper& ipHelper, ConnRowSink& rows, ConnErrorSink& errors, ConnAlertSink& alerts)
    : m_ipHelper(ipHelper), m_rows(rows), m_errors(errors), m_alerts(alerts)
{
}

void ConnModel::Update()
{
    ConnTableRead read = PlanRead();
    read.Read(m_ipHelper);
    ApplyRead(read);
}

bool ConnModel::Shows(bool udp) const
{
    if (m_nViewMode == ModeAll)
        return udp ? m_settings.showUdp : m_settings.showTcp;
    return m_nViewMode == (udp ? ModeUdp : ModeTcp);
}

ConnTableRead ConnModel::PlanRead() const
{
    ConnTableRead read;
    read.tcp = Shows(false);
    read.udp = Shows(true);
    read.ipv6 = m_settings.showIpv6;
    return read;
}

void ConnModel::ApplyRead(ConnTableRead& read)
{
    if (read.ipv6 && !m_settings.showIpv6) {
        DropIpv6Rows(read.tcpRows, read.tcpCount);
        DropIpv6Rows(read.udpRows, read.udpCount);
    }
    if (read.tcp && read.tcpResult == 0 && Shows(false))
        ApplyTable(false, read.tcpCount, read.tcpRows);
    if (read.udp && read.udpResult == 0 && Shows(true))
        ApplyTable(true, read.udpCount, read.udpRows);
}

void ConnModel::ApplyTable(bool udp, uint32_t count, ConnSnapshot& rows)
{
    (udp ? m_dwUdpCount : m_dwTcpCount) = count;
    Refresh(std::move(rows), udp);
}

void ConnModel::RefreshTcp()
{
    ConnTableRead read;
    read.tcp = true;
    read.ipv6 = m_settings.showIpv6;
    read.Read(m_ipHelper);
    if (read.tcpResult == 0)
        ApplyTable(false, read.tcpCount, read.tcpRows);
}

void ConnModel::RefreshUdp()
{
    ConnTableRead read;
    read.udp = true;
    read.ipv6 = m_settings.showIpv6;
    read.Read(m_ipHelper);
    if (read.udpResult == 0)
        ApplyTable(true, read.udpCount, read.udpRows);
}

void ConnModel::Refresh(ConnSnapshot snapshot, bool udp)
{
    SyncRules();
    ++m_nItemsChanged;
    m_rows.SetRedraw(false);

    const auto size = uint32_t(m_arrItem.size());
    const uint32_t offset = std::min(m_dwUdpOffset, size);
    const uint32_t begin = udp ? offset : 0;
    const uint32_t end = udp ? size : offset;

    IndexRows(snapshot);
    m_rowFound.assign(snapshot.size(), 0);
    m_present.assign(end - begin, 0);
    m_itemHashes.resize(end - begin);
    for (uint32_t k = begin; k < end; ++k)
        m_itemHashes[k - begin] = KeyHash(m_arrItem[k].key);
    for (uint32_t k = begin; k < end; ++k) {
        if (k + ConnKeyIndex::kPrefetchAhead < end)
            m_rowIndex.Prefetch(m_itemHashes[k + ConnKeyIndex::kPrefetchAhead - begin]);
        const uint32_t row = m_rowIndex.Find(m_arrItem[k].key, m_itemHashes[k - begin]);
        if (row != ConnKeyIndex::npos) {
            m_present[k - begin] = 1;
            m_rowFound[row] = 1;
        }
    }

    const uint32_t visibleBefore = CountVisible(begin);
    const uint32_t added = InsertNewRows(snapshot, udp, begin, end, visibleBefore);
    m_rows.SetRedraw(true);
    AgeBlock(udp, begin, end + added, visibleBefore, m_present);
}

// Zeroes the remote fields of LISTEN rows, drops repeated keys and indexes the rest. Two equal
// rows would both find one item, and the insertion positions that follow would run past the block.
void ConnModel::IndexRows(ConnSnapshot& rows)
{
    for (ConnKey& row : rows)
        ZeroListenRemote(row);
    m_rowIndex.IndexDistinct(rows);
}

ConnItem ConnModel::NewItem(const ConnKey& key) const
{
    ConnItem item;
    item.key = key;
    bool close = false;
    item.visible = MonitorMatches(item, close, true) || FilterPasses(item, true);
    return item;
}

// Places a new item for every row that no item has, at begin plus the row's number (after the
// block's last old item when the block holds fewer). The block is merged in place from its back,
// so only the items after the first new one move, once each; the new rows then go to the list in
// ascending order. m_present grows with the block. Returns the number added.
uint32_t ConnModel::InsertNewRows(const ConnSnapshot& rows, bool udp, uint32_t begin, uint32_t end,
                                  uint32_t visible)
{
    m_newRows.clear();
    for (uint32_t i = 0; i < uint32_t(rows.size()); ++i) {
        if (!m_rowFound[i])
            m_newRows.push_back(i);
    }
    const auto added = uint32_t(m_newRows.size());
    if (added == 0)
        return 0;

    // Every earlier row owns a distinct item, so a row's place is past the block only when the
    // block has run out of old items.
    const uint32_t oldCount = end - begin;
    m_newPlaces.resize(added);
    for (uint32_t j = 0; j < added; ++j)
        m_newPlaces[j] = std::min(m_newRows[j], oldCount + j);

    m_arrItem.insert(m_arrItem.begin() + end, added, ConnItem{});
    m_present.resize(oldCount + added);
    ConnItem* block = m_arrItem.data() + begin;
    uint32_t unmoved = oldCount; // old items [0, unmoved) are still where they were
    for (uint32_t j = added; j-- > 0;) {
        const uint32_t place = m_newPlaces[j];
        // The old items from place - j on have the new items 0..j before them.
        for (uint32_t o = unmoved; o-- > place - j;) {
            block[o + j + 1] = block[o];
            m_present[o + j + 1] = m_present[o];
        }
        unmoved = place - j;
        block[place] = NewItem(rows[m_newRows[j]]);
        m_present[place] = 1;
    }

    uint32_t at = 0;
    for (uint32_t j = 0; j < added; ++j) {
        for (; at < m_newPlaces[j]; ++at)
            visible += block[at].visible ? 1 : 0;
        const ConnItem& item = block[at];
        if (item.visible)
            m_rows.AddListItem(item, int(visible), RowColors(item));
    }
    if (!udp)
        m_dwUdpOffset += added;
    return added;
}

// The ageing pass: vanish check, new-highlight ageing, monitor step and removal for every item of
// the block, compacting the survivors in place.
void ConnModel::AgeBlock(bool udp, uint32_t begin, uint32_t end, uint32_t visible,
                         const std::vector<uint8_t>& present)
{
    const uint32_t refreshTime = m_settings.refreshTime;
    const uint32_t leaveTime = m_settings.leaveTime;
    uint32_t kept = begin;
    for (uint32_t k = begin; k < end; ++k) {
        // Worked on in place and moved down only when an earlier item has gone: an item is large.
        ConnItem& item = m_arrItem[k];
        const int listIndex = int(visible);

        if (!present[k - begin] && !item.closed) {
            item.closed = true;
            item.isNew = false;
            item.key.state = 0;
            if (item.visible) {
                SetRowColor(listIndex, {m_colors.ProtocolText(item.key.udp != 0), m_colors.removedBack});
                m_rows.SetItemText(listIndex, ColStatus, "N/A");
                m_rows.UpdateRow(listIndex);
            }
        }

        if (item.isNew) {
            if (item.newAge < leaveTime) {
                item.newAge += refreshTime;
            } else {
                item.isNew = false;
                if (item.visible) {
                    if (!item.monitored)
                        SetRowColor(listIndex, ProtocolColors(item));
                    m_rows.UpdateRow(listIndex);
                }
            }
        }

        bool close = false;
        const bool matched = MonitorMatches(item, close, true);
        MonitorStep(item, listIndex, matched, close);

        if (item.closed) {
            item.removedAge += refreshTime;
            if (item.removedAge >= leaveTime) {
                if (item.visible)
                    m_rows.DeleteItem(listIndex);
                continue;
            }
        }
        if (item.visible)
            ++visible;
        if (kept != k)
            m_arrItem[kept] = item;
        ++kept;
    }
    if (kept < end) {
        m_arrItem.erase(m_arrItem.begin() + kept, m_arrItem.begin() + end);
        if (!udp)
            m_dwUdpOffset -= end - kept;
    }
}

void ConnModel::RemoveProtocol(bool udp)
{
    ++m_nItemsChanged;
    const auto size = uint32_t(m_arrItem.size());
    const uint32_t nBeg = udp ? m_dwUdpOffset : 0;
    uint32_t nEnd = udp ? size : m_dwUdpOffset;
    const uint32_t nVis = CountVisible(nBeg);

    const uint32_t stop = std::min(nEnd, size);
    uint32_t kept = nBeg;
    for (uint32_t i = nBeg; i < stop; ++i) {
        if (m_arrItem[i].visible) {
            m_rows.DeleteItem(int(nVis));
            continue;
        }
        m_arrItem[kept++] = m_arrItem[i];
    }
    if (kept < stop) {
        const uint32_t removed = stop - kept;
        m_arrItem.erase(m_arrItem.begin() + kept, m_arrItem.begin() + stop);
        nEnd -= removed;
        if (!udp)
            m_dwUdpOffset -= removed;
    }
    // The walk would go on past the last item: the block bounds disagree with the array.
    if (nEnd > m_arrItem.size()) {
        m_errors.InternalError(
            RemoveProtocolErrorText(udp, nBeg, nEnd, nVis, m_dwUdpOffset, m_arrItem.size()));
    }
}

void ConnModel::SetShowIpv6(bool show)
{
    if (show == m_settings.showIpv6)
        return;
    m_settings.showIpv6 = show;
    if (show)
        return;
    ++m_nItemsChanged;
    uint32_t row = 0;
    uint32_t tcpRemoved = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_arrItem.size(); ++i) {
        const ConnItem& item = m_arrItem[i];
        if (!item.key.IsV6()) {
            row += item.visible ? 1 : 0;
            m_arrItem[kept++] = item;
            continue;
        }
        if (item.visible)
            m_rows.DeleteItem(int(row));
        if (i < m_dwUdpOffset)
            ++tcpRemoved;
    }
    m_arrItem.resize(kept);
    m_dwUdpOffset -= tcpRemoved;
}

void ConnModel::ReapplyFilter()
{
    SyncRules();
    ++m_nItemsChanged;
    uint32_t tcpRemoved = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_arrItem.size(); ++i) {
        ConnItem& item = m_arrItem[i];
        if (!FilterPasses(item, true)) {
            item.closed = true;
            item.removedAge = m_settings.leaveTime;
        } else if (!item.visible) {
            // Dropped so that the next read inserts it again as a new, visible item.
            if (!item.key.udp)
                ++tcpRemoved;
            continue;
        }
        m_arrItem[kept++] = item;
    }
    m_arrItem.resize(kept);
    m_dwUdpOffset -= tcpRemoved;
}

void ConnModel::ClearList()
{
    for (ConnItem& item : m_arrItem) {
        if (item.visible) {
            m_rows.DeleteItem(0);
            item.visible = false;
        }
    }
}

uint32_t ConnModel::CountVisible(int64_t n) const
{
    const size_t size = m_arrItem.size();
    const size_t count = (n < 0 || uint64_t(n) > size) ? size : size_t(n);
    return uint32_t(std::count_if(m_arrItem.begin(), m_arrItem.begin() + ptrdiff_t(count),
                                  [](const ConnItem& item) { return item.visible; }));
}

bool ConnModel::PassesFilter(const ConnItem& item) const
{
    return FilterPasses(item, false);
}

bool ConnModel::MatchMonitor(const ConnItem& item, bool& close) const
{
    return MonitorMatches(item, close, false);
}

bool ConnModel::FilterPasses(const ConnItem& item, bool synced) const
{
    const bool udp = item.key.udp != 0;
    if ((m_nViewMode == ModeTcp && udp) || (m_nViewMode == ModeUdp && !udp))
        return false;
    if (!m_settings.filterEnabled)
        return true;
    if (synced || m_bFilterSynced)
        return m_filterMatch.FirstMatch(item.key) < 0;
    return FirstMatchingRule(m_arrFilter, item.key) < 0;
}

bool ConnModel::MonitorMatches(const ConnItem& item, bool& close, bool synced) const
{
    if (!m_settings.monitorEnabled)
        return false;
    const int64_t rule = (synced || m_bMonitorSynced) ? m_monitorMatch.FirstMatch(item.key)
                                                      : FirstMatchingRule(m_arrMonitor, item.key);
    if (rule < 0)
        return false;
    close = m_arrMonitor[size_t(rule)].action == ActionClose;
    return true;
}

void ConnModel::SyncRules()
{
    if (!m_bFilterSynced)
        m_filterMatch.Sync(m_arrFilter);
    if (!m_bMonitorSynced)
        m_monitorMatch.Sync(m_arrMonitor);
    m_bFilterSynced = m_bMonitorSynced = true;
}

ItemColors ConnModel::ProtocolColors(const ConnItem& item) const
{
    const bool udp = item.key.udp != 0;
    return {m_colors.ProtocolText(udp), m_colors.ProtocolBack(udp)};
}

ItemColors ConnModel::RowColors(const ConnItem& item) const
{
    const COLORREF protocolText = m_colors.ProtocolText(item.key.udp != 0);
    if (item.isNew)
        return {protocolText, m_colors.newBack};
    if (item.closed)
        return {protocolText, m_colors.removedBack};
    if (item.monitored)
        return {m_colors.spyText, m_colors.spyBack};
    return ProtocolColors(item);
}

void ConnModel::Recolour()
{
    int row = 0;
    for (const ConnItem& item : m_arrItem) {
        if (item.visible)
            SetRowColor(row++, RowColors(item));
    }
}

} // namespace corvale
