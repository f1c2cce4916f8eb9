// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysSettingsTable.h"

namespace corvale {

// Binds the stored names of the system view to the fields that hold their values: the section
// flags and the two detail flags, then the entries ListEntries makes for the view options, then a
// text and a back colour for each of the five sections. The entries hold the addresses of the
// fields, not copies, so the three objects passed in must stay alive and in place while the table
// uses them. A name is the key of its stored value, so changing one cuts the field off from what
// was saved under the old name. A new field needs its own entry to be covered.
SysSettingsTable::SysSettingsTable(SysSettings& settings, SysColors& colors, SysViewOptions& options)
    : SettingsTable(kSystemKey, JoinEntries({
                                    {
                                        {"General.Network", REG_BINARY, &settings.showNetwork},
                                        {"General.Interface", REG_BINARY, &settings.showInterface},
                                        {"General.Adapter", REG_BINARY, &settings.showAdapter},
                                        {"General.Route", REG_BINARY, &settings.showRoute},
                                        {"General.ARP", REG_BINARY, &settings.showArp},
                                        {"General.IfStat", REG_BINARY, &settings.ifStat},
                                        {"General.IpInfo", REG_BINARY, &settings.ipInfo},
                                    },
                                    ListEntries(options),
                                    {
                                        {"Color.Network text", REG_BINARY, &colors.networkText},
                                        {"Color.Network back", REG_BINARY, &colors.networkBack},
                                        {"Color.Interface text", REG_BINARY, &colors.interfaceText},
                                        {"Color.Interface back", REG_BINARY, &colors.interfaceBack},
                                        {"Color.Adapter text", REG_BINARY, &colors.adapterText},
                                        {"Color.Adapter back", REG_BINARY, &colors.adapterBack},
                                        {"Color.Route text", REG_BINARY, &colors.routeText},
                                        {"Color.Route back", REG_BINARY, &colors.routeBack},
                                        {"Color.ARP text", REG_BINARY, &colors.arpText},
                                        {"Color.ARP back", REG_BINARY, &colors.arpBack},
                                    },
                                }))
{
}

} // namespace corvale
