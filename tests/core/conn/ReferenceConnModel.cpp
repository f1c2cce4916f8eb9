// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceConnModel.h"

#include "core/conn/ConnModelErrors.h"

#include <cstring>

namespace corvale::test {

// Keeps a list of connections in step with the system's TCP and UDP tables and reports changes to
// a row sink, using plain linear searches throughout. Update reads the tables the view mode asks
// for, turns them into snapshots and hands them to Refresh, which adds, ages, recolours and
// deletes. m_arrItem holds TCP items below m_dwUdpOffset and UDP items from there on, so adding or
// erasing a TCP item must move that offset. Hidden items stay in the array, and a list row is
// found by counting the visible items before it. Filter commands mostly just mark items, and the
// next Refresh deletes them.
ReferenceConnModel::ReferenceConnModel(IpHelper& ipHelper, ConnRowSink& rows, ConnErrorSink& errors,
                                       ConnAlertSink& alerts)
    : m_ipHelper(ipHelper), m_rows(rows), m_errors(errors), m_alerts(alerts)
{
}

void ReferenceConnModel::Update()
{
    // The modes for a single protocol ignore showTcp and showUdp; only the mixed view consults
    // them.
    if (m_nViewMode == ConnModel::ModeTcp) {
        RefreshTcp();
    } else if (m_nViewMode == ConnModel::ModeUdp) {
        RefreshUdp();
    } else {
        if (m_settings.showTcp)
            RefreshTcp();
        if (m_settings.showUdp)
            RefreshUdp();
    }
}

void ReferenceConnModel::RefreshTcp()
{
    MibTcpTable table;
    MibTcp6Table table6;
    // Without IPv6 table6 stays empty, so the count and the loop below need no case of their own.
    // A failed read returns before anything changes: the old count and rows stay, and nothing
    // ages.
    if ((m_settings.showIpv6 ? m_ipHelper.GetTcpTables(table, table6, true)
                             : m_ipHelper.GetTcpTable(table, true)) != 0)
        return;
    m_dwTcpCount = uint32_t(table.size() + table6.size());
    ConnSnapshot snapshot;
    for (const MibTcpRow& row : table)
        snapshot.push_back(
            {row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort, row.dwState, 0});
    for (const MibTcp6Row& row : table6) {
        ConnKey key;
        key.family = IpFamily::V6;
        std::memcpy(key.localAddr6.data(), row.ucLocalAddr, 16);
        std::memcpy(key.remoteAddr6.data(), row.ucRemoteAddr, 16);
        key.scopeId = row.dwLocalScopeId;
        key.localPort = row.dwLocalPort;
        key.remotePort = row.dwRemotePort;
        key.state = row.dwState;
        snapshot.push_back(key);
    }
    Refresh(snapshot, false);
}

void ReferenceConnModel::RefreshUdp()
{
    MibUdpTable table;
    MibUdp6Table table6;
    if ((m_settings.showIpv6 ? m_ipHelper.GetUdpTables(table, table6, true)
                             : m_ipHelper.GetUdpTable(table, true)) != 0)
        return;
    m_dwUdpCount = uint32_t(table.size() + table6.size());
    ConnSnapshot snapshot;
    // UDP has no remote end or state of its own. State 2 makes Refresh clear the remote fields and
    // keeps ApplyMonitor from trying to close the item.
    for (const MibUdpRow& row : table)
        snapshot.push_back({row.dwLocalAddr, row.dwLocalPort, 0, 0, 2, 1});
    for (const MibUdp6Row& row : table6) {
        ConnKey key;
        key.family = IpFamily::V6;
        std::memcpy(key.localAddr6.data(), row.ucLocalAddr, 16);
        key.scopeId = row.dwLocalScopeId;
        key.localPort = row.dwLocalPort;
        key.state = 2;
        key.udp = 1;
        snapshot.push_back(key);
    }
    Refresh(snapshot, true);
}

// Keeps the first of equal rows, in order. The remote fields of state 2 rows are cleared before
// comparing, so that leftover values there can't make two equal rows look different.
void ReferenceConnModel::DropRepeatedRows(ConnSnapshot& snapshot) const
{
    ConnSnapshot kept;
    for (ConnKey row : snapshot) {
        if (row.state == 2) {
            row.remoteAddr = 0;
            row.remotePort = 0;
            row.remoteAddr6 = Ip6Bytes{};
        }
        bool seen = false;
        for (const ConnKey& earlier : kept)
            seen = seen || KeysEqual(earlier, row);
        if (!seen)
            kept.push_back(row);
    }
    snapshot = kept;
}

// Works in two passes over one protocol's part of the array: the first inserts rows not yet
// listed, the second ages, monitors and removes items. The snapshot is taken by value because its
// rows are altered on the way.
void ReferenceConnModel::Refresh(ConnSnapshot snapshot, bool udp)
{
    if (m_bDropRepeatedRows)
        DropRepeatedRows(snapshot);
    m_rows.SetRedraw(false);

    uint32_t begin = udp ? m_dwUdpOffset : 0;
    uint32_t end = udp ? uint32_t(m_arrItem.size()) : m_dwUdpOffset;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        ConnKey& row = snapshot[i];
        // Repeated here because DropRepeatedRows runs only when switched on, and the stored keys
        // need cleared remote fields to be found again on the next read.
        if (row.state == 2) {
            row.remoteAddr = 0;
            row.remotePort = 0;
            row.remoteAddr6 = Ip6Bytes{};
        }
        bool found = false;
        for (uint32_t k = begin; k < end && !found; ++k)
            found = KeysEqual(m_arrItem[k].key, row);
        if (found)
            continue;

        ConnItem item;
        item.key = row;
        // MatchMonitor needs somewhere to put its answer, but nothing is closed here; ApplyMonitor
        // does that in the second pass.
        bool close = false;
        const bool matched = MatchMonitor(item, close);
        const bool passes = PassesFilter(item);
        // A monitor match shows an item even if the filter hides it.
        item.visible = passes || matched;

        // New items take their place from the snapshot: row 2 of the UDP table goes in at 7 when
        // the UDP part begins at 5.
        const size_t at = begin + i;
        if (at > m_arrItem.size())
            m_arrItem.resize(at); // padded with default items
        m_arrItem.insert(m_arrItem.begin() + ptrdiff_t(at), item);
        // Growing end along with the array lets the search above find items inserted earlier in
        // this pass, so a repeated row is not added twice.
        ++end;
        if (item.visible) {
            m_rows.AddListItem(item, int(CountVisible(int64_t(at))),
                               {m_colors.ProtocolText(item.key.udp != 0), m_colors.newBack});
        }
        if (!item.key.udp)
            ++m_dwUdpOffset;
    }

