#pragma once

#include "core/shared/SettingsTable.h"
#include "core/sys/SysTypes.h"

namespace corvale {

// Written on its own whenever the user finishes dragging a column border.
inline constexpr const char* kSysColumnWidthValue = kColumnWidthValue;

// Every stored value of the system view (the "System" section, all binary).
class SysSettingsTable : public SettingsTable
{
public:
    SysSettingsTable(SysSettings& settings, SysColors& colors, SysViewOptions& options);
};

} // namespace corvale
