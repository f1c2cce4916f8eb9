#pragma once

#include "core/conn/ConnModel.h"

#include <cstdint>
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

    void AddToMonitor(const std::vector<int>& rows);
    void RemoveFromMonitor(const std::vector<int>& rows);
    void AddToFilter(const std::vector<int>& rows);
    int64_t RowItem(int row) const;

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