    m_rows.SetRedraw(true);

    // The range is worked out again because the insertions have moved its end.
    begin = udp ? m_dwUdpOffset : 0;
    end = udp ? uint32_t(m_arrItem.size()) : m_dwUdpOffset;
    // There is no step in the loop header: after an erase the next item already sits at k.
    for (uint32_t k = begin; k < end;) {
        ConnItem& item = m_arrItem[k];
        // For a hidden item this is the row it would get, which ApplyMonitor uses if it has to
        // show it.
        const int listIndex = int(CountVisible(k));

        bool inSnapshot = false;
        for (const ConnKey& row : snapshot)
            inSnapshot = inSnapshot || (row.udp == item.key.udp && KeysEqual(row, item.key));
        // The closed test makes this happen once per item. State 0 marks the vanished connection,
        // which stays listed until its removal age is reached.
        if (!inSnapshot && !item.closed) {
            item.closed = true;
            item.isNew = false;
            item.key.state = 0;
            if (item.visible) {
                SetItemColor(listIndex, {m_colors.ProtocolText(item.key.udp != 0), m_colors.removedBack});
                m_rows.SetItemText(listIndex, ColStatus, "N/A");
                m_rows.UpdateRow(listIndex);
            }
        }

        if (item.isNew) {
            // The age is compared before it grows. From 0, with a leave time of 3 and a refresh
            // time of 1, an item stays new for three passes and loses its colour on the fourth.
            if (item.newAge < m_settings.leaveTime) {
                item.newAge += m_settings.refreshTime;
            } else {
                item.isNew = false;
                if (item.visible) {
                    // A monitored item keeps its own colours when it stops being new.
                    if (!item.monitored) {
                        SetItemColor(listIndex, {m_colors.ProtocolText(item.key.udp != 0),
                                                 m_colors.ProtocolBack(item.key.udp != 0)});
                    }
                    m_rows.UpdateRow(listIndex);
                }
            }
        }

        // Comes after the colour changes above, so a fresh monitor match has the last word on the
        // colours.
        ApplyMonitor(item, listIndex);

        if (item.closed) {
            // Here the age grows before it is compared: with a leave time of 3 and a refresh time
            // of 1 the item goes on the third pass, counting the one that found it missing. Items
            // marked with removedAge at leaveTime go on their first pass.
            item.removedAge += m_settings.refreshTime;
            if (item.removedAge >= m_settings.leaveTime) {
                if (item.visible)
                    m_rows.DeleteItem(listIndex);
                // Read before the erase, after which item no longer refers to this element.
                const bool tcpItem = !item.key.udp;
                m_arrItem.erase(m_arrItem.begin() + k);
                if (tcpItem)
                    --m_dwUdpOffset;
                --end;
                continue;
            }
        }
        ++k;
    }
}

