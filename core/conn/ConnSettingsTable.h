// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "core/shared/SettingsTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvale {

// Value names that are written on their own, outside the settings sheet's OK.
inline constexpr const char* kConnMonitorEnabledValue = "Monitor.Enabled";
inline constexpr const char* kConnFilterEnabledValue = "Filter.Enabled";
inline constexpr const char* kConnSoundFileValue = "General.Sound File";
inline constexpr const char* kConnNotifyValue = "Monitor.Notify";
inline constexpr const char* kDefaultSoundFileName = "beep.wav";
// Where an installation keeps the sound, from the program's directory.
inline constexpr const char* kInstalledSoundDir = "../share/corvale/sounds";
// The refresh and highlight times that the settings sheet accepts, in seconds.
inline constexpr int32_t kConnMinSeconds = 1;
inline constexpr int32_t kConnMaxSeconds = 120;

// The list and sound values of the connections view beyond those the model reads.
struct ConnViewOptions : ListViewOptions
{
    ConnViewOptions() { columnWidths = {60, 110, 75, 110, 75, 100}; }
    std::string soundFile; // General.Sound File
};

// The runs of values that the settings sheet's OK writes, between its other steps.
enum class ConnSheetValues
{
    General,         // the General page's eight values and Monitor.Notify
    Colours,         // the eight colours
    ListAndSwitches, // the three list values, Monitor.Enabled and Filter.Enabled
};

// Every stored value of the connections view, bound to the variables that hold it.
class ConnSettingsTable : public SettingsTable
{
public:
    ConnSettingsTable(ConnSettings& settings, ConnColors& colors, ConnViewOptions& options);

    // Reads every value, writing the defaults of missing ones back. A missing or empty sound file
    // becomes DefaultSoundFile(programDir) and is stored at once.
    void Read(Registry& reg, const std::string& programDir);

    // The bundled "beep.wav": beside the program, else in the installation's share directory,
    // else (neither there) the name beside the program.
    static std::string DefaultSoundFile(const std::string& programDir);

    // The names of one run, in the order the sheet writes them; WriteSheetValues writes them so.
    static std::span<const char* const> SheetValueNames(ConnSheetValues run);
    void WriteSheetValues(Registry& reg, ConnSheetValues run) const;

private:
    ConnViewOptions& m_options;
};

} // namespace corvale
