// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnListOrder.h"
#include "core/shared/SettingsTable.h"

#include <cstdint>

namespace corvale {

// The connections list's order, stored in the view's section beside its other list values.
inline constexpr const char* kConnSortColumnValue = "ListCtrl.Sort column";
inline constexpr const char* kConnSortOrderValue = "ListCtrl.Sort order";

// The stored pair as it is written; SortFromStored reads it back. The default is the table order.
struct ConnSortValues
{
    uint32_t column = 0;
    uint32_t order = uint32_t(ConnSortOrder::Table);

    ConnSort Sort() const { return SortFromStored(column, order); }
    void Set(const ConnSort& sort);
};

// The two values as a table of their own, so that the view's other values stay as they are.
class ConnSortSettingsTable : public SettingsTable
{
public:
    explicit ConnSortSettingsTable(ConnSortValues& values);
    // Both values at once, as one click changes them.
    void WriteBoth(Registry& reg) const;
};

} // namespace corvale
