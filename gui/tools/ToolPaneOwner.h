// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolRun.h"

#include <QString>

class QObject;

namespace corvale {

// What a tool pane asks of the view it sits in. The row calls (ToolRowSink) come on the window's
// thread; the pane queues its worker's rows to WindowObject().
class ToolPaneOwner : public ToolRowSink
{
public:
    // Lives on the window's thread as long as the pane's runs.
    virtual QObject* WindowObject() = 0;
    virtual void DeleteAllRows() = 0;
    // Writes the pane's stored values.
    virtual void SaveSettings() = 0;
    // Keeps text as the view's status text and shows it.
    virtual void ShowStatus(const QString& text) = 0;
};

} // namespace corvale
