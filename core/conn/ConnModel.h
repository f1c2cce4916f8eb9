// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnRowSink.h"
#include "core/conn/ConnRule.h"
#include "core/conn/ConnRuleMatcher.h"
#include "core/conn/ConnTableRead.h"
#include "core/conn/ConnTypes.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvale {

namespace test {
struct ConnModelProbe;
}

// A list row as a command names it: its list index and the key its payload carries.
struct ConnRowRef
{
    int row = -1;
    ConnKey key;
};

// The model half of the connections view: the item array kept in step with the list rows, the rule
// lists, the view mode and switches, and the decisions of the view's commands. It runs on the
// window's thread; only ConnTableRead::Read and VisitFilterRules may run elsewhere.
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

    // The refresh entry: PlanRead, the read, ApplyRead, all on this thread.
    void Update();
    // The tables that the view mode and the General switches show now.
    ConnTableRead PlanRead() const;
    // Diffs a finished read into the items, TCP before UDP, each counter set by a successful read.
    // A table that is no longer shown (the view mode or a switch changed since the read was
    // planned) is left out, as Update would not have read it.
    void ApplyRead(ConnTableRead& read);
    // The view mode shows this protocol's table.
    bool Shows(bool udp) const;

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
    // The request that closes the connection of a key: DELETE_TCB with the key's endpoints.
    static MibTcpRow CloseRequest(const ConnKey& key);
    // The same for an IPv6 key, the key's interface as both scopes.
    static MibTcp6Row CloseRequest6(const ConnKey& key);
    // Sends the close request of the key's family; answers its result.
    static int CloseKey(IpHelper& ip, const ConnKey& key);
    // The colours of an item's row: new first, then removed, then monitored, else the protocol's
    // own. New rows get them, and so does every row after a colour change (Recolour).
    ItemColors RowColors(const ConnItem& item) const;
    // Gives every shown row RowColors of its item, in array order.
    void Recolour();

    // The view mode: 0 all (the protocols whose General switch is on), 1 TCP only, 2 UDP only. The
    // rows of a protocol that the new mode hides leave at once; the caller then refreshes.
    int ViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode);
    // General.IPv6. Hiding takes the IPv6 rows out at once; showing lets the next refresh bring
    // them in as new rows. The caller then refreshes.
    void SetShowIpv6(bool show);
    // Filter Enabled and Monitor Enable. The filter is re-applied at once; the caller then refreshes.
    void ToggleFilter();
    void ToggleMonitor();

    // Commands on selected rows, in selection order. Rows whose key names no item are skipped.
    void AddToMonitor(const std::vector<ConnRowRef>& rows);
    void RemoveFromMonitor(const std::vector<ConnRowRef>& rows);
    // Adds the rules and marks the unmonitored items closed; the caller then refreshes.
    void AddToFilter(const std::vector<ConnRowRef>& rows);
    // The keys that Close Connection asks to close: the selected TCP rows' items, listeners left out.
    std::vector<ConnKey> KeysToClose(const std::vector<ConnRowRef>& rows) const;

    // Index into m_arrItem of the item shown in list row `row` whose payload carries rowKey, or -1.
    // Found through an index of the items' keys; the row number only tells apart items whose keys
    // are alike (the same connection seen again while its vanished item is still listed).
    int64_t ItemOfRow(int row, const ConnKey& rowKey) const;
    // Index into m_arrItem of the item shown in a list row, or -1, by counting visible items.
    int64_t RowItem(int row) const;
    // Item indices of many rows at once (rows ascending or not), in one walk of the array.
    std::vector<int64_t> RowItems(const std::vector<int>& rows) const;

    // The table's keys with the remote fields of LISTEN rows zeroed; a row whose key equals an
    // earlier row's (several sockets bound with SO_REUSEPORT) is left out.
    static ConnSnapshot SnapshotFromTable(const MibTcpTable& table) { return SnapshotOf(table); }
    static ConnSnapshot SnapshotFromTable(const MibUdpTable& table) { return SnapshotOf(table); }

    // "Connections: TCP: ..." with the rule counts and the local time of now.
    std::string StatusText(std::time_t now) const;

    const std::vector<ConnItem>& Items() const { return m_arrItem; }
    // One item, to hand to ApplyMonitor; its key must stay as it is.
    ConnItem& Item(size_t index) { return m_arrItem[index]; }
    uint32_t UdpOffset() const { return m_dwUdpOffset; }
    uint32_t TcpCount() const { return m_dwTcpCount; }
    uint32_t UdpCount() const { return m_dwUdpCount; }

    // The live settings and colours, as the settings table reads and writes them.
    ConnSettings& Settings() { return m_settings; }
    const ConnSettings& Settings() const { return m_settings; }
    ConnColors& Colors() { return m_colors; }
    const ConnColors& Colors() const { return m_colors; }

    // The rule lists, read on the window's thread. The filter list changes only under its lock.
    const ConnRuleList& FilterRules() const { return m_arrFilter; }
    const ConnRuleList& MonitorRules() const { return m_arrMonitor; }
    void SetFilterRules(ConnRuleList rules);
    void SetMonitorRules(ConnRuleList rules);
    // The settings sheet's OK: the filter list under its lock, then the monitor list. The rows are
    // left as they are; the caller re-applies the filter and refreshes.
    void ReplaceRules(ConnRuleList filter, ConnRuleList monitor);
    // For another thread (the logger): visit holds the filter list's lock while it reads the list.
    void VisitFilterRules(const std::function<void(const ConnRuleList&)>& visit) const;

