// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/SettingsTable.h"

#include <cstring>

namespace corvale {

// Binds the value names of one settings section to the variables behind them and reads or writes
// that section through the settings store. The constructor copies what each variable holds as its
// default, so the table must be made before anything changes those variables. Read then overwrites
// the variables and leaves the copies alone, which is why DefaultWidths still gives the initial
// widths afterwards.
SettingsTable::SettingsTable(const char* key, std::vector<SettingEntry> entries)
    : m_key(key), m_entries(std::move(entries))
{
    m_defaults.reserve(m_entries.size());
    for (const SettingEntry& entry : m_entries)
        m_defaults.push_back(std::visit([](auto* value) { return SettingValue(*value); }, entry.value));
}

std::vector<int32_t> SettingsTable::DefaultWidths() const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Names are compared by content, as equal literals need not share an address.
        if (std::strcmp(m_entries[i].name, kColumnWidthValue) == 0) {
            if (const auto* widths = std::get_if<std::vector<int32_t>>(&m_defaults[i]))
                return *widths;
        }
    }
    return {};
}

void SettingsTable::Read(Registry& reg)
{
    ReadSettings(reg, m_key, m_entries);
}

bool SettingsTable::Write(Registry& reg, const std::string& name) const
{
    for (const SettingEntry& entry : m_entries) {
        if (name == entry.name) {
            WriteSetting(reg, m_key, entry);
            return true;
        }
    }
    return false;
}

void SettingsTable::WriteAll(Registry& reg) const
{
    WriteSettings(reg, m_key, m_entries);
}

std::vector<SettingEntry> SettingsTable::ListEntries(ListViewOptions& options)
{
    // The entries point into options, which must outlive any table made from them.
    return {
        {kColumnWidthValue, REG_BINARY, &options.columnWidths},
        {kFullRowValue, REG_BINARY, &options.fullRow},
        {kGridlinesValue, REG_BINARY, &options.gridlines},
    };
}

std::vector<SettingEntry> JoinEntries(std::initializer_list<std::vector<SettingEntry>> runs)
{
    std::vector<SettingEntry> all;
    for (const std::vector<SettingEntry>& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

} // namespace corvale
