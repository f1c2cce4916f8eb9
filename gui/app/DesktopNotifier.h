// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AlarmNotice.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

namespace corvale {

// Sends the alarms' notices to the desktop's notification service (org.freedesktop.Notifications),
// at most one a second with the count of the held ones, each replacing the one before. Every call is
// asynchronous with a short timeout: a desktop without the service or without a session bus gets
// nothing, and the window never waits for it.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 2000;

    // The session bus, connected at the first notice so that starting never waits for it.
    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    void Alarm(const AlarmNotice& notice);

    // The id the service gave the last notice, 0 before one was answered.
    uint LastId() const { return m_replacesId; }
    // Calls that have neither been answered nor failed yet.
    int Outstanding() const { return m_nOutstanding; }

private:
    void Send(const AlarmNotice& notice);
    void Flush();
    // The id of an answered call, kept for the next notice to replace.
    void TakeReply(const QDBusPendingCall& call);
    QDBusConnection& Bus();

    std::optional<QDBusConnection> m_bus;
    AlarmNoticeLimiter m_limiter;
    QElapsedTimer m_clock;
    QTimer m_flushTimer;
    uint m_replacesId = 0;
    int m_nOutstanding = 0;
};

} // namespace corvale
