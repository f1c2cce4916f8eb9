// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnColumnSettings.h"

namespace corvale {

// Looks up extra column widths and ties both stored values to the caller's struct. Widths count
// from the first extra column; a column outside that range, or a list too short for it, gives 0.
// The settings table is handed pointers into values, not copies.
int32_t ConnColumnValues::Width(int column) const
{
    const int index = column - ConnColumnCount;
    return IsExtraColumn(column) && size_t(index) < widths.size() ? widths[size_t(index)] : 0;
}

ConnColumnSettingsTable::ConnColumnSettingsTable(ConnColumnValues& values)
    : SettingsTable(kConnectionsKey, {
                                         {kConnExtraColumnsValue, REG_DWORD, &values.shown},
                                         {kConnExtraWidthsValue, REG_BINARY, &values.widths},
                                     })
{
}

} // namespace corvale
