#pragma once

#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnRowSink.h"
#include "core/conn/ConnRule.h"
#include "core/conn/ConnRuleMatcher.h"
#include "core/conn/ConnTypes.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace corvale {

using ConnSnapshot = std::vector<ConnKey>;

// The model half of the connections view: the item array kept in step with the list rows.
class ConnModel
{
public:
    enum ViewMode : int
    {
        ModeAll = 0,
        ModeTcp = 1,
        ModeUdp = 2
    };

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
    // The colours of a shown row after a colour change: new first, then removed, then monitored,
    // else the protocol's own.
    ItemColors RowColors(const ConnItem& item) const;

    // Commands on selected rows, given as list indices in selection order.
    void AddToMonitor(const std::vector<int>& rows);
    void RemoveFromMonitor(const std::vector<int>& rows);
    void AddToFilter(const std::vector<int>& rows);
    // Index into m_arrItem of the item shown in a list row, or -1.
    int64_t RowItem(int row) const;
    // Item indices of many rows at once (rows ascending or not), in one walk of the array.
    std::vector<int64_t> RowItems(const std::vector<int>& rows) const;

    // The table's keys with the remote fields of LISTEN rows zeroed; a row whose key equals an
    // earlier row's (several sockets bound with SO_REUSEPORT) is left out.
    static ConnSnapshot SnapshotFromTable(const MibTcpTable& table);
    static ConnSnapshot SnapshotFromTable(const MibUdpTable& table);

    // "Connections: TCP: ..." with the rule counts and the local time of now.
    std::string StatusText(std::time_t now) const;

    std::vector<ConnItem> m_arrItem;
    uint32_t m_dwUdpOffset = 0;
    uint32_t m_dwTcpCount = 0;
    uint32_t m_dwUdpCount = 0;
    ConnRuleList m_arrFilter;
    ConnRuleList m_arrMonitor;
    ConnSettings m_settings;
    ConnColors m_colors;
    int m_nViewMode = ModeAll;
    // Held around every change of m_arrFilter; the logging thread holds it while it reads the list.
    std::mutex m_mtxFilter;

private:
    // synced: the rule matchers answer for the current lists (SyncRules ran since they last changed).
    bool FilterPasses(const ConnItem& item, bool synced) const;
    bool MonitorMatches(const ConnItem& item, bool& close, bool synced) const;
    void SyncRules();
    ItemColors ProtocolColors(const ConnItem& item) const;
    ConnItem NewItem(const ConnKey& key) const;
    void IndexRows(ConnSnapshot& rows);
    uint32_t InsertNewRows(const ConnSnapshot& rows, bool udp, uint32_t begin, uint32_t end,
                           uint32_t visible);
    void AgeBlock(bool udp, uint32_t begin, uint32_t end, uint32_t visible,
                  const std::vector<uint8_t>& present);
    void MonitorStep(ConnItem& item, int listIndex, bool matched, bool close);
    void SetRowColor(int listIndex, ItemColors colors);

    IpHelper& m_ipHelper;
    ConnRowSink& m_rows;
    ConnErrorSink& m_errors;
    ConnAlertSink& m_alerts;

    ConnRuleMatcher m_filterMatch;
    ConnRuleMatcher m_monitorMatch;
    // Scratch of one refresh, kept for its capacity.
    ConnKeyIndex m_rowIndex;
    std::vector<uint64_t> m_itemHashes;   // KeyHash of each block item
    std::vector<uint8_t> m_rowFound;      // per snapshot row: some item of the block has its key
    std::vector<uint8_t> m_present;       // per block item: some snapshot row has its key
    std::vector<ConnItem> m_merged;       // the block with its new items in place
    std::vector<uint8_t> m_mergedPresent; // m_present for m_merged
};

} // namespace corvale
