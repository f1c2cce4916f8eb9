// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/HostHistory.h"
#include "core/tools/ToolSession.h"
#include "gui/tools/QueuedRowSink.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QPushButton;

namespace corvale {

class CNumberField;
class MessageBoxes;
class PostGuard;
class SettingsTable;
class ToolPaneOwner;

// The captions of the controls every tool pane has, from its tool's catalog.
struct ToolPaneCaptions
{
    std::string host;
    std::string start;
    std::string stop;
    std::string clear;
};

// The control pane of a tool view, along its bottom edge: the host combo box with the remembered
// hosts, Start/Stop and Clear, an etched line along the top, and the tool's own number fields and
// check boxes. A Start resolves the host off the window's thread, opens the socket and runs the
// tool's loop on a worker whose rows go to the view queued; the window never waits for either.
class CToolDlg : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHostColumn = 1;
    static constexpr int kFieldColumns = 6; // three caption and field pairs
    static constexpr int kButtonColumn = kFieldColumns;

    // lookup names the sources of answers (on the worker) and the ping target (while resolving).
    CToolDlg(ToolKind kind, const ToolPaneCaptions& captions, ToolPaneOwner& owner, MessageBoxes& boxes,
             ReverseLookup lookup, QWidget* parent);
    ~CToolDlg() override;

    ToolKind Kind() const { return m_session.Kind(); }

    // The Start/Stop button: Stop while running, Start otherwise; nothing while it is disabled (a
    // Start still resolving, or a stopped run whose worker has not ended yet).
    void OnStartStop();
    bool CanStartStop() const;
    // The Clear button: the rows go, a run goes on.
    void Clear();
    // Selects the remembered host that begins with text, or adds text as the last one; no run starts.
    void SetHost(const QString& text);
    QString HostText() const;
    const HostHistory& History() const { return m_history; }

    bool IsRunning() const { return m_bRunning; }
    bool IsResolving() const { return m_bResolving; }

    // Reads the stored values (numbers brought within their fields' ranges), shows them, and loads
    // the remembered hosts with the first one selected.
    void LoadSettings(Registry& reg);
    void SaveSettings(Registry& reg);

    // Stops a run and waits for its worker, which ends at once: for the view's end.
    void EndRun();

signals:
    // A run's end has been shown (the worker is joined).
    void runEnded();

protected:
    // The tool's fields, placed in the grid below the host row.
    CNumberField* AddNumberField(const std::string& caption, NumberRange range, int32_t& value, int row,
                                 int column, const char* name);
    QCheckBox* AddCheckBox(const std::string& caption, bool& value, int row, int column, int span,
                           const char* name);

    virtual SettingsTable& Table() = 0;
    // Brings the values read within their fields' ranges.
    virtual void ClampSettings() = 0;
    // Whether a Start takes the target's name while resolving (the ping with DNS resolving).
    virtual bool TakesTargetName() const = 0;
    virtual ToolOpenResult OpenSocket(ToolSession& session, const IcmpTarget& target) = 0;
    // Starts the tool's worker on the opened socket with Sink() and Lookup(); its end callback
    // hands what the end shows to PostRunEnd.
    virtual void StartWorker(ToolSession& session, const ResolvedHost& host) = 0;
    // The Stop button was pressed (the worker ends shortly).
    virtual void OnStopped() {}

    ToolRowSink& Sink() { return m_sink; }
    const ReverseLookup& Lookup() const { return m_lookup; }
    // From the worker's end callback: on the window's thread the run is ended, then shown runs.
    void PostRunEnd(std::function<void()> shown);
    void ShowStatus(const QString& text);
    const ToolStatusTexts& Status() const { return StatusTexts(Kind()); }

private:
    void Start();
    void Stop();
    void OnResolved(const ResolvedHost& host, const QString& text);
    void EndOfRun();
    void ShowHistory(size_t selected);
    void UpdateStartButton();

    ToolPaneOwner& m_owner;
    MessageBoxes& m_boxes;
    const ToolPaneCaptions m_captions;
    const ReverseLookup m_lookup;
    HostHistory m_history;

    QFrame* m_pLine;
    QComboBox* m_pHost;
    QPushButton* m_pStart;
    QPushButton* m_pClear;
    QGridLayout* m_pGrid;
    std::vector<std::pair<CNumberField*, int32_t*>> m_numbers;
    std::vector<std::pair<QCheckBox*, bool*>> m_checks;

    bool m_bRunning = false;
    bool m_bResolving = false;
    bool m_bWorkerAlive = false; // started and its end not yet handled

    std::shared_ptr<PostGuard> m_resolveGuard;
    QueuedRowSink m_sink;
    // Last: it stops and joins its worker before the members the worker reaches go.
    ToolSession m_session;
};

} // namespace corvale
