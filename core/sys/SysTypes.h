// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "core/shared/SettingsTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// The five sections of the system view, in their list order.
enum class SysSection : int
{
    Network,
    Adapter,
    Interface,
    Route,
    Arp,
};
inline constexpr int kSysSectionCount = 5;

inline constexpr std::array<SysSection, kSysSectionCount> kSysSections = {
    SysSection::Network, SysSection::Adapter, SysSection::Interface, SysSection::Route, SysSection::Arp};

// The display mode: one section (its number), or every section whose General flag is set.
enum SysMode : int
{
    SysModeNetwork = 0,
    SysModeAdapter = 1,
    SysModeInterface = 2,
    SysModeRoute = 3,
    SysModeArp = 4,
    SysModeAll = 5,
};

// The column-0 text of a section's rows.
const std::string& SectionTag(SysSection section);

// The General values of the view.
struct SysSettings
{
    bool showNetwork = true;   // General.Network
    bool showInterface = true; // General.Interface
    bool showAdapter = false;  // General.Adapter
    bool showRoute = true;     // General.Route
    bool showArp = false;      // General.ARP
    bool ifStat = true;        // General.IfStat: the traffic counters of each interface
    bool ipInfo = true;        // General.IpInfo: the extra rows of each route

    // The section's flag, which mode 5 follows.
    bool Shows(SysSection section) const;
    bool operator==(const SysSettings&) const = default;
};

struct SysColors
{
    COLORREF networkText = 0x000000;
    COLORREF networkBack = 0xFFFFFF;
    COLORREF interfaceText = 0x180000;
    COLORREF interfaceBack = 0xFFFFFF;
    COLORREF adapterText = 0x300000;
    COLORREF adapterBack = 0xFFFFFF;
    COLORREF routeText = 0x200000;
    COLORREF routeBack = 0xFFFFFF;
    COLORREF arpText = 0x000000;
    COLORREF arpBack = 0xFFFFFF;

    ItemColors Of(SysSection section) const;
    bool operator==(const SysColors&) const = default;
};

// Every row that reports a failure or an empty table, whatever its section.
inline constexpr ItemColors kSysErrorColors{0x000000, 0xA0A0E0};

// The list values of the view beyond those the model reads.
struct SysViewOptions : ListViewOptions
{
    static constexpr int kColumnCount = 4;
    SysViewOptions() { columnWidths = {60, 20, 325, 150}; } // Name, #, Description, Value
};

// The columns of the view.
enum SysColumn : int
{
    SysColName,
    SysColNumber,
    SysColDescription,
    SysColValue,
};

// One row of a section. Labels are catalog texts, which live as long as the program.
struct SysRow
{
    static constexpr int kNoNumber = -1;
    int number = kNoNumber; // the entry number within the section, shown in "#"
    std::string_view label;
    std::string value;
    ItemColors colors;
};

using SysRows = std::vector<SysRow>;

// "#" of a row: its number, empty for none.
std::string NumberText(int number);

} // namespace corvale
