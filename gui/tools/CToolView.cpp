// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CToolView.h"

#include "core/shared/CommandIds.h"
#include "gui/tools/CToolDlg.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"

#include <QFile>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <utility>

namespace corvale {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

RowPayload PositionPayload(size_t position)
{
    RowPayload payload;
    payload.words[0] = position;
    return payload;
}

} // namespace

CToolView::CToolView(ToolViewTraits traits, Registry& reg, FileDialog& files, MessageBoxes& boxes,
                     QWidget* parent)
    : CViewEx(traits.viewNumber, parent), m_traits(std::move(traits)), m_reg(reg), m_files(files),
      m_boxes(boxes), m_options{std::vector<int32_t>(m_traits.widths.begin(), m_traits.widths.end())},
      m_widthTable(m_traits.key, {{kColumnWidthValue, REG_BINARY, &m_options.columnWidths}})
{
    SetStoredValues(m_widthTable);
}

CToolView::~CToolView()
{
    // The worker goes first: nothing is queued to the view while it goes.
    if (m_pPane != nullptr)
        m_pPane->EndRun();
    // A view never set up has read nothing that it could save.
    if (IsInitialized())
        SaveSettings();
    DeleteAllRows();
}

void CToolView::SetPane(CToolDlg* pane)
{
    m_pPane = pane;
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    box->addSpacing(kPaneGap);
    box->addWidget(pane);
    m_nPaneHeight = pane->sizeHint().height() + kPaneGap;
    pane->setFixedHeight(m_nPaneHeight - kPaneGap);
}

void CToolView::OnInitialUpdate()
{
    if (IsInitialized())
        return;
    CViewEx::OnInitialUpdate();
    SetTitle(Q(m_traits.title));
    m_widthTable.Read(m_reg);
    for (int column = 0; column < int(kToolColumns); ++column) {
        InsertColumn(column, Q(m_traits.headings[size_t(column)]), m_options.columnWidths[size_t(column)],
                     column == 0 ? m_traits.firstColumnAlignment : Qt::AlignLeft);
    }
    List()->SetGridLines(false);
    List()->SetTextProvider([this](const RowPayload& payload, int column) {
        const size_t position = size_t(payload.words[0]);
        if (position >= m_rows.size() || column < 0 || column >= int(kToolColumns))
            return QString();
        return Q(m_rows[position].texts[size_t(column)]);
    });
    m_pPane->LoadSettings(m_reg);
    List()->SetRightClickCallback(
        [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(m_traits.contextMenu, pos); });
    SetStatusText(StatusText(), true);
}

// ---- rows

void CToolView::RowAdded(size_t index, const ToolRow& row)
{
    m_rows.push_back(row);
    m_openRow = index;
    const int position = List()->InsertItem(-1, PositionPayload(m_rows.size() - 1));
    ShowRowState(position);
}

void CToolView::RowDone(size_t index, const ToolRow& row)
{
    if (m_rows.empty() || m_openRow != index)
        return;
    m_openRow.reset();
    m_rows.back() = row;
    const int position = int(m_rows.size()) - 1;
    List()->UpdateRow(position);
    ShowRowState(position);
    if (row.state == ToolRowState::Answered)
        List()->scrollToBottom();
}

void CToolView::ShowRowState(int position)
{
    SetItemBackColor(position, ToolRowBackground(m_rows[size_t(position)].state));
}

void CToolView::DeleteAllRows()
{
    List()->SetRedraw(false);
    DeleteAllItems();
    List()->SetRedraw(true);
    m_rows.clear();
    m_openRow.reset();
}

QString CToolView::SelectedAddress() const
{
    const int mark = GetSelectionMark();
    return mark >= 0 && size_t(mark) < m_rows.size() ? Q(m_rows[size_t(mark)].texts[ColAddress]) : QString();
}

bool CToolView::HasSelectedAddress() const
{
    return !SelectedAddress().isEmpty();
}

// ---- pane

void CToolView::SetHost(const QString& text)
{
    m_pPane->SetHost(text);
}

bool CToolView::IsRunning() const
{
    return m_pPane->IsRunning();
}

void CToolView::SaveSettings()
{
    m_pPane->SaveSettings(m_reg);
}

void CToolView::ShowStatus(const QString& text)
{
    SetStatusText(text, true);
}

void CToolView::SetStatusText(const QString& text, bool store)
{
    StoreStatusText(text, store);
}

void CToolView::OnColumnWidthChanged(int column, int width)
{
    StoreColumnWidth(m_options, int(kToolColumns), column, width, m_widthTable, m_reg);
}

// ---- reports

void CToolView::SaveTextReport()
{
    SaveReport(false);
}

void CToolView::SaveHtmlReport()
{
    SaveReport(true);
}

void CToolView::SaveReport(bool html)
{
    const ReportFileChoice& choice = ReportFileChoiceFor(html ? m_traits.htmlReport : m_traits.textReport);
    const QString path = m_files.GetSaveFileName(window(), QString::fromLatin1(choice.filter),
                                                 QString::fromLatin1(choice.extension),
                                                 QString::fromLatin1(choice.defaultName));
    if (path.isEmpty())
        return;
    const int error =
        SaveToolReport(QFile::encodeName(path).toStdString(), MakeReport(html, std::time(nullptr)));
    if (error != 0)
        m_boxes.Critical(this, QGuiApplication::applicationDisplayName(), Q(ReportFailureMessage(error)));
}

// ---- commands

bool CToolView::OnCommand(int id)
{
    if (id == m_traits.sendToCommand) {
        if (HasSelectedAddress())
            emit sendToRequested(id, SelectedAddress());
        return true;
    }
    if (id == m_traits.showCommand) {
        SetStatusText(StatusText(), true);
        return true;
    }
    switch (id) {
    case ID_TOOL_START:
        m_pPane->OnStartStop();
        return true;
    case ID_TOOL_CLEAR:
        m_pPane->Clear();
        return true;
    case ID_SAVE_AS_TEXT:
        SaveTextReport();
        return true;
    case ID_SAVE_AS_HTML:
        SaveHtmlReport();
        return true;
    default:
        return false;
    }
}

bool CToolView::OnUpdateCommand(int id, CommandState& state)
{
    if (id == m_traits.sendToCommand) {
        state.enabled = HasSelectedAddress();
        return true;
    }
    if (id == m_traits.showCommand) {
        state.enabled = true;
        return true;
    }
    switch (id) {
    case ID_TOOL_START:
        state.enabled = m_pPane->CanStartStop();
        state.text = tr(IsRunning() ? kStopCommandCaption : kStartCommandCaption);
        return true;
    case ID_TOOL_CLEAR:
        state.enabled = true;
        return true;
    case ID_SAVE_AS_TEXT:
    case ID_SAVE_AS_HTML:
        state.enabled = !m_rows.empty();
        return true;
    default:
        return false;
    }
}

} // namespace corvale
