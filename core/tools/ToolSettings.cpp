// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolSettings.h"

namespace corvale {

// Brings the ping and tracer settings within their ranges and ties their fields to named stored
// values. The tables are given the fields' addresses, so the settings object must stay alive while
// its table is used. Building a table does not clamp; that is a separate call.
void PingSettings::ClampToRanges()
{
    packetCount = kPacketCountRange.Clamp(packetCount);
    delayMs = kDelayRange.Clamp(delayMs);
    packetSize = kPacketSizeRange.Clamp(packetSize);
    // A stored 0 becomes 1 and a stored 500 becomes 128.
    timeoutSec = kTimeoutRange.Clamp(timeoutSec);
    ttl = kTtlRange.Clamp(ttl);
}

void TracerSettings::ClampToRanges()
{
    maxHops = kMaxHopsRange.Clamp(maxHops);
    timeoutSec = kTimeoutRange.Clamp(timeoutSec);
}

// The names are the storage format: renaming one loses the values already stored. Numbers are
// DWORDs, flags binary.
PingSettingsTable::PingSettingsTable(PingSettings& settings)
    : SettingsTable(kPingKey, {
                                  {"PacketsNum", REG_DWORD, &settings.packetCount},
                                  {"Delay", REG_DWORD, &settings.delayMs},
                                  {"Enable DNS", REG_BINARY, &settings.resolveNames},
                                  {"PacketSize", REG_DWORD, &settings.packetSize},
                                  {"Timeout", REG_DWORD, &settings.timeoutSec},
                                  {"Fragment", REG_BINARY, &settings.dontFragment},
                                  {"TTL", REG_DWORD, &settings.ttl},
                                  {"Interrupt", REG_BINARY, &settings.untilInterrupted},
                              })
{
}

// Two names match ping's, but they lie under the tracer's own key.
TracerSettingsTable::TracerSettingsTable(TracerSettings& settings)
    : SettingsTable(kTracerKey, {
                                    {"MaxHops", REG_DWORD, &settings.maxHops},
                                    {"Timeout", REG_DWORD, &settings.timeoutSec},
                                    {"Enable DNS", REG_BINARY, &settings.resolveNames},
                                })
{
}

} // namespace corvale
