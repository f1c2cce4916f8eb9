// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace corvale {

// Paints list cells; without full-row highlight only the first column shows the selection, as
// report lists do.
class CAdvListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void SetFullRow(bool on) { m_bFullRow = on; }

    // Shows a cell's whole text as its tip when the cell cuts it short.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool m_bFullRow = true;
};

} // namespace corvale
