// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CListRowModel.h"

#include "gui/widgets/ColorUtil.h"

#include <QBrush>

namespace corvale {

namespace {

// Only the rows move in a batch; the hint keeps the horizontal header (widths, order) out of it.
constexpr auto kRowsHint = QAbstractItemModel::VerticalSortHint;

// Stores rows in their own order and shows them either that way or as an arranger lists them:
// m_order leads from shown to stored rows, m_shownAt back. The editing methods take stored
// indexes, while Qt's model interface speaks in shown ones. SetRedraw(false) and SetRedraw(true)
// enclose a batch, whose inserts and deletions end in one layout change and whose other edits end
// in one dataChanged. Here a negative or too large index means the end.
int Clamp(int index, int count)
{
    return index < 0 || index > count ? count : index;
}

} // namespace

CListRowModel::CListRowModel(QObject* parent) : QAbstractTableModel(parent) {}

CListRowModel::~CListRowModel() = default;

int CListRowModel::InsertColumn(int index, const QString& heading, Qt::Alignment alignment)
{
    index = Clamp(index, GetColumnCount());
    beginInsertColumns({}, index, index);
    m_columns.insert(m_columns.begin() + index, Column{heading, alignment & Qt::AlignHorizontal_Mask});
    m_rows.ForEach([index](ListRow& row) {
        // A row whose stored texts end before the new column has nothing to shift.
        if (row.texts.size() <= size_t(index))
            return;
        row.texts.insert(row.texts.begin() + index, QString());
        if (index < 64) {
            // Bits below the new column stay and the others move up one, leaving its own bit 0.
            // With mask 1011 and index 1, low is 0001 and the result 10101. Index 0 is handled
            // apart because shifting a 64-bit value by 64 is undefined.
            const uint64_t low = index == 0 ? 0 : row.storedMask & (~uint64_t(0) >> (64 - index));
            row.storedMask = low | ((row.storedMask & ~low) << 1);
        }
    });
    endInsertColumns();
    return index;
}

QString CListRowModel::GetColumnHeading(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[size_t(column)].heading : QString();
}

Qt::Alignment CListRowModel::GetColumnAlignment(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[size_t(column)].alignment : Qt::AlignLeft;
}

int CListRowModel::InsertRow(int index, const QStringList& texts, std::optional<ItemColors> colors)
{
    ListRow row;
    row.colors = colors;
    row.texts.assign(texts.begin(), texts.end());
    // One bit per given text: three texts give (1 << 3) - 1 = 7. From 64 on the shift would be
    // undefined, so all bits are set directly.
    row.storedMask = texts.size() >= 64 ? ~uint64_t(0) : (uint64_t(1) << texts.size()) - 1;
    return InsertNewRow(index, std::move(row));
}

// Stores no texts, so the row's cells are left to the text provider, which gets this payload.
int CListRowModel::InsertRow(int index, const RowPayload& payload, std::optional<ItemColors> colors)
{
    ListRow row;
    row.colors = colors;
    row.payload = payload;
    return InsertNewRow(index, std::move(row));
}

int CListRowModel::InsertNewRow(int index, ListRow row)
{
    index = Clamp(index, GetRowCount());
    if (Arranged() && !InBatch()) {
        // Where the row shows is the arranger's to say: the edit is a batch of one.
        SetRedraw(false);
        // Now inside a batch, so this call takes the branch below and does not recurse again.
        InsertNewRow(index, std::move(row));
        SetRedraw(true);
        // This is the stored index; the row may be shown elsewhere or not at all.
        return index;
    }
    if (InBatch()) {
        // Has to precede the insert, because persistent indexes are matched to rows by their old
        // positions.
        BeginStructuralChange();
        m_rows.Insert(size_t(index), std::move(row));
        return index;
    }
    beginInsertRows({}, index, index);
    m_rows.Insert(size_t(index), std::move(row));
    endInsertRows();
    return index;
}

bool CListRowModel::DeleteRow(int index)
{
    if (!ValidRow(index))
        return false;
    if (InBatch() || Arranged()) {
        // Batches nest: inside a caller's batch this pair just raises and lowers the count,
        // otherwise its end applies the change and arranges the rows again.
        SetRedraw(false);
        BeginStructuralChange();
        m_rows.Erase(size_t(index));
        SetRedraw(true);
        return true;
    }
    beginRemoveRows({}, index, index);
    m_rows.Erase(size_t(index));
    endRemoveRows();
    return true;
}

void CListRowModel::DeleteAllRows()
{
    if (m_rows.empty())
        return;
    if (InBatch() || Arranged()) {
        SetRedraw(false);
        BeginStructuralChange();
        m_rows.Clear();
        SetRedraw(true);
        return;
    }
    // Rows removed rather than a reset, which would also throw away the header's column widths.
    beginRemoveRows({}, 0, GetRowCount() - 1);
    m_rows.Clear();
    endRemoveRows();
}

bool CListRowModel::ValidCell(int row, int column) const
{
    return ValidRow(row) && column >= 0 && column < GetColumnCount();
}

bool CListRowModel::SetText(int row, int column, const QString& text)
{
    if (!ValidCell(row, column))
        return false;
    ListRow& r = m_rows[size_t(row)];
    if (r.texts.size() <= size_t(column))
        r.texts.resize(size_t(column) + 1);
    r.texts[size_t(column)] = text;
    if (column < 64)
        r.storedMask |= uint64_t(1) << column;
    if (InBatch())
        RowDataChanged(row, row);
    else if (const int shown = ShownRow(row); shown >= 0)
        emit dataChanged(index(shown, column), index(shown, column), {Qt::DisplayRole});
    return true;
}

QString CListRowModel::GetText(int row, int column) const
{
    if (!ValidCell(row, column))
        return {};
    const ListRow& r = m_rows[size_t(row)];
    // A stored text wins over the provider; with neither, the cell is empty.
    if (r.HasText(column))
        return r.texts[size_t(column)];
    return m_provider ? m_provider(r.payload, column) : QString();
}

bool CListRowModel::SetColors(int row, std::optional<ItemColors> colors)
{
    if (!ValidRow(row))
        return false;
    m_rows[size_t(row)].colors = colors;
    RowDataChanged(row, row);
    return true;
}

std::optional<ItemColors> CListRowModel::GetColors(int row) const
{
    return ValidRow(row) ? m_rows[size_t(row)].colors : std::nullopt;
}

bool CListRowModel::SetPayload(int row, const RowPayload& payload)
{
    if (!ValidRow(row))
        return false;
    m_rows[size_t(row)].payload = payload;
    RowDataChanged(row, row);
    return true;
}

RowPayload CListRowModel::GetPayload(int row) const
{
    return ValidRow(row) ? m_rows[size_t(row)].payload : RowPayload{};
}

// Searches stored rows for an exact match, including rows the arranger leaves out, and returns a
// stored index.
int CListRowModel::FindText(const QString& text, int column, int start) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    for (int row = std::max(start, 0); row < GetRowCount(); ++row) {
        const ListRow& r = m_rows[size_t(row)];
        if (r.HasText(column) ? r.texts[size_t(column)] == text : GetText(row, column) == text)
            return row;
    }
    return -1;
}

