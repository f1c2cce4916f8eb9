// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnColumnSettings.h"
#include "core/conn/ConnSettingsTable.h"
#include "gui/widgets/CColorPage.h"
#include "gui/widgets/CListViewPage.h"

namespace corvale {

// The View page of the connection settings sheet: the shared page over the six columns, with the
// owner and traffic columns to tick.
class CConnViewCtrl : public CListViewPage
{
    Q_OBJECT

public:
    CConnViewCtrl(ConnViewOptions& options, ConnColumnValues& columns, QWidget* parent = nullptr);
};

// The Colors page of the connection settings sheet: the shared page over the eight colours, the
// protocols' and the monitored rows' text colours and four backgrounds.
class CConColor : public CColorPage
{
    Q_OBJECT

public:
    explicit CConColor(ConnColors& colors, QWidget* parent = nullptr);
};

} // namespace corvale
