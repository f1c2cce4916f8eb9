// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolRun.h"

class QObject;

namespace corvale {

// Hands a run's rows from its worker to a sink on the window's thread, in their order, without
// waiting for them to be shown. The receiver lives on the window's thread and outlives the worker;
// calls still queued when it goes are dropped with it.
class QueuedRowSink : public ToolRowSink
{
public:
    QueuedRowSink(QObject* receiver, ToolRowSink& target) : m_pReceiver(receiver), m_target(target) {}

    void RowAdded(size_t index, const ToolRow& row) override;
    void RowDone(size_t index, const ToolRow& row) override;

private:
    QObject* m_pReceiver;
    ToolRowSink& m_target;
};

} // namespace corvale
