// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/QueuedRowSink.h"

#include <QMetaObject>
#include <QObject>

namespace corvale {

void QueuedRowSink::RowAdded(size_t index, const ToolRow& row)
{
    QMetaObject::invokeMethod(
        m_pReceiver, [target = &m_target, index, row] { target->RowAdded(index, row); },
        Qt::QueuedConnection);
}

void QueuedRowSink::RowDone(size_t index, const ToolRow& row)
{
    QMetaObject::invokeMethod(
        m_pReceiver, [target = &m_target, index, row] { target->RowDone(index, row); }, Qt::QueuedConnection);
}

} // namespace corvale
