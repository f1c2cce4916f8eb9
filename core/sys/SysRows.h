// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysTables.h"
#include "core/sys/SysTypes.h"

namespace corvale {

// The rows of one section made from the tables read for it, in list order, each in its section's
// colours or, when it reports a failure or an empty table, in the error colours.
SysRows SectionRows(SysSection section, const SysTables& tables, const SysSettings& settings,
                    const SysColors& colors);

SysRows NetworkRows(const SysTables& tables, const SysColors& colors);
SysRows AdapterRows(const SysTables& tables, const SysColors& colors);
SysRows InterfaceRows(const SysTables& tables, const SysSettings& settings, const SysColors& colors);
SysRows RouteRows(const SysTables& tables, const SysSettings& settings, const SysColors& colors);
SysRows ArpRows(const SysTables& tables, const SysColors& colors);

} // namespace corvale
