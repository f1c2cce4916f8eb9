// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnSortSettings.h"

namespace corvale {

// Turns the list's order into two stored numbers and writes them as a pair. An inactive sort
// becomes column 0 with the table order, whatever column it still names.
void ConnSortValues::Set(const ConnSort& sort)
{
    column = sort.Active() ? uint32_t(sort.column) : 0;
    order = sort.Active() ? uint32_t(sort.order) : uint32_t(ConnSortOrder::Table);
}

ConnSortSettingsTable::ConnSortSettingsTable(ConnSortValues& values)
    : SettingsTable(kConnectionsKey, {
                                         {kConnSortColumnValue, REG_DWORD, &values.column},
                                         {kConnSortOrderValue, REG_DWORD, &values.order},
                                     })
{
}

void ConnSortSettingsTable::WriteBoth(Registry& reg) const
{
    // Has to stay in scope until both values are written.
    const Registry::Batch batch(reg);
    Write(reg, kConnSortColumnValue);
    Write(reg, kConnSortOrderValue);
}

} // namespace corvale
