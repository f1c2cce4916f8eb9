// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AlarmSound.h"
#include "core/conn/ConnColumnSettings.h"
#include "core/conn/ConnDetailReader.h"
#include "core/conn/ConnListOrder.h"
#include "core/conn/ConnLogger.h"
#include "core/conn/ConnModel.h"
#include "core/conn/ConnRowSink.h"
#include "core/conn/ConnSearchRows.h"
#include "core/conn/ConnSettingsTable.h"
#include "core/conn/ConnSortSettings.h"
#include "core/conn/InterfaceNameCache.h"
#include "core/conn/PortNameCache.h"
#include "gui/widgets/CViewEx.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/RowPayload.h"
#include "gui/widgets/ViewReader.h"

class QLineEdit;

#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvale {

class CConnColumnMenu;
class CSheet;
class MessageBoxes;
class Registry;

// The connections view: the list of the machine's TCP and UDP connections that the model keeps in
// step with the kernel's tables, its commands, status line, refresh timer and stored settings.
class CConnView : public CViewEx, public ConnRowSink, public ConnErrorSink
{
    Q_OBJECT

public:
    static constexpr int kRefreshTimerId = 110;
    static constexpr int kContextMenu = 155;
    // The settings sheet's pages that the commands open it on.
    static constexpr int kGeneralPage = 0;
    static constexpr int kMonitorPage = 3;
    static constexpr int kFilterPage = 4;

    // `boxes` shows the internal errors.
    CConnView(Registry& reg, IpHelper& ip, ConnAlertSink& alerts, MessageBoxes& boxes,
              QWidget* parent = nullptr);
    ~CConnView() override;

    ConnModel& Model() { return m_model; }
    // Signalled on every tick of the refresh timer, before the refresh.
    ConnLogger& Logger() { return m_logger; }
    ConnViewOptions& Options() { return m_options; }
    ConnSettingsTable& SettingsTable() { return m_settingsTable; }

    // The refresh: reads the tables the view mode shows, diffs them into the list, then rebuilds the
    // status line. With background reads the tables are read on a worker and applied once read; an
    // Update that comes while a read is under way runs once that read has been applied.
    void Update();
    // 0 or an errno value. A name whose extension is exactly "monitor" means the monitor list.
    int OpenRuleFile(const std::string& path);
    int SaveRuleFile(const std::string& path);
    // Start-up rule files; a file that cannot be read is skipped.
    void LoadStartupRules(bool initFilter, const std::string& filterFile, bool initMonitor,
                          const std::string& monitorFile);

    void OnInitialUpdate() override;
    void OnColumnWidthChanged(int column, int width) override;
    void SetStatusText(const QString& text, bool store) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // The settings sheet "Connection Settings" over the view's values, made anew for each opening;
    // its rule pages start from copies of the view's two lists.
    std::unique_ptr<CSheet> CreateSettingsSheet(QWidget* parent);
    // Runs the sheet modally on startPage (kGeneralPage, kMonitorPage or kFilterPage); after OK
    // applies the settings (ApplySettings).
    void OpenSettings(int startPage);
    // The file dialogs of the General page's Browse; the toolkit's until the frame gives its own.
    void SetFileDialog(FileDialog* files) { m_pFiles = files ? files : &m_qtFiles; }

    // For the settings sheet's OK: recolour every row from the current colours; rewrite the port
    // columns after a change of Convert Ports; restart timer 110 with the current period.
    void ApplyColours();
    void UpdatePortTexts();
    void RestartRefreshTimer();

