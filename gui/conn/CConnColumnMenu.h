// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"

#include <QMenu>
#include <vector>

class QAction;

namespace corvale {

// The column heading's menu of the connections list: a tick for each owner and traffic column.
class CConnColumnMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CConnColumnMenu(QWidget* parent = nullptr);

    void SetShown(ConnExtraColumns shown);
    // The action of an extra column (its text is the heading), nullptr for another column.
    QAction* ColumnAction(int column) const;

signals:
    // The user ticked or cleared a column; shown is the new set.
    void shownChanged(ConnExtraColumns shown);

private:
    std::vector<QAction*> m_actions; // from ColPid on
};

} // namespace corvale
