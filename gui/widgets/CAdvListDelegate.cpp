// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CAdvListDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace corvale {

void CAdvListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The list marks the current row as a whole (CAdvListCtrl::paintEvent), not one cell of it.
    option->state &= ~QStyle::State_HasFocus;
    if (!m_bFullRow && index.column() != 0)
        option->state &= ~QStyle::State_Selected;
}

bool CAdvListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A label tip: the whole text, only when the cell cuts it short.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    if (!text.isEmpty() && opt.fontMetrics.horizontalAdvance(text) + margin > option.rect.width())
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace corvale
