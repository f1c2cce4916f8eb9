#pragma once

#include "core/shared/SettingsStore.h"
#include "core/sys/SysTypes.h"

#include <span>
#include <string>
#include <vector>

namespace corvale {

// Written on its own whenever the user finishes dragging a column border.
inline constexpr const char* kSysColumnWidthValue = "ListCtrl.Column width";

// Every stored value of the system view, bound to the variables that hold it.
class SysSettingsTable
{
public:
    SysSettingsTable(SysSettings& settings, SysColors& colors, SysViewOptions& options);
    SysSettingsTable(const SysSettingsTable&) = delete;
    SysSettingsTable& operator=(const SysSettingsTable&) = delete;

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