    // The Remote Address text of the row holding the selection mark, "N/A" when there is none.
    QString SelectionRemoteAddress() const;
    // Close Connection: asks the system, on a worker, to close the selected TCP rows' connections
    // (LISTEN rows are left alone), the status line telling how far it has got. When it is done the
    // first refusal is told (closeFailed); a connection closed or already gone is no failure.
    void CloseSelected();
    bool Closing() const { return m_bClosing; }
    // Waits until the closing worker has finished; its outcome is told when events are next processed.
    void WaitForClose();
    // The alarm's sound: plays General.Sound File when General.Sound Play and the application's
    // sound option are on, unless a sound is still playing. A stored default whose file has gone
    // plays the bundled sound; a sound that cannot be played is told once (alarmSoundFailed).
    void PlayAlarmSound(bool soundEnabled, int32_t deviceId);
    const AlarmSound& Sound() const { return m_alarmSound; }

    // Table reads on a worker thread. On by default when the IpHelper says its reads may block (the
    // kernel's tables), off for one that answers at once, which tests expect in step.
    void SetBackgroundReads(bool on) { m_reader.SetBackground(on); }
    bool BackgroundReads() const { return m_reader.Background(); }
    // Waits until a background read has finished; its result is applied when events are next processed.
    void WaitForTableRead();

    const QTimer& RefreshTimer() const { return m_refreshTimer; }

    // The list's order: a heading click steps it (NextSort) and stores it at once.
    const ConnSort& Sort() const { return m_sort; }
    void ClickHeading(int column);
    // The search field's text narrows the shown rows; the filter rules are not touched.
    QLineEdit* SearchField() const { return m_pSearch; }
    const ConnSearch& Search() const { return m_search; }
    // The selected rows in the order shown, tab-separated under a heading line (Ctrl+C); the
    // columns shown, the owner and traffic ones among them.
    QString SelectionText() const;
    void CopySelection();

    // The owner and traffic columns shown (ListCtrl.Extra columns): switched from the heading's
    // menu and the settings sheet's View page, stored at once. Their values are read only while
    // one of them is shown; switching one on refreshes.
    ConnExtraColumns ExtraColumns() const { return m_columnValues.Shown(); }
    void SetExtraColumns(ConnExtraColumns shown);
    CConnColumnMenu* ColumnMenu() const { return m_pColumnMenu; }
    // What the extra columns show for a row's key, from the last read; nullptr when nothing.
    const ConnDetail* DetailOf(const ConnKey& key) const;
    // The worker's state of those reads (tests move its clock).
    ConnDetailReader& DetailReader() { return m_detailReader; }

    // A row carries its item's whole key, of either family and with its interface: the tables'
    // ports fit 16 bits and the states 8.
    static RowPayload PackKey(const ConnKey& key);
    static ConnKey UnpackKey(const RowPayload& payload);

    // ConnRowSink
    void AddListItem(const ConnItem& item, int listIndex, ItemColors colors) override;
    void DeleteItem(int listIndex) override;
    void SetItemColor(int listIndex, ItemColors colors) override;
    void SetItemText(int listIndex, int column, const std::string& text) override;
    void UpdateRow(int listIndex) override;
    void SetRedraw(bool redraw) override;
    int GetItemCount() const override;
    using CViewEx::SetItemText;

