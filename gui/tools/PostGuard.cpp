// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/PostGuard.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace corvale {

void PostGuard::Cancel()
{
    std::lock_guard lock(m_lock);
    m_pReceiver = nullptr;
}

bool PostGuard::Post(std::function<void()> call)
{
    // Posting only queues an event, so the lock is held for no time; the receiver cannot go
    // meanwhile, and an event still queued when it goes is dropped with it.
    std::lock_guard lock(m_lock);
    if (m_pReceiver == nullptr)
        return false;
    return QMetaObject::invokeMethod(m_pReceiver, std::move(call), Qt::QueuedConnection);
}

} // namespace corvale
