// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvale {

// The tray icon's blinking, apart from the timer that drives it: each tick shows the next blink icon
// and uses up one interval of the remaining time.
class BlinkState
{
public:
    static constexpr int kNormalIcon = -1;

    // Records interval and duration; true when the timer is to be (re)started with the interval.
    // The blink position is kept.
    bool Start(uint32_t interval, uint32_t duration);

    struct Tick
    {
        int shown = kNormalIcon; // the blink icon this tick shows (kNormalIcon with no blink icons)
        bool stop = false;       // the blink is over: stop the timer and show the normal icon
    };
    Tick OnTick(size_t blinkIconCount);

    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool Enabled() const { return m_bEnabled; }
    uint32_t Interval() const { return m_dwInterval; }
    int64_t Remaining() const { return m_nRemaining; }
    size_t Position() const { return m_nPosition; }

private:
    size_t m_nPosition = 0;
    uint32_t m_dwInterval = 0;
    int64_t m_nRemaining = 0;
    bool m_bEnabled = true;
};

} // namespace corvale
