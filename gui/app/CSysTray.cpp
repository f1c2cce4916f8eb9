// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CSysTray.h"

#include <QMenu>

namespace corvale {

CSysTray::CSysTray(QObject* parent) : QObject(parent), m_trayIcon(this)
{
    setObjectName(QStringLiteral("sysTray"));
    m_timer.setObjectName(QStringLiteral("blinkTimer"));
    connect(&m_timer, &QTimer::timeout, this, &CSysTray::OnTimer);
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &CSysTray::OnActivated);
}

CSysTray::~CSysTray()
{
    Remove();
}

bool CSysTray::Create(const QIcon& icon, const QString& tip)
{
    if (icon.isNull())
        return false;
    m_normalIcon = icon;
    m_trayIcon.setIcon(icon);
    m_trayIcon.setToolTip(tip);
    // Shown even while there is no notification area yet (it often starts after the program at
    // log-on): the toolkit embeds the icon as soon as one appears.
    m_trayIcon.show();
    m_bShown = true;
    return true;
}

bool CSysTray::IsAvailable() const
{
    return m_bShown && QSystemTrayIcon::isSystemTrayAvailable();
}

void CSysTray::AddBlinkIcon(const QIcon& icon)
{
    m_blinkIcons.append(icon);
}

void CSysTray::SetMenu(QMenu* menu)
{
    if (menu != nullptr && !menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
    m_trayIcon.setContextMenu(menu);
}

void CSysTray::StartBlink(uint32_t interval, uint32_t duration)
{
    if (m_blink.Start(interval, duration))
        m_timer.start(static_cast<int>(interval));
}

void CSysTray::StopBlink()
{
    m_timer.stop();
    ShowIcon(BlinkState::kNormalIcon);
}

void CSysTray::Remove()
{
    m_timer.stop();
    m_trayIcon.hide();
    m_bShown = false;
}

void CSysTray::OnTimer()
{
    const BlinkState::Tick tick = m_blink.OnTick(static_cast<size_t>(m_blinkIcons.size()));
    if (tick.shown != BlinkState::kNormalIcon)
        ShowIcon(tick.shown);
    if (tick.stop)
        StopBlink();
}

void CSysTray::ShowIcon(int index)
{
    m_nShownIcon = index;
    m_trayIcon.setIcon(index == BlinkState::kNormalIcon ? m_normalIcon : m_blinkIcons.value(index));
}

void CSysTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu shows itself; a left click is the only notification the frame acts on.
    if (reason == QSystemTrayIcon::Trigger)
        emit leftButtonDown();
}

} // namespace corvale
