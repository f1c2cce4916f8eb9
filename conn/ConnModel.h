#pragma once

#include <cstdint>
#include <vector>

#include "conn/ConnRowSink.h"
#include "conn/ConnRule.h"
#include "conn/ConnTypes.h"
#include "platform/IpHelper.h"

namespace corvale {

using ConnSnapshot = std::vector<ConnKey>;

// The model half of the connections view: the item array kept in step with the list rows.
class ConnModel
{
public:
    enum ViewMode : int { ModeAll = 0, ModeTcp = 1, ModeUdp = 2 };

    ConnModel(IpHelper& ipHelper, ConnRowSink& rows, ConnErrorSink& errors, ConnAlertSink& alerts);

    // The refresh entry: reads and diffs the tables that the view mode shows.
    void Update();
    void RefreshTcp();
    void RefreshUdp();
    void Refresh(ConnSnapshot snapshot, bool udp);
    void RemoveProtocol(bool udp);
    void ReapplyFilter();
    void ClearList();
    // Visible items among the first n; n of -1 or beyond the size counts the whole array.
    uint32_t CountVisible(int64_t n) const;

    bool PassesFilter(const ConnItem& item) const;
    bool MatchMonitor(const ConnItem& item, bool& close) const;
    void ApplyMonitor(ConnItem& item, int listIndex);
    int CloseConnection(const ConnItem& item);

    // Commands on selected rows, given as list indices in selection order.
    void AddToMonitor(const std::vector<int>& rows);
    void RemoveFromMonitor(const std::vector<int>& rows);
    void AddToFilter(const std::vector<int>& rows);
    // Index into m_arrItem of the item shown in a list row, or -1.
    int64_t RowItem(int row) const;
    // Item indices of many rows at once (rows ascending or not), in one walk of the array.
    std::vector<int64_t> RowItems(const std::vector<int>& rows) const;

    static ConnSnapshot SnapshotFromTable(const MibTcpTable& table);
    static ConnSnapshot SnapshotFromTable(const MibUdpTable& table);

    std::vector<ConnItem> m_arrItem;
    uint32_t m_dwUdpOffset = 0;
    uint32_t m_dwTcpCount = 0;
    uint32_t m_dwUdpCount = 0;
    ConnRuleList m_arrFilter;
    ConnRuleList m_arrMonitor;
    ConnSettings m_settings;
    ConnColors m_colors;
    int m_nViewMode = ModeAll;

private:
    IpHelper& m_ipHelper;
    ConnRowSink& m_rows;
    ConnErrorSink& m_errors;
    ConnAlertSink& m_alerts;
};

} // namespace corvale
