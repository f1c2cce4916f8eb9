// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"
#include "core/stats/StatTypes.h"

namespace corvale {

// Written on its own by the Auto Refresh command.
inline constexpr const char* kStatAutoRefreshValue = "General.Auto Refresh";

// Every stored value of the statistics view (the "Statistics" section, all binary).
class StatSettingsTable : public SettingsTable
{
public:
    StatSettingsTable(StatSettings& settings, StatColors& colors, StatViewOptions& options);
};

} // namespace corvale