void CListRowModel::SetTextProvider(TextProvider provider)
{
    m_provider = std::move(provider);
    UpdateAllRows();
}

void CListRowModel::UpdateRow(int row)
{
    if (ValidRow(row))
        RowDataChanged(row, row);
}

void CListRowModel::UpdateAllRows()
{
    if (!m_rows.empty())
        RowDataChanged(0, GetRowCount() - 1);
}

void CListRowModel::RowDataChanged(int first, int last)
{
    if (!InBatch()) {
        // The arguments are stored rows but the signal needs shown ones. A single row can be
        // translated; a range may be scattered, so everything shown is reported.
        if (Arranged() && first == last)
            first = last = ShownRow(first);
        else if (Arranged()) {
            first = 0;
            last = GetShownCount() - 1;
        }
        // A row that is not shown arrives here as -1 and sends nothing.
        if (GetColumnCount() > 0 && first >= 0 && first <= last)
            emit dataChanged(index(first, 0), index(last, GetColumnCount() - 1));
        return;
    }
    if (m_layoutPending)
        return; // the layoutChanged at the end repaints everything
    // One range covers all edits of the batch: changes to rows 3 and 9 are reported as 3 to 9.
    if (m_dirtyFirst < 0) {
        m_dirtyFirst = first;
        m_dirtyLast = last;
    } else {
        m_dirtyFirst = std::min(m_dirtyFirst, first);
        m_dirtyLast = std::max(m_dirtyLast, last);
    }
}

void CListRowModel::SetRedraw(bool redraw)
{
    if (!redraw) {
        ++m_redrawOff;
        return;
    }
    // A surplus SetRedraw(true) is ignored, so the count cannot drop below zero.
    if (m_redrawOff == 0)
        return;
    if (--m_redrawOff == 0)
        EndBatch();
}

// The first structural edit of a batch: announce the change while the rows are still the old ones and
// tag the rows that persistent indexes (selection, current index) point at, to find them again at the end.
void CListRowModel::BeginStructuralChange()
{
    if (m_layoutPending)
        return;
    // Set before the signal, so that an edit made by a listener does not start a second
    // announcement.
    m_layoutPending = true;
    emit layoutAboutToBeChanged({}, kRowsHint);
    // Read after the signal, since listeners such as selection models may create persistent
    // indexes in response to it.
    m_tracked = persistentIndexList();
    m_trackedSlot.clear();
    m_trackedSlot.reserve(size_t(m_tracked.size()));
    m_slotCount = 0;
    for (const QModelIndex& index : m_tracked) {
        int slot = -1;
        if (const int r = RowOfShown(index.row()); ValidRow(r)) {
            ListRow& row = m_rows[size_t(r)];
            // Indexes on several cells of one row share its tag, so selecting three cells of a row
            // uses one slot.
            if (row.tag < 0)
                row.tag = m_slotCount++;
            slot = row.tag;
        }
        m_trackedSlot.push_back(slot);
    }
}

