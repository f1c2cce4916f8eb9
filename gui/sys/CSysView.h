// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/TextCatalogs.h"
#include "core/sys/SysModel.h"
#include "core/sys/SysSettingsTable.h"
#include "gui/widgets/CViewEx.h"
#include "gui/widgets/RowPayload.h"
#include "gui/widgets/ViewReader.h"

#include <memory>

namespace corvale {

class CSheet;
class Registry;

// The system view: the host's network parameters, adapters, interfaces, routing table and ARP cache
// as the sections of one list that the model rebuilds at each refresh; its display mode commands,
// popup menu, settings sheet and stored settings. It has no timer: it refreshes on command.
class CSysView : public CViewEx, public SysRowSink
{
    Q_OBJECT

public:
    static constexpr int kColumnCount = SysViewOptions::kColumnCount;

    CSysView(Registry& reg, IpHelper& ip, QWidget* parent = nullptr);
    ~CSysView() override;

    SysModel& Model() { return m_model; }
    SysViewOptions& Options() { return m_options; }

    // Rebuilds the sections that the mode selects and renews the status text. With background reads
    // the tables are read and their rows made on a worker, then shown at once; a refresh asked for
    // while one is under way runs once that one has been shown.
    void Refresh();

    // The settings sheet "System Settings", made anew for each opening over the view's values.
    std::unique_ptr<CSheet> CreateSettingsSheet(QWidget* parent);
    // Runs the sheet modally; after OK applies the settings (ApplySettings).
    void OpenSettings();
    // The sheet's OK: the list's styles and widths are set again, the sections rebuilt in the new
    // colours and flags (the mode stays), and every value is written.
    void ApplySettings();

    void OnInitialUpdate() override;
    void OnColumnWidthChanged(int column, int width) override;
    void SetStatusText(const QString& text, bool store) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // Table reads on a worker thread. On by default when the IpHelper says its reads may block,
    // off for one that answers at once, which tests expect in step.
    void SetBackgroundReads(bool on) { m_reader.SetBackground(on); }
    bool BackgroundReads() const { return m_reader.Background(); }
    // Waits until a background read has finished; its rows are shown when events are next processed.
    void WaitForRefresh();

    // A row carries its section and its place there.
    static RowPayload PackRef(SysRowRef ref);
    static SysRowRef UnpackRef(const RowPayload& payload);

    // SysRowSink
    void InsertRow(int listIndex, SysRowRef ref, ItemColors colors) override;
    void DeleteRows(int listIndex, int count) override;
    void SetRowColors(int listIndex, ItemColors colors) override;
    void UpdateRows(int listIndex, int count) override;
    void SetRedraw(bool redraw) override;

private:
    void ShowRefresh(SysRefresh& refresh);
    // The mode commands: caption, then the mode's sections rebuilt.
    void ShowAll();
    void ShowSection(SysSection section, SysText caption);
    void ApplyListStyle();

    Registry& m_reg;
    SysModel m_model;
    SysViewOptions m_options;
    SysSettingsTable m_settingsTable;
    // Last: it waits for its worker before the members that the worker's result reaches go.
    ViewReader<SysRefresh> m_reader;
};

} // namespace corvale
