// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRule.h"
#include "core/conn/ConnTypes.h"

#include <string>

namespace corvale {

// The list rows of the connections view as the model drives them. Row indices are list indices.
class ConnRowSink
{
public:
    virtual ~ConnRowSink() = default;
    // Inserts a row for the item (its texts follow from the key) at listIndex, -1 meaning the end.
    virtual void AddListItem(const ConnItem& item, int listIndex, ItemColors colors) = 0;
    virtual void DeleteItem(int listIndex) = 0;
    virtual void SetItemColor(int listIndex, ItemColors colors) = 0;
    virtual void SetItemText(int listIndex, int column, const std::string& text) = 0;
    virtual void UpdateRow(int listIndex) = 0;
    virtual void SetRedraw(bool redraw) = 0;
    virtual int GetItemCount() const = 0;
};

// Where the model reports an internal error (the window shows it in a message box).
class ConnErrorSink
{
public:
    virtual ~ConnErrorSink() = default;
    virtual void InternalError(const std::string& message) = 0;
};

// The effects of a monitor alarm that the window side supplies: tray blink and sound, and after
// them the desktop notification that names the rule that matched.
class ConnAlertSink
{
public:
    virtual ~ConnAlertSink() = default;
    virtual void RaiseAlarm(const ConnItem& item) = 0;
    virtual void NotifyAlarm(const ConnItem& item, const ConnRule& rule)
    {
        (void)item;
        (void)rule;
    }
};

} // namespace corvale
