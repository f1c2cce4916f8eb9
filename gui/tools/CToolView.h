// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"
#include "core/tools/ToolReport.h"
#include "core/tools/ToolRow.h"
#include "gui/tools/ToolPaneOwner.h"
#include "gui/widgets/CViewEx.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

class CToolDlg;
class FileDialog;
class MessageBoxes;
class Registry;

// What sets the ping and tracer views apart.
struct ToolViewTraits
{
    int viewNumber;
    const char* key;   // the settings section
    int contextMenu;   // popup resource
    int showCommand;   // the command that shows the view
    int sendToCommand; // the selected address goes to the other tool
    ToolReportKind textReport;
    ToolReportKind htmlReport;
    std::string title; // of the caption strip
    std::array<std::string, kToolColumns> headings;
    std::array<int32_t, kToolColumns> widths; // defaults of "ListCtrl.Column width"
    Qt::Alignment firstColumnAlignment;
};

// The base of the ping and tracer views: the caption strip, the list of a run's rows with their
// backgrounds, and the tool's control pane along the bottom edge. The rows are kept as the core's
// ToolRow values, which the list shows and the reports are written from. The view serves the
// frame's tool commands: Start/Stop, Clear, the reports, and the selected address for the other tool.
class CToolView : public CViewEx, public ToolPaneOwner
{
    Q_OBJECT

public:
    static constexpr const char* kStartCommandCaption = QT_TR_NOOP("&Start\tAlt+S");
    static constexpr const char* kStopCommandCaption = QT_TR_NOOP("&Stop\tAlt+S");
    // Between the list and the pane.
    static constexpr int kPaneGap = 1;

    ~CToolView() override;

    CToolDlg* Pane() const { return m_pPane; }
    const std::vector<ToolRow>& Rows() const { return m_rows; }
    // The pane's height with the gap above it: the list ends that far above the bottom edge.
    int PaneHeight() const { return m_nPaneHeight; }

    // The address column of the list's selection mark; empty without one.
    QString SelectedAddress() const;
    bool HasSelectedAddress() const;
    // Another view sent an address: the pane selects or remembers it.
    void SetHost(const QString& text);
    bool IsRunning() const;

    void SaveTextReport();
    void SaveHtmlReport();

    void OnInitialUpdate() override;
    void OnColumnWidthChanged(int column, int width) override;
    void SetStatusText(const QString& text, bool store) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // ToolPaneOwner, on the window's thread.
    void RowAdded(size_t index, const ToolRow& row) override;
    void RowDone(size_t index, const ToolRow& row) override;
    QObject* WindowObject() override { return this; }
    void DeleteAllRows() override;
    void SaveSettings() override;
    void ShowStatus(const QString& text) override;

signals:
    // The selected address goes to the other tool's view (the send-to command id).
    void sendToRequested(int id, const QString& address);

protected:
    CToolView(ToolViewTraits traits, Registry& reg, FileDialog& files, MessageBoxes& boxes, QWidget* parent);
    // The view's pane, made by the derived view, goes along the bottom edge.
    void SetPane(CToolDlg* pane);
    // The report on the rows, dated now.
    virtual std::string MakeReport(bool html, std::time_t now) const = 0;

private:
    void SaveReport(bool html);
    void ShowRowState(int position);

    const ToolViewTraits m_traits;
    Registry& m_reg;
    FileDialog& m_files;
    MessageBoxes& m_boxes;
    ListViewOptions m_options;
    SettingsTable m_widthTable;
    CToolDlg* m_pPane = nullptr;
    int m_nPaneHeight = 0;

    std::vector<ToolRow> m_rows;
    // The run index of the last row while its outcome is awaited: an outcome for a row that Clear
    // removed meanwhile finds no row.
    std::optional<size_t> m_openRow;
};

} // namespace corvale
