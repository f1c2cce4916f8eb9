// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"

#include <cstdint>

namespace corvale {

// The bounds a pane keeps a number field within.
struct NumberRange
{
    int32_t low;
    int32_t high;

    // The value, or the nearest bound when it lies outside.
    int32_t Clamp(int64_t value) const { return value < low ? low : value > high ? high : int32_t(value); }
    bool Contains(int64_t value) const { return value >= low && value <= high; }
};

// "1 and more": as far as a signed 32-bit stored value and a spin box go.
inline constexpr int32_t kNoUpperBound = INT32_MAX;

inline constexpr NumberRange kPacketCountRange{1, kNoUpperBound};
inline constexpr NumberRange kDelayRange{1, kNoUpperBound};
inline constexpr NumberRange kPacketSizeRange{0, 1500};
inline constexpr NumberRange kTimeoutRange{1, 128};
inline constexpr NumberRange kTtlRange{1, 255};
inline constexpr NumberRange kMaxHopsRange{1, 128};

// The ping pane's settings (the "Ping" section).
struct PingSettings
{
    int32_t packetCount = 4;
    int32_t delayMs = 100;
    bool resolveNames = true;
    int32_t packetSize = 56;
    int32_t timeoutSec = 1;
    bool dontFragment = true;
    int32_t ttl = 255;
    bool untilInterrupted = false;

    // Values stored out of range (by hand, or by an older program) brought within the fields' bounds.
    void ClampToRanges();
};

// The tracer pane's settings (the "Tracer" section). The grid lines are not stored.
struct TracerSettings
{
    int32_t maxHops = 30;
    int32_t timeoutSec = 1;
    bool resolveNames = true;
    bool gridLines = false;

    void ClampToRanges();
};

// The reply time-out of a run, from a pane's "Timeout, s:" field.
inline uint32_t ReplyTimeoutMs(int32_t timeoutSec)
{
    constexpr uint32_t kMsPerSecond = 1000;
    return static_cast<uint32_t>(kTimeoutRange.Clamp(timeoutSec)) * kMsPerSecond;
}

// Requests of a trace carry this many data bytes, whatever the ping's packet size.
inline constexpr uint32_t kTracerDataSize = 64;

// The stored values of the panes, in the order they are read and written.
class PingSettingsTable : public SettingsTable
{
public:
    explicit PingSettingsTable(PingSettings& settings);
};

class TracerSettingsTable : public SettingsTable
{
public:
    explicit TracerSettingsTable(TracerSettings& settings);
};

} // namespace corvale
