// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/BlinkState.h"

namespace corvale {

// Counts a blink's time down while cycling through the icons: with interval 500 and duration 1000
// the third tick leaves -500 and stops it.
bool BlinkState::Start(uint32_t interval, uint32_t duration)
{
    m_nRemaining = duration;
    m_dwInterval = interval;
    return m_bEnabled;
}

BlinkState::Tick BlinkState::OnTick(size_t blinkIconCount)
{
    Tick tick;
    if (m_nPosition >= blinkIconCount)
        m_nPosition = 0;
    if (blinkIconCount > 0)
        tick.shown = static_cast<int>(m_nPosition++);
    m_nRemaining -= m_dwInterval;
    tick.stop = m_nRemaining < 0;
    return tick;
}

} // namespace corvale
