// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"
#include "core/sys/SysTypes.h"

namespace corvale {

// Every stored value of the system view (the "System" section, all binary).
class SysSettingsTable : public SettingsTable
{
public:
    SysSettingsTable(SysSettings& settings, SysColors& colors, SysViewOptions& options);
};

} // namespace corvale
