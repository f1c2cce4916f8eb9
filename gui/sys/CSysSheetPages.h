// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysTypes.h"
#include "gui/widgets/CColorPage.h"
#include "gui/widgets/CListViewPage.h"

namespace corvale {

// The View page of the system settings sheet: the shared page over the four columns.
class CSysViewCtrl : public CListViewPage
{
    Q_OBJECT

public:
    explicit CSysViewCtrl(SysViewOptions& options, QWidget* parent = nullptr);
};

// The Colors page of the system settings sheet: the shared page over the ten section colours.
class CSysColor : public CColorPage
{
    Q_OBJECT

public:
    explicit CSysColor(SysColors& colors, QWidget* parent = nullptr);
};

} // namespace corvale
