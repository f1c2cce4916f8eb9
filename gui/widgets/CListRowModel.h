// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "gui/widgets/ListRowStore.h"
#include "gui/widgets/RowPayload.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace corvale {

// The rows of a report list: per row optional colours, a payload and texts per column.
//
// Texts come from the row's stored texts or, for cells without one, from the list's text provider, which
// is asked only when a cell is read (painted), so a large list formats only the rows on screen.
//
// SetRedraw(false) .. SetRedraw(true) brackets a batch (nestable). Inside a batch no signal is emitted;
// the edits are folded into one layoutChanged at the end, which carries selection and current index along
// by row identity. Outside a batch every edit emits its fine-grained signal.
//
// Row indices of this interface are the list's own; an arranger may show a subset of them in another
// order, and the item model that views see (rowCount, data, index) then counts the shown rows.
class CListRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TextProvider = std::function<QString(const RowPayload& payload, int column)>;

    explicit CListRowModel(QObject* parent = nullptr);
    ~CListRowModel() override;

    // Columns. Returns the index of the new column; an index outside 0..count appends.
    int InsertColumn(int index, const QString& heading, Qt::Alignment alignment = Qt::AlignLeft);
    int GetColumnCount() const { return int(m_columns.size()); }
    QString GetColumnHeading(int column) const;
    Qt::Alignment GetColumnAlignment(int column) const;

    // Rows. index -1 (or any index outside 0..count) appends; returns the index of the new row.
    int InsertRow(int index, const QStringList& texts, std::optional<ItemColors> colors = std::nullopt);
    int InsertRow(int index, const RowPayload& payload, std::optional<ItemColors> colors = std::nullopt);
    bool DeleteRow(int index);
    void DeleteAllRows();
    int GetRowCount() const { return int(m_rows.size()); }

    // Stores a text that overrides the provider for that cell. False for a cell outside the list.
    bool SetText(int row, int column, const QString& text);
    // The cell's stored or provided text; empty outside the list.
    QString GetText(int row, int column) const;
    bool SetColors(int row, std::optional<ItemColors> colors);
    std::optional<ItemColors> GetColors(int row) const;
    bool SetPayload(int row, const RowPayload& payload);
    RowPayload GetPayload(int row) const;
    // First row from `start` whose text in `column` equals `text` exactly (case-sensitive), or -1.
    int FindText(const QString& text, int column, int start = 0) const;

    void SetTextProvider(TextProvider provider);
    // Turns a row's stored colours into the colours shown (the palette's say); none shows them as stored.
    using ColorResolver = std::function<ItemColors(const ItemColors& stored)>;
    void SetColorResolver(ColorResolver resolver) { m_colorResolver = std::move(resolver); }
    // The provider's texts of this row (or of every row) may have changed: repaint it.
    void UpdateRow(int row);
    void UpdateAllRows();

    void SetRedraw(bool redraw);
    bool InBatch() const { return m_redrawOff > 0; }

    // The rows to show, in the order to show them, as row indices; null shows every row in order.
    // Asked again at the end of each batch that inserted or removed rows, and by Rearrange.
    // It fills an empty vector, whose capacity is kept from the last time.
    using RowArranger = std::function<void(std::vector<uint32_t>& order)>;
    void SetArranger(RowArranger arranger);
    // What the arranger decides may have changed (its order or its choice of rows).
    void Rearrange();
    bool Arranged() const { return bool(m_arranger); }
    // The shown position of a row, -1 when it is not shown; and the row at a shown position, -1 outside.
    int ShownRow(int row) const;
    int RowOfShown(int shown) const;
    int GetShownCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Column
    {
        QString heading;
        Qt::Alignment alignment;
    };

    int InsertNewRow(int index, ListRow row);
    bool ValidRow(int row) const { return row >= 0 && row < GetRowCount(); }
    bool ValidCell(int row, int column) const;
    void RowDataChanged(int first, int last);
    void BeginStructuralChange();
    void EndBatch();
    void Arrange();

    std::vector<Column> m_columns;
    ListRowStore m_rows;
    TextProvider m_provider;
    ColorResolver m_colorResolver;

    int m_redrawOff = 0;
    bool m_layoutPending = false; // layoutAboutToBeChanged sent; layoutChanged owed at the batch end
    int m_dirtyFirst = -1;        // rows whose data changed in a batch without a structural change
    int m_dirtyLast = -1;
    QModelIndexList m_tracked;      // the persistent indexes alive when the batch began changing
    std::vector<int> m_trackedSlot; // their rows' tag slots
    int m_slotCount = 0;

    RowArranger m_arranger;
    std::vector<uint32_t> m_order;  // shown position -> row, while arranged
    std::vector<int32_t> m_shownAt; // row -> shown position or -1, while arranged
};

} // namespace corvale
