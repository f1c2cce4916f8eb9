// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace corvale {

namespace {

// Passes alarms to the desktop's notification service over D-Bus, at the pace m_limiter sets.
// Alarm sends at once whatever the limiter releases; otherwise a single-shot timer leads to Flush,
// which sends what is due later. Send makes the call without blocking on the reply, and TakeReply
// keeps the returned id for the next call, so that one notification is replaced instead of many
// piling up.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kMethod = "Notify";
constexpr const char* kIconName = "corvale";
constexpr const char* kDesktopEntryHint = "desktop-entry";
constexpr const char* kDesktopEntry = "corvale";
// The service's own default display time.
constexpr int kServerExpiry = -1;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { Flush(); });
}

// Delegating sets up the clock and timer; with m_bus filled in, Bus() never turns to the session
// bus.
DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : DesktopNotifier(parent)
{
    m_bus = bus;
}

QDBusConnection& DesktopNotifier::Bus()
{
    // The session bus is first asked for when a notice is sent, not at construction.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

void DesktopNotifier::Alarm(const AlarmNotice& notice)
{
    const int64_t now = m_clock.elapsed();
    if (const std::optional<AlarmNotice> due = m_limiter.Offer(notice, now)) {
        // A notice goes out now, so a flush planned earlier must not follow right behind it.
        m_flushTimer.stop();
        Send(*due);
    } else if (!m_flushTimer.isActive()) {
        // A timer already running is not restarted, so a steady run of alarms cannot keep pushing
        // the flush back.
        m_flushTimer.start(int(m_limiter.FlushDelay(now)));
    }
}

void DesktopNotifier::Flush()
{
    const int64_t now = m_clock.elapsed();
    // If nothing is due yet, the timer is set again for the remaining delay; a negative delay
    // means there is nothing to wait for, and the timer stays off.
    if (const std::optional<AlarmNotice> due = m_limiter.Flush(now))
        Send(*due);
    else if (const int64_t delay = m_limiter.FlushDelay(now); delay >= 0)
        m_flushTimer.start(int(delay));
}

void DesktopNotifier::Send(const AlarmNotice& notice)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QString::fromLatin1(kMethod));
    QVariantMap hints;
    hints.insert(QString::fromLatin1(kDesktopEntryHint), QString::fromLatin1(kDesktopEntry));
    // Notify has the signature susssasa{sv}i, so the order and types of these arguments matter.
    // The empty string list offers no action buttons.
    call << QGuiApplication::applicationDisplayName() << m_replacesId << QString::fromLatin1(kIconName)
         << QString::fromStdString(notice.summary) << QString::fromStdString(notice.body) << QStringList()
         << hints << kServerExpiry;
    // Without a session bus there is nobody to tell; without the service the call fails at once,
    // and one that never answers ends at the timeout.
    if (!Bus().isConnected())
        return;
    const QDBusPendingCall pending = Bus().asyncCall(call, kCallTimeoutMs);
    // A call that has already ended is handled here, without a watcher and without being counted
    // in m_nOutstanding.
    if (pending.isFinished()) {
        TakeReply(pending);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    ++m_nOutstanding;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        --m_nOutstanding;
        TakeReply(*done);
        // The watcher is still emitting its signal, so it is deleted later from the event loop.
        done->deleteLater();
    });
}

void DesktopNotifier::TakeReply(const QDBusPendingCall& call)
{
    const QDBusPendingReply<uint> reply = call;
    // An error or a timeout leaves the previous id in place. Calls sent before a reply arrives
    // carry the same older id.
    if (reply.isValid())
        m_replacesId = reply.value();
}

} // namespace corvale
