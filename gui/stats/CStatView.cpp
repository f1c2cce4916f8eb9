// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/stats/CStatView.h"

#include "core/shared/CommandIds.h"
#include "core/shared/TextCatalogs.h"
#include "core/stats/StatRows.h"
#include "gui/stats/CStatGeneral.h"
#include "gui/stats/CStatSheetPages.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CSheet.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>
#include <utility>

namespace corvale {

namespace {

constexpr StatText kColumnHeadings[StatColumnCount] = {StatText::ColumnName, StatText::ColumnDescription,
                                                       StatText::ColumnState};
constexpr const char* kSheetCaption = QT_TRANSLATE_NOOP("corvale::CStatView", "Statistics Setting");

// The system's timers do not fire faster than this.
constexpr int kMinTimerMs = 10;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CStatView::CStatView(Registry& reg, IpHelper& ip, MessageBoxes& boxes, QWidget* parent)
    : CViewEx(VIEW_STATISTICS, parent), m_reg(reg), m_boxes(boxes), m_model(*this),
      m_settingsTable(m_model.Settings(), m_model.Colors(), m_options), m_refreshTimer(this),
      m_reader(
          this, ip, [this] { return m_model.PlanRead(); },
          [](StatRead& read, IpHelper& ip) { read.Read(ip); },
          [this](StatRead& read) { ApplyStatRead(read); })
{
    setObjectName(QStringLiteral("statisticsView"));
    SetStoredValues(m_settingsTable);
    m_refreshTimer.setObjectName(QStringLiteral("refreshTimer"));
    connect(&m_refreshTimer, &QTimer::timeout, this, &CStatView::UpdateStatistics);
    StoreStatusText(Q(m_model.StatusText()), true);
}

// The timer stops first so that it asks for no more reads, then a running worker is waited for.
// The rows go last, while the view that the model uses as its row sink is still whole.
CStatView::~CStatView()
{
    m_refreshTimer.stop();
    m_reader.WaitForDone();
    m_model.RemoveAllRows();
}

void CStatView::OnInitialUpdate()
{
    // A second call would insert the columns again.
    if (IsInitialized())
        return;
    CViewEx::OnInitialUpdate();
    SetTitle(Q(StatCaption(StatModeAll)));
    // Must come before the columns are inserted, as their widths are taken from m_options, and
    // before the timer decision, which uses the stored autoRefresh.
    m_settingsTable.Read(m_reg);
    for (int column = 0; column < StatColumnCount; ++column)
        InsertColumn(column, Q(StatTexts()[kColumnHeadings[column]]), m_options.columnWidths[size_t(column)]);
    List()->SetRightClickCallback(
        [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(kContextMenu, pos); });
    ApplyListStyle();
    UpdateStatistics();
    if (m_model.Settings().autoRefresh)
        StartRefreshTimer();
}

void CStatView::ApplyListStyle()
{
    ApplyListOptions(m_options, StatColumnCount);
}

// ---- refresh

void CStatView::UpdateStatistics()
{
    // Nothing is read before the view's settings are.
    if (IsInitialized())
        m_reader.Request();
}

void CStatView::ApplyStatRead(const StatRead& read)
{
    SetRedraw(false);
    // The exchange clears the flag as it is tested, so one settings change causes one rebuild.
    // Removal and refill both lie between the SetRedraw calls, which keeps the empty list off the
    // screen.
    if (std::exchange(m_bRebuildPending, false))
        m_model.RemoveAllRows();
    m_model.ApplyRead(read, std::time(nullptr));
    SetRedraw(true);
    SetStatusText(Q(m_model.StatusText()), true);
}

void CStatView::WaitForRead()
{
    m_reader.WaitForDone();
}

void CStatView::SetStatusText(const QString& text, bool store)
{
    StoreStatusText(text, store);
}

// ---- timer

void CStatView::StartRefreshTimer()
{
    // A stored interval of 5 starts the timer at 10 ms. The lower bound also keeps out 0, with
    // which a QTimer fires on every pass of the event loop. Starting a running timer restarts it
    // with the new period.
    m_refreshTimer.start(std::clamp<int>(m_model.Settings().ticks, kMinTimerMs, INT_MAX));
}

void CStatView::ToggleAutoRefresh()
{
    bool& on = m_model.Settings().autoRefresh;
    on = !on;
    // Just this one value is stored. Turning the refresh on does not read at once; the first tick
    // comes after a full interval.
    m_settingsTable.Write(m_reg, kStatAutoRefreshValue);
    if (on)
        StartRefreshTimer();
    else
        m_refreshTimer.stop();
}

// ---- settings sheet

std::unique_ptr<CSheet> CStatView::CreateSettingsSheet(QWidget* parent)
{
    auto sheet = std::make_unique<CSheet>(tr(kSheetCaption), parent);
    sheet->setObjectName(QStringLiteral("statisticsSettings"));
    sheet->AddPage(new CStatGeneral(m_model.Settings(), m_boxes));
    sheet->AddPage(new CStatViewCtrl(m_options));
    sheet->AddPage(new CStatColor(m_model.Colors()));
    return sheet;
}

void CStatView::OpenSettings()
{
    const std::unique_ptr<CSheet> sheet = CreateSettingsSheet(window());
    if (sheet->DoModal() == QDialog::Accepted)
        ApplySettings();
}

// The whole list is built again, so the new colours, flags and labels show on every row. The rows
// go when the fresh counters are applied, in the same batch, so that a read on the worker never
// leaves the list empty on screen meanwhile.
void CStatView::ApplySettings()
{
    // Stopped whatever the setting, because the sheet may have turned automatic refresh off; the
    // start below happens only when it is on and takes up a changed interval.
    m_refreshTimer.stop();
    m_settingsTable.WriteAll(m_reg);
    ApplyListStyle();
    // Set before the request: without background reads the counters may be applied inside
    // UpdateStatistics, and a flag set afterwards would wait for the next refresh. If a read is
    // already under way, applying that one does the rebuild.
    m_bRebuildPending = true;
    UpdateStatistics();
    if (m_model.Settings().autoRefresh)
        StartRefreshTimer();
}

// ---- row operations of the model

void CStatView::InsertRow(int listIndex, const StatRowText& row, ItemColors colors)
{
    List()->InsertItem(listIndex, QStringList{Q(row.name), Q(row.label), Q(row.value)}, colors);
}

void CStatView::SetValueText(int listIndex, const std::string& text)
{
    // A refresh changes the value column alone; name and label stay as InsertRow set them.
    List()->SetItemText(listIndex, StatColState, Q(text));
}

void CStatView::DeleteRow(int listIndex)
{
    List()->DeleteItem(listIndex);
}

void CStatView::SetRedraw(bool redraw)
{
    List()->SetRedraw(redraw);
}

// ---- list events and commands

void CStatView::OnColumnWidthChanged(int column, int width)
{
    StoreColumnWidth(m_options, StatColumnCount, column, width, m_settingsTable, m_reg);
}

void CStatView::SetViewMode(int mode)
{
    SetTitle(Q(StatCaption(mode)));
    // The mode has to be in the model before the request, because the reader's plan comes from the
    // model.
    m_model.SetViewMode(mode);
    UpdateStatistics();
}

bool CStatView::OnCommand(int id)
{
    switch (id) {
    case ID_REFRESH:
        UpdateStatistics();
        return true;
    case ID_STAT_ALL:
        SetViewMode(StatModeAll);
        return true;
    case ID_STAT_TCP:
    case ID_STAT_UDP:
    case ID_STAT_IP:
    case ID_STAT_ICMP:
        // Relies on the four command ids and the four modes being consecutive and in the same
        // order: ID_STAT_IP, two after ID_STAT_TCP, gives StatModeTcp + 2. A new id put between
        // them would select the wrong mode.
        SetViewMode(StatModeTcp + (id - ID_STAT_TCP));
        return true;
    case ID_STAT_AUTO_REFRESH:
        ToggleAutoRefresh();
        return true;
    case ID_SETTINGS_STATISTICS:
        OpenSettings();
        return true;
    default:
        return false;
    }
}

bool CStatView::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_REFRESH:
    case ID_STAT_ALL:
    case ID_STAT_TCP:
    case ID_STAT_UDP:
    case ID_STAT_IP:
    case ID_STAT_ICMP:
    case ID_SETTINGS_STATISTICS:
        state.enabled = true;
        return true;
    case ID_STAT_AUTO_REFRESH:
        state.enabled = true;
        // The one command here with a check mark; it is taken from the live setting, so it follows
        // both the toggle and the settings sheet.
        state.checkable = true;
        state.checked = m_model.Settings().autoRefresh;
        return true;
    default:
        return false;
    }
}

} // namespace corvale
