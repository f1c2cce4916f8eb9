// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"
#include "core/shared/SettingsTable.h"

#include <cstdint>
#include <vector>

namespace corvale {

// The owner and traffic columns, stored in the view's section beside its other list values; the
// six columns' widths stay in their own value as they are.
inline constexpr const char* kConnExtraColumnsValue = "ListCtrl.Extra columns";
inline constexpr const char* kConnExtraWidthsValue = "ListCtrl.Extra column width";

// The stored values as they are written: which extra columns are shown (a DWORD, one bit per
// column from PID on, none by default) and their widths (24 bytes, six 32-bit widths).
struct ConnColumnValues
{
    uint32_t shown = 0;
    std::vector<int32_t> widths = {60, 110, 80, 80, 80, 80};

    // Bits of no column are left out.
    ConnExtraColumns Shown() const { return shown & kConnAllExtraColumns; }
    int32_t Width(int column) const;
};

class ConnColumnSettingsTable : public SettingsTable
{
public:
    explicit ConnColumnSettingsTable(ConnColumnValues& values);
};

} // namespace corvale