void CListRowModel::EndBatch()
{
    if (m_layoutPending) {
        // Maps each slot to the row's new stored index. If A is deleted from A, B, C and B and C
        // carry tags 0 and 1, this becomes {0, 1}; a deleted row's slot stays -1.
        std::vector<int> newRow(size_t(m_slotCount), -1);
        if (m_slotCount > 0) {
            int i = 0;
            m_rows.ForEach([&](ListRow& row) {
                if (row.tag >= 0) {
                    newRow[size_t(row.tag)] = i;
                    row.tag = -1;
                }
                ++i;
            });
        }
        // Must run before the ShownRow calls below, which need the new arrangement.
        Arrange();
        QModelIndexList to;
        to.reserve(m_tracked.size());
        for (qsizetype k = 0; k < m_tracked.size(); ++k) {
            const int slot = m_trackedSlot[size_t(k)];
            const int row = slot < 0 ? -1 : ShownRow(newRow[size_t(slot)]);
            // Indexes to rows that were deleted or are no longer shown become invalid.
            to.push_back(row < 0 ? QModelIndex() : index(row, m_tracked[k].column()));
        }
        changePersistentIndexList(m_tracked, to);
        m_tracked.clear();
        m_trackedSlot.clear();
        m_slotCount = 0;
        // Cleared before layoutChanged, so that edits made by its listeners are handled as new
        // ones.
        m_layoutPending = false;
        m_dirtyFirst = m_dirtyLast = -1;
        emit layoutChanged({}, kRowsHint);
        return;
    }
    if (m_dirtyFirst >= 0) {
        // Rows that changed in place stay where the arranger put them; their shown places scatter.
        const int first = Arranged() ? 0 : m_dirtyFirst;
        const int last = Arranged() ? GetShownCount() - 1 : std::min(m_dirtyLast, GetRowCount() - 1);
        m_dirtyFirst = m_dirtyLast = -1;
        if (first <= last && GetColumnCount() > 0)
            emit dataChanged(index(first, 0), index(last, GetColumnCount() - 1));
    }
}

void CListRowModel::SetArranger(RowArranger arranger)
{
    // The rows that persistent indexes point at are found under the old arrangement.
    SetRedraw(false);
    BeginStructuralChange();
    m_arranger = std::move(arranger);
    SetRedraw(true);
}

// A batch with no edits, whose end runs the arranger again. Edits in place do not move rows by
// themselves, so this is how they come to affect the order.
void CListRowModel::Rearrange()
{
    SetRedraw(false);
    BeginStructuralChange();
    SetRedraw(true);
}

void CListRowModel::Arrange()
{
    m_order.clear();
    m_shownAt.clear();
    // Without an arranger both maps stay empty and rows show in stored order.
    if (!m_arranger)
        return;
    m_arranger(m_order);
    m_shownAt.assign(m_rows.size(), -1);
    size_t kept = 0;
    for (const uint32_t row : m_order) {
        if (row >= m_rows.size() || m_shownAt[row] >= 0)
            continue; // an arranger's slip must not show a row twice or one that is not there
        m_shownAt[row] = int32_t(kept);
        // Compacts m_order while reading it, which works because kept never passes the read
        // position. For four rows, {2, 0, 2, 7} becomes {2, 0} and m_shownAt {1, -1, 0, -1}.
        m_order[kept++] = row;
    }
    m_order.resize(kept);
}

int CListRowModel::ShownRow(int row) const
{
    if (!ValidRow(row))
        return -1;
    // m_shownAt dates from the last Arrange, so a row added since then may lie past its end and
    // counts as not shown.
    return Arranged() ? (size_t(row) < m_shownAt.size() ? m_shownAt[size_t(row)] : -1) : row;
}

int CListRowModel::RowOfShown(int shown) const
{
    if (shown < 0 || shown >= GetShownCount())
        return -1;
    return Arranged() ? int(m_order[size_t(shown)]) : shown;
}

int CListRowModel::GetShownCount() const
{
    return Arranged() ? int(m_order.size()) : GetRowCount();
}

int CListRowModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, being a cell, has no rows.
    return parent.isValid() ? 0 : GetShownCount();
}

int CListRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : GetColumnCount();
}

QVariant CListRowModel::data(const QModelIndex& index, int role) const
{
    const int row = index.isValid() ? RowOfShown(index.row()) : -1;
    if (!ValidCell(row, index.column()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return GetText(row, index.column());
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        const auto& colors = m_rows[size_t(row)].colors;
        // With no value returned, the view falls back on its own colours.
        if (!colors)
            return {};
        // Resolved on each request, so the row keeps its colours as they were set.
        const ItemColors shown = m_colorResolver ? m_colorResolver(*colors) : *colors;
        return QBrush(ToQColor(role == Qt::ForegroundRole ? shown.text : shown.back));
    }
    case Qt::TextAlignmentRole:
        return int(m_columns[size_t(index.column())].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CListRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= GetColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[size_t(section)].heading;
    case Qt::TextAlignmentRole:
        return int(m_columns[size_t(section)].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags CListRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace corvale
