// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "core/shared/SettingsTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// The four protocol blocks of the statistics view, in the order they always stand in.
enum StatProtocol : int
{
    StatTcp = 0,
    StatUdp = 1,
    StatIp = 2,
    StatIcmp = 3,
    StatProtocolCount = 4,
};

// Rows of each block: one per counter of the protocol's record.
inline constexpr std::array<int, StatProtocolCount> kStatBlockSize = {15, 5, 23, 26};
inline constexpr int kStatRowCount = 69;
inline constexpr int kStatMaxBlockSize = 26;

// The display mode: one protocol alone, or every protocol whose display flag is set.
enum StatViewMode : int
{
    StatModeTcp = 0,
    StatModeUdp = 1,
    StatModeIp = 2,
    StatModeIcmp = 3,
    StatModeAll = 4,
};

enum StatColumn : int
{
    StatColName = 0,
    StatColDescription = 1,
    StatColState = 2,
    StatColumnCount = 3,
};

// A block's counters in the order of its record; the first kStatBlockSize entries count.
using StatBlockValues = std::array<uint64_t, kStatMaxBlockSize>;

// The text and background colour of each block's rows, COLORREF values, by StatProtocol.
struct StatColors
{
    std::array<COLORREF, StatProtocolCount> text = {0x202020, 0x30140A, 0x30140A, 0x300000};
    std::array<COLORREF, StatProtocolCount> back = {0xFFFFFF, 0xF8F8F8, 0xFCFCFC, 0xFAFAFA};

    ItemColors Of(StatProtocol protocol) const { return {text[size_t(protocol)], back[size_t(protocol)]}; }
};

// What the settings sheet accepts for General.Ticks, and the step of its up-down control.
inline constexpr int32_t kStatMinTicks = 100;
inline constexpr int32_t kStatMaxTicks = 120000;
inline constexpr int32_t kStatTicksStep = 100;

// The General values of the view.
struct StatSettings
{
    std::array<bool, StatProtocolCount> show = {true, true, true, true}; // General.TCP .. General.ICMP
    bool autoRefresh = true;                                             // General.Auto Refresh
    int32_t ticks = 1000;                                                // General.Ticks, milliseconds
};

// The list values of the view.
struct StatViewOptions : ListViewOptions
{
    StatViewOptions() { columnWidths = {50, 325, 200}; }
};

} // namespace corvale
