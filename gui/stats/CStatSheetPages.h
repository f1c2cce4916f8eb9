// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatTypes.h"
#include "gui/widgets/CColorPage.h"
#include "gui/widgets/CListViewPage.h"

namespace corvale {

// The View page of the statistics settings sheet: the shared page over the three columns.
class CStatViewCtrl : public CListViewPage
{
    Q_OBJECT

public:
    explicit CStatViewCtrl(StatViewOptions& options, QWidget* parent = nullptr);
};

// The Colors page of the statistics settings sheet: the shared page over the eight block colours.
class CStatColor : public CColorPage
{
    Q_OBJECT

public:
    explicit CStatColor(StatColors& colors, QWidget* parent = nullptr);
};

} // namespace corvale
