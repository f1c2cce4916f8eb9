#pragma once

#include "core/shared/SettingsStore.h"
#include "core/stats/StatTypes.h"

#include <span>
#include <string>
#include <vector>

namespace corvale {

// Value names that are written on their own, outside the settings sheet's OK.
inline constexpr const char* kStatAutoRefreshValue = "General.Auto Refresh";
inline constexpr const char* kStatColumnWidthValue = "ListCtrl.Column width";

// Every stored value of the statistics view (the "Statistics" section, all binary), bound to the
// variables that hold it.
class StatSettingsTable
{
public:
    StatSettingsTable(StatSettings& settings, StatColors& colors, StatViewOptions& options);
    StatSettingsTable(const StatSettingsTable&) = delete;
    StatSettingsTable& operator=(const StatSettingsTable&) = delete;

    std::span<const SettingEntry> Entries() const { return m_entries; }

    // Reads every value, writing the defaults of missing ones back.
    void Read(Registry& reg);
    // Writes the one value of that name; false when the table has none.
    bool Write(Registry& reg, const std::string& name) const;
    void WriteAll(Registry& reg) const;

private:
    std::vector<SettingEntry> m_entries;
};

} // namespace corvale
