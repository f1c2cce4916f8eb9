#pragma once

#include "core/shared/ItemColors.h"
#include "gui/widgets/RowPayload.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvale {

// One row of a report list as the row model stores it.
struct ListRow
{
    std::optional<ItemColors> colors;
    RowPayload payload;
    std::vector<QString>
        texts;               // stored texts by column; a cell counts only when its bit in storedMask is set
    uint64_t storedMask = 0; // columns from 64 on count as stored whenever texts reaches them
    int32_t tag = -1;        // the row model's scratch slot while a batch follows persistent indexes

    bool HasText(int column) const
    {
        return column >= 0 && size_t(column) < texts.size() && (column >= 64 || (storedMask >> column) & 1);
    }
};

} // namespace corvale
