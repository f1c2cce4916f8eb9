// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsStore.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

// The names of the list values that every list view stores.
inline constexpr const char* kColumnWidthValue = "ListCtrl.Column width";
inline constexpr const char* kFullRowValue = "ListCtrl.Select a full row";
inline constexpr const char* kGridlinesValue = "ListCtrl.Gridlines";

// The list values of a view: its column widths (their count fixes the stored size) and styles.
struct ListViewOptions
{
    std::vector<int32_t> columnWidths;
    bool fullRow = true;   // ListCtrl.Select a full row
    bool gridlines = true; // ListCtrl.Gridlines
};

// A copy of the value that a SettingRef points at.
using SettingValue = std::variant<bool, int32_t, uint32_t, std::string, RectL, std::vector<int32_t>>;

// Every stored value of one view's section, bound to the variables that hold it. The variables hold
// their defaults when the table is made; the table keeps those as each value's default.
class SettingsTable
{
public:
    SettingsTable(const char* key, std::vector<SettingEntry> entries);
    SettingsTable(const SettingsTable&) = delete;
    SettingsTable& operator=(const SettingsTable&) = delete;

    std::span<const SettingEntry> Entries() const { return m_entries; }
    // The default of Entries()[index].
    const SettingValue& DefaultOf(size_t index) const { return m_defaults[index]; }
    // The default column widths, empty for a table without "ListCtrl.Column width".
    std::vector<int32_t> DefaultWidths() const;

    // Reads every value, writing the defaults of missing ones back.
    void Read(Registry& reg);
    // Writes the one value of that name; false when the table has none.
    bool Write(Registry& reg, const std::string& name) const;
    void WriteAll(Registry& reg) const;

    // The three list values of a view, in the order the views store them.
    static std::vector<SettingEntry> ListEntries(ListViewOptions& options);

private:
    const char* m_key;
    std::vector<SettingEntry> m_entries;
    std::vector<SettingValue> m_defaults;
};

// Joins runs of entries into one table's list, in order.
std::vector<SettingEntry> JoinEntries(std::initializer_list<std::vector<SettingEntry>> runs);

} // namespace corvale