void ReferenceConnModel::RemoveProtocol(bool udp)
{
    const uint32_t nBeg = udp ? m_dwUdpOffset : 0;
    uint32_t nEnd = udp ? uint32_t(m_arrItem.size()) : m_dwUdpOffset;
    // One row number serves the whole loop: each deletion moves the next visible item up to this
    // row, and hidden items have no row. With two TCP rows showing, UDP rows are deleted at 2
    // again and again.
    const uint32_t nVis = CountVisible(nBeg);
    for (uint32_t i = nBeg; i < nEnd;) {
        if (i >= m_arrItem.size()) {
            m_errors.InternalError(
                RemoveProtocolErrorText(udp, nBeg, nEnd, nVis, m_dwUdpOffset, m_arrItem.size()));
            return;
        }
        if (m_arrItem[i].visible) {
            m_rows.DeleteItem(int(nVis));
            m_arrItem.erase(m_arrItem.begin() + i);
            if (!udp)
                --m_dwUdpOffset;
            --nEnd;
        } else {
            ++i;
        }
    }
}

// Deletes no rows itself. Refused items are marked closed with their age already at the limit, so
// the next Refresh drops them. Hidden items that now pass are erased, so that Refresh meets them
// as new and lists them.
void ReferenceConnModel::ReapplyFilter()
{
    for (size_t i = 0; i < m_arrItem.size();) {
        ConnItem& item = m_arrItem[i];
        if (!PassesFilter(item)) {
            item.closed = true;
            item.removedAge = m_settings.leaveTime;
        } else if (!item.visible) {
            if (!item.key.udp)
                --m_dwUdpOffset;
            m_arrItem.erase(m_arrItem.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

void ReferenceConnModel::ClearList()
{
    for (ConnItem& item : m_arrItem) {
        if (item.visible) {
            // It is row 0 each time because the remaining rows move up. The items themselves stay
            // in the array, hidden.
            m_rows.DeleteItem(0);
            item.visible = false;
        }
    }
}

// Counts the visible items before index n, which is the list row of item n. With visible, hidden,
// visible, item 2 is in row 1. -1 or a value past the end counts the whole array.
uint32_t ReferenceConnModel::CountVisible(int64_t n) const
{
    if (n == -1 || n > int64_t(m_arrItem.size()))
        n = int64_t(m_arrItem.size());
    uint32_t count = 0;
    for (int64_t i = 0; i < n; ++i)
        count += m_arrItem[size_t(i)].visible ? 1 : 0;
    return count;
}

// A matching filter rule hides the item. The view mode is checked first and holds even while the
// filter is switched off.
bool ReferenceConnModel::PassesFilter(const ConnItem& item) const
{
    if (m_nViewMode == ConnModel::ModeTcp && item.key.udp)
        return false;
    if (m_nViewMode == ConnModel::ModeUdp && !item.key.udp)
        return false;
    if (!m_settings.filterEnabled)
        return true;
    for (const ConnRule& rule : m_arrFilter) {
        if (ProtocolMatches(rule, item.key.udp != 0) && KeyMatches(rule, item.key))
            return false;
    }
    return true;
}

// The first matching rule decides, so rule order matters. close is written only on a match;
// callers have to set it to false beforehand.
bool ReferenceConnModel::MatchMonitor(const ConnItem& item, bool& close) const
{
    if (!m_settings.monitorEnabled)
        return false;
    for (const ConnRule& rule : m_arrMonitor) {
        if (ProtocolMatches(rule, item.key.udp != 0) && KeyMatches(rule, item.key)) {
            close = rule.action == ActionClose;
            return true;
        }
    }
    return false;
}

// Colours and alarm follow a change of the monitored flag, so an alarm sounds once per match and
// not on each refresh. Closing is different: it is requested on every call while a closing rule
// matches and the connection is still there.
void ReferenceConnModel::ApplyMonitor(ConnItem& item, int listIndex)
{
    bool close = false;
    const bool matched = MatchMonitor(item, close);
    const bool udp = item.key.udp != 0;
    if (item.monitored) {
        if (!matched) {
            SetItemColor(listIndex, {m_colors.ProtocolText(udp), m_colors.ProtocolBack(udp)});
            m_rows.UpdateRow(listIndex);
            item.monitored = false;
            return;
        }
    } else {
        if (!matched)
            return;
        if (!item.visible) {
            m_rows.AddListItem(item, listIndex, {m_colors.ProtocolText(udp), m_colors.newBack});
            item.visible = true;
        }
        SetItemColor(listIndex, {m_colors.spyText, m_colors.spyBack});
        item.monitored = true;
        item.isNew = false;
        m_rows.UpdateRow(listIndex);
        if (!close)
            m_alerts.RaiseAlarm(item);
    }
    // Not for a vanished or removed item: the system would find whatever holds its endpoints now.
    if (matched && close && !item.closed && item.key.state != 2)
        CloseConnection(item);
}

int ReferenceConnModel::CloseConnection(const ConnItem& item)
{
    if (item.key.IsV6()) {
        MibTcp6Row row;
        row.dwState = 12;
        std::memcpy(row.ucLocalAddr, item.key.localAddr6.data(), 16);
        std::memcpy(row.ucRemoteAddr, item.key.remoteAddr6.data(), 16);
        // The key keeps a single scope, so both ends get the same one.
        row.dwLocalScopeId = row.dwRemoteScopeId = item.key.scopeId;
        row.dwLocalPort = item.key.localPort;
        row.dwRemotePort = item.key.remotePort;
        return m_ipHelper.SetTcp6Entry(row);
    }
    MibTcpRow row;
    row.dwState = 12;
    row.dwLocalAddr = item.key.localAddr;
    row.dwLocalPort = item.key.localPort;
    row.dwRemoteAddr = item.key.remoteAddr;
    row.dwRemotePort = item.key.remotePort;
    return m_ipHelper.SetTcpEntry(row);
}

// Switching on only sets the flag, and the rows come with the next Refresh. Switching off removes
// the IPv6 items of both protocols at once.
void ReferenceConnModel::SetShowIpv6(bool show)
{
    if (show == m_settings.showIpv6)
        return;
    m_settings.showIpv6 = show;
    if (show)
        return;
    for (size_t i = 0; i < m_arrItem.size();) {
        if (!m_arrItem[i].key.IsV6()) {
            ++i;
            continue;
        }
        if (m_arrItem[i].visible)
            m_rows.DeleteItem(int(CountVisible(int64_t(i))));
        m_arrItem.erase(m_arrItem.begin() + ptrdiff_t(i));
        // i is still the erased item's old index, so comparing it with the unchanged offset tells
        // whether that was a TCP item.
        if (i < m_dwUdpOffset)
            --m_dwUdpOffset;
    }
}

void ReferenceConnModel::AddToMonitor(const std::vector<int>& rows)
{
    for (const int row : rows) {
        const int64_t i = RowItem(row);
        if (i < 0)
            continue;
        m_arrMonitor.push_back(RuleFromConnection(m_arrItem[size_t(i)].key));
        // Applied at once instead of waiting for a refresh. The item is already visible, so no row
        // is added and the remaining row numbers stay valid.
        ApplyMonitor(m_arrItem[size_t(i)], row);
    }
}

void ReferenceConnModel::RemoveFromMonitor(const std::vector<int>& rows)
{
    for (const int row : rows) {
        const int64_t i = RowItem(row);
        if (i < 0)
            continue;
        const ConnRule made = RuleFromConnection(m_arrItem[size_t(i)].key);
        for (size_t r = 0; r < m_arrMonitor.size(); ++r) {
            // Takes out one equal rule only. If another rule still matches, ApplyMonitor leaves
            // the item monitored.
            if (SameRuleFields(m_arrMonitor[r], made)) {
                m_arrMonitor.erase(m_arrMonitor.begin() + ptrdiff_t(r));
                break;
            }
        }
        ApplyMonitor(m_arrItem[size_t(i)], row);
    }
}

void ReferenceConnModel::AddToFilter(const std::vector<int>& rows)
{
    for (const int row : rows) {
        const int64_t i = RowItem(row);
        if (i < 0)
            continue;
        ConnItem& item = m_arrItem[size_t(i)];
        m_arrFilter.push_back(RuleFromConnection(item.key));
        if (!item.monitored && m_settings.filterEnabled) {
            // Marked rather than erased, so the row numbers still to come in this loop keep
            // pointing at the right items. Update then deletes them, or a later one if its table
            // read fails.
            item.closed = true;
            item.removedAge = m_settings.leaveTime;
        }
    }
    Update();
}

// The visible test is needed because a hidden item has the same count as the next visible one.
// Gives -1 if no visible item is in that row.
int64_t ReferenceConnModel::RowItem(int row) const
{
    for (size_t i = 0; i < m_arrItem.size(); ++i) {
        if (m_arrItem[i].visible && int64_t(CountVisible(int64_t(i))) == row)
            return int64_t(i);
    }
    return -1;
}

// A row outside the list is reported to the error sink and not passed on.
void ReferenceConnModel::SetItemColor(int listIndex, ItemColors colors)
{
    if (listIndex < 0 || listIndex >= m_rows.GetItemCount()) {
        m_errors.InternalError(SetItemColorErrorText(listIndex, m_rows.GetItemCount()));
        return;
    }
    m_rows.SetItemColor(listIndex, colors);
}

} // namespace corvale::test
