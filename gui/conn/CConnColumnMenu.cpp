// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnColumnMenu.h"

#include <QAction>

namespace corvale {

// Offers a tick for each column from ConnColumnCount up to ConnListColumnCount and turns the ticks
// into a bit set. A click reads every action again and emits the whole set; SetShown sets the
// ticks from such a set.
CConnColumnMenu::CConnColumnMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("columnMenu"));
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column) {
        QAction* action = addAction(QString::fromUtf8(ExtraColumnHeading(column)));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this] {
            ConnExtraColumns shown = 0;
            for (size_t i = 0; i < m_actions.size(); ++i)
                shown |= m_actions[i]->isChecked() ? ExtraColumnBit(ConnColumnCount + int(i)) : 0;
            emit shownChanged(shown);
        });
        m_actions.push_back(action);
    }
}

void CConnColumnMenu::SetShown(ConnExtraColumns shown)
{
    // setChecked does not emit triggered, so this sends no shownChanged back.
    for (size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setChecked(ShowsColumn(shown, ConnColumnCount + int(i)));
}

QAction* CConnColumnMenu::ColumnAction(int column) const
{
    // Entry 0 belongs to column ConnColumnCount, hence the subtraction.
    return IsExtraColumn(column) ? m_actions[size_t(column - ConnColumnCount)] : nullptr;
}

} // namespace corvale
