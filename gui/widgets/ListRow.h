// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "gui/widgets/RowPayload.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvale {

// One row of a report list as the row model stores it. A list holds up to 100,000 of them: the
// members go from the widest alignment down, so that a row pays for no padding.
struct ListRow
{
    RowPayload payload;
    std::vector<QString>
        texts;               // stored texts by column; a cell counts only when its bit in storedMask is set
    uint64_t storedMask = 0; // columns from 64 on count as stored whenever texts reaches them
    std::optional<ItemColors> colors;
    int32_t tag = -1; // the row model's scratch slot while a batch follows persistent indexes

    bool HasText(int column) const
    {
        return column >= 0 && size_t(column) < texts.size() && (column >= 64 || (storedMask >> column) & 1);
    }
};
static_assert(sizeof(ListRow) == sizeof(RowPayload) + sizeof(std::vector<QString>) + sizeof(uint64_t) +
                                     sizeof(std::optional<ItemColors>) + sizeof(int32_t),
              "ListRow pays for padding");

} // namespace corvale
