// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CViewEx.h"

#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"

#include <QVBoxLayout>
#include <vector>

namespace corvale {

CViewEx::CViewEx(int viewNumber, QWidget* parent)
    : QWidget(parent), m_nViewNumber(viewNumber), m_pCaption(new CCaptionBar(this)),
      m_pListCtrl(new CAdvListCtrl(this))
{
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pCaption);
    layout->addWidget(m_pListCtrl, 1);

    m_pCaption->setObjectName(QStringLiteral("caption"));
    m_pListCtrl->setObjectName(QStringLiteral("list"));
    connect(m_pListCtrl, &CAdvListCtrl::columnResizeFinished, this,
            [this](int column, int width) { OnColumnWidthChanged(column, width); });
}

CViewEx::~CViewEx() = default;

void CViewEx::OnInitialUpdate()
{
    m_bInitialized = true;
    m_pCaption->SetStyle(CCaptionBar::kDefaultStyle);
    m_pListCtrl->SetFullRowSelect(true);
    setFocusProxy(m_pListCtrl);
    m_pListCtrl->setFocus(Qt::OtherFocusReason);
}

int CViewEx::InsertColumn(int index, const QString& heading, int width, Qt::Alignment format)
{
    return m_pListCtrl->InsertColumn(index, heading, width, format);
}

bool CViewEx::SetItemText(int item, int subItem, const QString& text)
{
    return m_pListCtrl->SetItemText(item, subItem, text);
}

QString CViewEx::GetItemText(int item, int subItem) const
{
    return m_pListCtrl->GetItemText(item, subItem);
}

bool CViewEx::DeleteItem(int index)
{
    return m_pListCtrl->DeleteItem(index);
}

void CViewEx::DeleteAllItems()
{
    m_pListCtrl->DeleteAllItems();
}

void CViewEx::SetItemBackColor(int index, COLORREF colour)
{
    m_pListCtrl->SetItemBackColor(index, colour);
}

void CViewEx::SetListStyle(const uint32_t* widths, int count, bool gridlines, bool fullRow)
{
    m_pListCtrl->SetListStyle(widths, count, gridlines, fullRow);
}

void CViewEx::ApplyListOptions(const ListViewOptions& options, int columnCount)
{
    std::vector<uint32_t> widths(options.columnWidths.begin(), options.columnWidths.end());
    widths.resize(size_t(columnCount), 0);
    SetListStyle(widths.data(), columnCount, options.gridlines, options.fullRow);
}

void CViewEx::StoreColumnWidth(ListViewOptions& options, int columnCount, int column, int width,
                               const SettingsTable& table, Registry& reg)
{
    if (column < 0 || column >= columnCount || width < 0)
        return;
    options.columnWidths.resize(size_t(columnCount), 0);
    options.columnWidths[size_t(column)] = width;
    table.Write(reg, kColumnWidthValue);
}

int CViewEx::FindItem(const QString& text, int column) const
{
    return m_pListCtrl->FindItem(text, column);
}

int CViewEx::GetSelectedCount() const
{
    return m_pListCtrl->GetSelectedCount();
}

int CViewEx::GetSelectionMark() const
{
    return m_pListCtrl->GetSelectionMark();
}

void CViewEx::SetTitle(const QString& text)
{
    m_pCaption->SetText(text);
}

QString CViewEx::Title() const
{
    return m_pCaption->Text();
}

void CViewEx::OnColumnWidthChanged(int, int) {}

void CViewEx::SetStatusText(const QString&, bool) {}

bool CViewEx::OnCommand(int)
{
    return false;
}

bool CViewEx::OnUpdateCommand(int, CommandState&)
{
    return false;
}

void CViewEx::StoreStatusText(const QString& text, bool store)
{
    if (store)
        m_strStatus = text;
    emit statusChanged();
}

void CViewEx::RequestContextMenu(int menuResource, const QPoint& listPos)
{
    emit contextMenuRequested(menuResource, m_pListCtrl->viewport()->mapToGlobal(listPos));
}

} // namespace corvale