private:
    friend struct test::ConnModelProbe;

    // synced: the rule matchers answer for the current lists (SyncRules ran since they last changed).
    bool FilterPasses(const ConnItem& item, bool synced) const;
    bool MonitorMatches(const ConnItem& item, bool& close, bool synced) const;
    void SyncRules();
    void ApplyTable(bool udp, uint32_t count, ConnSnapshot& rows);
    ItemColors ProtocolColors(const ConnItem& item) const;
    ConnItem NewItem(const ConnKey& key) const;
    void IndexRows(ConnSnapshot& rows);
    uint32_t InsertNewRows(const ConnSnapshot& rows, bool udp, uint32_t begin, uint32_t end,
                           uint32_t visible);
    void AgeBlock(bool udp, uint32_t begin, uint32_t end, uint32_t visible,
                  const std::vector<uint8_t>& present);
    void MonitorStep(ConnItem& item, int listIndex, bool matched, bool close);
    void SetRowColor(int listIndex, ItemColors colors);
    // The items of rows, through the key index, in the rows' order.
    std::vector<int64_t> ItemsOfRows(const std::vector<ConnRowRef>& rows) const;
    void IndexItemKeys() const;

    std::vector<ConnItem> m_arrItem;
    uint32_t m_dwUdpOffset = 0;
    uint32_t m_dwTcpCount = 0;
    uint32_t m_dwUdpCount = 0;
    ConnRuleList m_arrFilter;
    ConnRuleList m_arrMonitor;
    ConnSettings m_settings;
    ConnColors m_colors;
    int m_nViewMode = ModeAll;
    // Held around every change of m_arrFilter and by VisitFilterRules.
    mutable std::mutex m_mtxFilter;

    IpHelper& m_ipHelper;
    ConnRowSink& m_rows;
    ConnErrorSink& m_errors;
    ConnAlertSink& m_alerts;

    ConnRuleMatcher m_filterMatch;
    ConnRuleMatcher m_monitorMatch;
    bool m_bFilterSynced = false; // m_filterMatch answers for m_arrFilter
    bool m_bMonitorSynced = false;

    // The items' keys by an exact hash of every field; rebuilt when a pass has moved or changed
    // items since (m_nItemsChanged ahead of m_nKeysIndexed).
    mutable std::vector<uint64_t> m_itemKeyHashes;
    mutable ConnHashIndex m_itemKeys;
    uint64_t m_nItemsChanged = 1;
    mutable uint64_t m_nKeysIndexed = 0;

    // Scratch of one refresh, kept for its capacity.
    ConnKeyIndex m_rowIndex;
    std::vector<uint64_t> m_itemHashes; // KeyHash of each block item
    std::vector<uint8_t> m_rowFound;    // per snapshot row: some item of the block has its key
    std::vector<uint8_t> m_present;     // per block item: some snapshot row has its key
    std::vector<uint32_t> m_newRows;    // the snapshot rows that no item has, ascending
    std::vector<uint32_t> m_newPlaces;  // per new row: its item's place in the block
};

} // namespace corvale
