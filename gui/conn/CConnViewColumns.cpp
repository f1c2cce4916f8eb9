// SPDX-License-Identifier: GPL-3.0-or-later
// The connections view's owner and traffic columns: shown or hidden, read, shown in the cells.
#include "core/conn/AddressText.h"
#include "gui/conn/CConnColumnMenu.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"

#include <QHeaderView>
#include <algorithm>
#include <utility>

namespace corvale {

namespace {

// Numbers to the right, names to the left.
constexpr Qt::Alignment kExtraAlignments[ConnListColumnCount - ConnColumnCount] = {
    Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
};

} // namespace

// After the six, hidden until ApplyExtraColumns; the heading's right click opens their menu.
void CConnView::InsertExtraColumns()
{
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        InsertColumn(column, QString::fromUtf8(ExtraColumnHeading(column)), m_columnValues.Width(column),
                     kExtraAlignments[column - ConnColumnCount]);
    m_pColumnMenu = new CConnColumnMenu(this);
    connect(m_pColumnMenu, &CConnColumnMenu::shownChanged, this, &CConnView::SetExtraColumns);
    QHeaderView* header = List()->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { m_pColumnMenu->popup(header->mapToGlobal(pos)); });
}

void CConnView::StoreExtraWidth(int column, int width)
{
    m_columnValues.widths.resize(size_t(kConnExtraColumnCount), 0);
    m_columnValues.widths[size_t(column - ConnColumnCount)] = width;
    m_columnTable.Write(m_reg, kConnExtraWidthsValue);
}

QString CConnView::CellText(const ConnKey& key, int column)
{
    if (!IsExtraColumn(column))
        return QString::fromStdString(
            ConnColumnText(key, column, m_model.Settings().convertPorts, &m_portNames, &m_zoneNames));
    if (!ShowsColumn(ExtraColumns(), column))
        return {};
    const ConnDetail* detail = DetailOf(key);
    return detail ? QString::fromStdString(ConnDetailText(*detail, column)) : QString();
}

const ConnDetail* CConnView::DetailOf(const ConnKey& key) const
{
    const auto& table = key.udp ? m_udpDetails : m_tcpDetails;
    return table ? table->Find(key) : nullptr;
}

void CConnView::SetExtraColumns(ConnExtraColumns shown)
{
    m_columnValues.shown = (m_columnValues.shown & ~kConnAllExtraColumns) | (shown & kConnAllExtraColumns);
    m_columnTable.WriteAll(m_reg);
    ApplyExtraColumns(true);
}

void CConnView::ApplyExtraColumns(bool refresh)
{
    // Before the first show the list has no columns yet; the first show applies the stored ones.
    if (!m_pColumnMenu)
        return;
    const ConnExtraColumns shown = ExtraColumns();
    const ConnExtraColumns before = std::exchange(m_appliedColumns, shown);
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column) {
        const bool show = ShowsColumn(shown, column);
        List()->setColumnHidden(column, !show);
        if (show)
            SetStoredColumnWidth(column, m_columnValues.Width(column));
    }
    m_pColumnMenu->SetShown(shown);
    if (shown == 0) {
        m_tcpDetails.reset();
        m_udpDetails.reset();
    }
    if (const ConnSort sort = ShownSort(m_sort, shown); sort != m_sort) {
        m_sort = sort;
        m_sortValues.Set(m_sort);
        m_sortTable.WriteBoth(m_reg);
    }
    UpdateArrangement();
    if (!m_search.Empty())
        List()->RowModel()->Rearrange(); // the search sees the columns shown
    const bool unread =
        (ShowsOwners(shown) && !ShowsOwners(before)) || (ShowsTraffic(shown) && !ShowsTraffic(before));
    if (!unread)
        return;
    ++m_detailEpoch;
    if (refresh)
        Update();
}

ConnTableRead CConnView::PlanTableRead()
{
    ConnTableRead read = m_model.PlanRead();
    read.columns = ExtraColumns();
    read.details = &m_detailReader;
    read.detailEpoch = m_detailEpoch;
    // A vanished row stays for Leave Time, aged by Refresh Time at each refresh.
    const ConnSettings& settings = m_model.Settings();
    const uint32_t step = std::max<uint32_t>(settings.refreshTime, 1);
    read.keepGoneReads = (settings.leaveTime + step - 1) / step;
    return read;
}

// A table that could not be read keeps the values it had, as its rows do.
void CConnView::TakeDetails(const ConnTableRead& read)
{
    if (read.columns == 0 || ExtraColumns() == 0) {
        m_tcpDetails.reset();
        m_udpDetails.reset();
        return;
    }
    if (read.tcp && read.tcpResult == 0)
        m_tcpDetails = read.tcpDetails;
    if (read.udp && read.udpResult == 0)
        m_udpDetails = read.udpDetails;
}

} // namespace corvale
