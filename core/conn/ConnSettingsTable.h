#pragma once

#include "core/conn/ConnTypes.h"
#include "core/shared/SettingsStore.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvale {

// Value names that are written on their own, outside the settings sheet's OK.
inline constexpr const char* kConnColumnWidthValue = "ListCtrl.Column width";
inline constexpr const char* kConnMonitorEnabledValue = "Monitor.Enabled";
inline constexpr const char* kConnFilterEnabledValue = "Filter.Enabled";
inline constexpr const char* kConnSoundFileValue = "General.Sound File";
inline constexpr const char* kDefaultSoundFileName = "beep.wav";

// The list and sound values of the connections view beyond those the model reads.
struct ConnViewOptions
{
    std::string soundFile; // General.Sound File
    std::vector<int32_t> columnWidths = {60, 110, 75, 110, 75, 100};
    bool fullRow = true;   // ListCtrl.Select a full row
    bool gridlines = true; // ListCtrl.Gridlines
};

// Every stored value of the connections view, bound to the variables that hold it.
class ConnSettingsTable
{
public:
    ConnSettingsTable(ConnSettings& settings, ConnColors& colors, ConnViewOptions& options);
    ConnSettingsTable(const ConnSettingsTable&) = delete;
    ConnSettingsTable& operator=(const ConnSettingsTable&) = delete;

    std::span<const SettingEntry> Entries() const { return m_entries; }

    // Reads every value, writing the defaults of missing ones back. A missing or empty sound file
    // becomes programDir followed by "beep.wav" and is stored at once.
    void Read(Registry& reg, const std::string& programDir);
    // Writes the one value of that name; false when the table has none.
    bool Write(Registry& reg, const std::string& name) const;
    void WriteAll(Registry& reg) const;

    static std::string DefaultSoundFile(const std::string& programDir);

private:
    ConnViewOptions& m_options;
    std::vector<SettingEntry> m_entries;
};

} // namespace corvale
