// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnModel.h"
#include "core/conn/ConnModelErrors.h"

#include <algorithm>

namespace corvale {

void ConnModel::ApplyMonitor(ConnItem& item, int listIndex)
{
    bool close = false;
    const bool matched = MonitorMatches(item, close, false);
    MonitorStep(item, listIndex, matched, close);
}

void ConnModel::MonitorStep(ConnItem& item, int listIndex, bool matched, bool close)
{
    if (item.monitored) {
        if (!matched) {
            SetRowColor(listIndex, ProtocolColors(item));
            m_rows.UpdateRow(listIndex);
            item.monitored = false;
            return;
        }
    } else {
        if (!matched)
            return;
        if (!item.visible) {
            // Every row starts in the colours of a new item, whatever its item's age.
            ConnItem fresh = item;
            fresh.isNew = true;
            m_rows.AddListItem(item, listIndex, RowColors(fresh));
            item.visible = true;
        }
        SetRowColor(listIndex, {m_colors.spyText, m_colors.spyBack});
        item.monitored = true;
        item.isNew = false;
        m_rows.UpdateRow(listIndex);
        // An alarm only when the item turns monitored; a closing rule closes instead.
        if (!close) {
            m_alerts.RaiseAlarm(item);
            const int64_t rule = m_bMonitorSynced ? m_monitorMatch.FirstMatch(item.key)
                                                  : FirstMatchingRule(m_arrMonitor, item.key);
            if (rule >= 0)
                m_alerts.NotifyAlarm(item, m_arrMonitor[size_t(rule)]);
        }
    }
    // UDP items carry the LISTEN state, so only TCP connections are ever closed. A vanished item
    // (state 0) is never asked for: the kernel's lookup would find whatever holds its endpoints now,
    // the restarted listener of a vanished LISTEN item among them.
    if (close && !item.closed && item.key.state != MIB_TCP_STATE_LISTEN)
        CloseConnection(item);
}

MibTcpRow ConnModel::CloseRequest(const ConnKey& key)
{
    MibTcpRow row;
    row.dwState = MIB_TCP_STATE_DELETE_TCB;
    row.dwLocalAddr = key.localAddr;
    row.dwLocalPort = key.localPort;
    row.dwRemoteAddr = key.remoteAddr;
    row.dwRemotePort = key.remotePort;
    return row;
}

MibTcp6Row ConnModel::CloseRequest6(const ConnKey& key)
{
    MibTcp6Row row;
    row.dwState = MIB_TCP_STATE_DELETE_TCB;
    std::copy(key.localAddr6.begin(), key.localAddr6.end(), row.ucLocalAddr);
    row.dwLocalScopeId = key.scopeId;
    row.dwLocalPort = key.localPort;
    std::copy(key.remoteAddr6.begin(), key.remoteAddr6.end(), row.ucRemoteAddr);
    row.dwRemoteScopeId = key.scopeId;
    row.dwRemotePort = key.remotePort;
    return row;
}

int ConnModel::CloseKey(IpHelper& ip, const ConnKey& key)
{
    return key.IsV6() ? ip.SetTcp6Entry(CloseRequest6(key)) : ip.SetTcpEntry(CloseRequest(key));
}

int ConnModel::CloseConnection(const ConnItem& item)
{
    return CloseKey(m_ipHelper, item.key);
}

void ConnModel::SetRowColor(int listIndex, ItemColors colors)
{
    const int rowCount = m_rows.GetItemCount();
    if (listIndex < 0 || listIndex >= rowCount) {
        m_errors.InternalError(SetItemColorErrorText(listIndex, rowCount));
        return;
    }
    m_rows.SetItemColor(listIndex, colors);
}

} // namespace corvale
