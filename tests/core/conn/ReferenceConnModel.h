// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnModel.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace corvale::test {

// The connection model done the slow, literal way: every look-up a linear search, every list index
// counted from the start, every removal one erase. ConnModel must produce exactly its results.
class ReferenceConnModel
{
public:
    ReferenceConnModel(IpHelper& ipHelper, ConnRowSink& rows, ConnErrorSink& errors, ConnAlertSink& alerts);

    void Update();
    void RefreshTcp();
    void RefreshUdp();
    void Refresh(ConnSnapshot snapshot, bool udp);
    void RemoveProtocol(bool udp);
    void ReapplyFilter();
    void ClearList();
    uint32_t CountVisible(int64_t n) const;

    bool PassesFilter(const ConnItem& item) const;
    bool MatchMonitor(const ConnItem& item, bool& close) const;
    void ApplyMonitor(ConnItem& item, int listIndex);
    int CloseConnection(const ConnItem& item);
    void SetShowIpv6(bool show);

    void AddToMonitor(const std::vector<int>& rows);
    void RemoveFromMonitor(const std::vector<int>& rows);
    void AddToFilter(const std::vector<int>& rows);
    int64_t RowItem(int row) const;

    // The accessors of ConnModel, over the members below.
    const std::vector<ConnItem>& Items() const { return m_arrItem; }
    ConnItem& Item(size_t index) { return m_arrItem[index]; }
    uint32_t UdpOffset() const { return m_dwUdpOffset; }
    uint32_t TcpCount() const { return m_dwTcpCount; }
    uint32_t UdpCount() const { return m_dwUdpCount; }
    ConnSettings& Settings() { return m_settings; }
    ConnColors& Colors() { return m_colors; }
    int ViewMode() const { return m_nViewMode; }
    const ConnRuleList& FilterRules() const { return m_arrFilter; }
    const ConnRuleList& MonitorRules() const { return m_arrMonitor; }
    void SetFilterRules(ConnRuleList rules) { m_arrFilter = std::move(rules); }
    void SetMonitorRules(ConnRuleList rules) { m_arrMonitor = std::move(rules); }

    std::vector<ConnItem> m_arrItem;
    uint32_t m_dwUdpOffset = 0;
    uint32_t m_dwTcpCount = 0;
    uint32_t m_dwUdpCount = 0;
    ConnRuleList m_arrFilter;
    ConnRuleList m_arrMonitor;
    ConnSettings m_settings;
    ConnColors m_colors;
    int m_nViewMode = ConnModel::ModeAll;

    // Off: tables with repeated keys are diffed as they come (and pad or corrupt the array).
    // On: the one intended difference of ConnModel, repeated keys dropped after LISTEN zeroing.
    bool m_bDropRepeatedRows = false;

private:
    void SetItemColor(int listIndex, ItemColors colors);
    void DropRepeatedRows(ConnSnapshot& snapshot) const;

    IpHelper& m_ipHelper;
    ConnRowSink& m_rows;
    ConnErrorSink& m_errors;
    ConnAlertSink& m_alerts;
};

} // namespace corvale::test
