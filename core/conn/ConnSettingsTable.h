#pragma once

#include "core/conn/ConnTypes.h"
#include "core/shared/SettingsTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// Value names that are written on their own, outside the settings sheet's OK.
inline constexpr const char* kConnMonitorEnabledValue = "Monitor.Enabled";
inline constexpr const char* kConnFilterEnabledValue = "Filter.Enabled";
inline constexpr const char* kConnSoundFileValue = "General.Sound File";
inline constexpr const char* kDefaultSoundFileName = "beep.wav";

// The list and sound values of the connections view beyond those the model reads.
struct ConnViewOptions : ListViewOptions
{
    ConnViewOptions() { columnWidths = {60, 110, 75, 110, 75, 100}; }
    std::string soundFile; // General.Sound File
};

// Every stored value of the connections view, bound to the variables that hold it.
class ConnSettingsTable : public SettingsTable
{
public:
    ConnSettingsTable(ConnSettings& settings, ConnColors& colors, ConnViewOptions& options);

    // Reads every value, writing the defaults of missing ones back. A missing or empty sound file
    // becomes programDir followed by "beep.wav" and is stored at once.
    void Read(Registry& reg, const std::string& programDir);

    static std::string DefaultSoundFile(const std::string& programDir);

private:
    ConnViewOptions& m_options;
};

} // namespace corvale
