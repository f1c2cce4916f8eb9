// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatModel.h"
#include "core/stats/StatRowSink.h"
#include "core/stats/StatSettingsTable.h"
#include "gui/widgets/CViewEx.h"
#include "gui/widgets/ViewReader.h"

#include <QTimer>
#include <memory>

namespace corvale {

class CSheet;
class MessageBoxes;
class Registry;

// The statistics view: the TCP, UDP, IP and ICMP counters in four blocks of rows that the model keeps
// up to date, refreshed on timer 101; its display mode commands, popup menu, settings sheet and
// stored settings.
class CStatView : public CViewEx, public StatRowSink
{
    Q_OBJECT

public:
    static constexpr int kRefreshTimerId = 101;
    static constexpr int kContextMenu = 158;

    // `boxes` shows the settings sheet's range message.
    CStatView(Registry& reg, IpHelper& ip, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~CStatView() override;

    StatModel& Model() { return m_model; }
    StatViewOptions& Options() { return m_options; }

    // Refreshes the blocks the display mode selects and renews the status text. With background
    // reads the counters are read on a worker and applied once read; an update that comes while a
    // read is under way runs once that read has been applied.
    void UpdateStatistics();

    // The settings sheet "Statistics Setting", made anew for each opening over the view's values.
    std::unique_ptr<CSheet> CreateSettingsSheet(QWidget* parent);
    // Runs the sheet modally; after OK applies the settings (ApplySettings).
    void OpenSettings();
    // The sheet's OK: the timer stops, every value is written, the list's style and widths are set
    // again and the list is rebuilt from fresh counters, then the timer starts again when it is on.
    void ApplySettings();

    void OnInitialUpdate() override;
    void OnColumnWidthChanged(int column, int width) override;
    void SetStatusText(const QString& text, bool store) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // Counter reads on a worker thread. On by default when the IpHelper says its reads may block,
    // off for one that answers at once, which tests expect in step.
    void SetBackgroundReads(bool on) { m_reader.SetBackground(on); }
    bool BackgroundReads() const { return m_reader.Background(); }
    // Waits until a background read has finished; its result is applied when events are next processed.
    void WaitForRead();

    const QTimer& RefreshTimer() const { return m_refreshTimer; }

    // StatRowSink
    void InsertRow(int listIndex, const StatRowText& row, ItemColors colors) override;
    void SetValueText(int listIndex, const std::string& text) override;
    void DeleteRow(int listIndex) override;
    void SetRedraw(bool redraw) override;

private:
    void ApplyStatRead(const StatRead& read);
    void SetViewMode(int mode);
    void ToggleAutoRefresh();
    void StartRefreshTimer();
    void ApplyListStyle();

    Registry& m_reg;
    MessageBoxes& m_boxes;
    StatModel m_model;
    StatViewOptions m_options;
    StatSettingsTable m_settingsTable;
    QTimer m_refreshTimer;

    bool m_bRebuildPending = false; // the next read applied replaces every row (settings OK)
    // Last: it waits for its worker before the members that the worker's result reaches go.
    ViewReader<StatRead> m_reader;
};

} // namespace corvale