    // ConnErrorSink
    void InternalError(const std::string& message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Commands that the frame carries out: the property dialog (also on a double click).
    void commandRequested(int id);
    // Send To Ping (32783) or Tracer (32784) with the address to hand over.
    void sendToRequested(int id, const QString& address);
    // Close Connection was refused; text gives the system's reason and what would allow it. The
    // frame shows it until the next command.
    void closeFailed(const QString& text);
    // The alarm's sound could not be played; text says which file or device and why.
    void alarmSoundFailed(const QString& text);
    // Timer 110 fired; the logger wakes on it before the refresh runs.
    void refreshTimerTicked();
    // A block of the connection log could not be written; text says where and why. Told once
    // until a block has been written again.
    void loggingFailed(const QString& text);

private:
    // The sheet's OK: the General values written; list style and widths set; in mode 0 a protocol
    // switched off leaves; rows recoloured and the colours written; list values and switches
    // written; port texts renewed; both rule lists replaced by the pages' copies (the filter list
    // under its lock); the filter re-applied and a refresh; the refresh timer restarted with the
    // new period. Only after a sheet's OK: the copies are that sheet's.
    void ApplySettings();
    bool IsActive() const;
    void ApplyTableRead(ConnTableRead& read);
    void UpdateStatus();
    void ReportSoundFailure();
    void SetViewMode(int mode, const QString& title);
    void ToggleAutoRefresh();
    void ToggleMonitor();
    void ToggleFilter();
    void ToggleIpv6();
    void AddToFilter();
    // The selected rows in order, each with the key its payload carries.
    std::vector<ConnRowRef> SelectedRows() const;
    void ShowCloseProgress(size_t done);
    void FinishClose(int firstRefusal);
    void StartRefreshTimer();
    void BuildSearchField();
    void SetSearchText(const QString& text);
    // Arranged rows only while sorted or searching: otherwise the list is the table as it is.
    void UpdateArrangement();
    void ArrangeRows(std::vector<uint32_t>& order);
    // The owner and traffic columns (CConnViewColumns.cpp).
    void InsertExtraColumns();
    void StoreExtraWidth(int column, int width);
    ConnTableRead PlanTableRead();
    void TakeDetails(const ConnTableRead& read);
    // The extra columns as stored shown or hidden; an order by a hidden one goes back to the table
    // order. With refresh, values that were not read until now are read at once.
    void ApplyExtraColumns(bool refresh);
    QString CellText(const ConnKey& key, int column);

    Registry& m_reg;
    IpHelper& m_ipHelper;
    MessageBoxes& m_boxes;
    ConnModel m_model;
    ConnViewOptions m_options;
    ConnSettingsTable m_settingsTable;
    QTimer m_refreshTimer;
    AlarmSound m_alarmSound;
    // The rule pages' copies between the sheet's OK and ApplySettings.
    ConnRuleList m_sheetFilter;
    ConnRuleList m_sheetMonitor;
    QtFileDialog m_qtFiles;
    FileDialog* m_pFiles = &m_qtFiles;
    PortNameCache m_portNames;      // service names of the rows painted since the last refresh
    InterfaceNameCache m_zoneNames; // and the names of their interfaces
    ConnColumnValues m_columnValues;
    ConnColumnSettingsTable m_columnTable{m_columnValues};
    CConnColumnMenu* m_pColumnMenu = nullptr;
    ConnExtraColumns m_appliedColumns = 0; // as the list shows them
    uint64_t m_detailEpoch = 0;            // ConnTableRead::detailEpoch of the reads planned
    // The extra columns' values by key from the last successful read of each protocol.
    std::shared_ptr<const ConnDetailTable> m_tcpDetails;
    std::shared_ptr<const ConnDetailTable> m_udpDetails;
    ConnRowDetails m_arrangeDetails; // scratch of the arranger
    ConnSortValues m_sortValues;
    ConnSortSettingsTable m_sortTable{m_sortValues};
    ConnSort m_sort;
    ConnSearch m_search;
    ConnSearchRows m_searchRows;                           // the rows' texts and matches, while searching
    std::shared_ptr<const ServicesTable> m_searchServices; // the services their port names are from
    QLineEdit* m_pSearch = nullptr;
    std::vector<ConnKey> m_arrangeKeys; // scratch of the arranger, kept for its capacity
    std::vector<uint8_t> m_arrangeShown;
    ConnRowArranger m_arranger;

    // Close Connection's worker, made for each command so that it closes with the rights and in
    // the network namespace that the window's thread has at that moment.
    std::thread m_closeThread;
    std::atomic<bool> m_bStopClosing{false};
    bool m_bClosing = false;
    size_t m_nCloseTotal = 0;
    size_t m_nCloseDone = 0;

    // Its thread reads the model's filter list and posts its failures to this view; stopped first.
    ConnLogger m_logger;

    // Only the reads touch it, one at a time.
    ConnDetailReader m_detailReader;
    // Last: it waits for its worker before the members that the worker's result reaches go.
    ViewReader<ConnTableRead> m_reader;
};

} // namespace corvale
