// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/BlinkState.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdint>

class QMenu;

namespace corvale {

// The program's icon in the notification area: its tip, the click notifications for the frame, the
// tray menu, and blinking for alarms. The icon waits for a notification area that is not there yet;
// without one blinking still keeps its state so that the rest of the program behaves the same.
class CSysTray : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBlinkTimerId = 5555;

    explicit CSysTray(QObject* parent = nullptr);
    ~CSysTray() override;

    // Adds the icon, now or when a notification area appears; false (no icon) when the icon is null.
    bool Create(const QIcon& icon, const QString& tip);
    void AddBlinkIcon(const QIcon& icon);
    // The menu shown on a right click; its first item is drawn as the default.
    void SetMenu(QMenu* menu);

    void StartBlink(uint32_t interval, uint32_t duration);
    void StopBlink();
    void Remove();
    void SetBlinkEnabled(bool enabled) { m_blink.SetEnabled(enabled); }

    // One tick of the blink timer (timer 5555).
    void OnTimer();

    // The icon has been added (and not removed), whether or not a notification area shows it.
    bool IsShown() const { return m_bShown; }
    // The icon is in a notification area now, where a click can bring the window back.
    bool IsAvailable() const;
    bool IsBlinking() const { return m_timer.isActive(); }
    // The blink icon on show, BlinkState::kNormalIcon for the normal one.
    int ShownIcon() const { return m_nShownIcon; }
    const BlinkState& Blink() const { return m_blink; }
    const QTimer& Timer() const { return m_timer; }
    QSystemTrayIcon& TrayIcon() { return m_trayIcon; }

signals:
    void leftButtonDown();

private:
    void ShowIcon(int index);
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_trayIcon;
    QIcon m_normalIcon;
    QList<QIcon> m_blinkIcons;
    BlinkState m_blink;
    QTimer m_timer;
    int m_nShownIcon = BlinkState::kNormalIcon;
    bool m_bShown = false;
};

} // namespace corvale
