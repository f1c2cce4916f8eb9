// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatSettingsTable.h"

namespace corvale {

// Ties each stored value name of the statistics view to the field that holds it, and hands the
// whole list to the SettingsTable base. The list is joined from three parts: the General values,
// the entries ListEntries makes for the list options, and a text and background colour per
// protocol. Entries carry addresses of fields, not copies, so the three objects passed in must
// stay alive and in place while the entries are in use. Names and fields are paired by hand, so a
// new protocol or setting needs its own entry here.
StatSettingsTable::StatSettingsTable(StatSettings& settings, StatColors& colors, StatViewOptions& options)
    : SettingsTable(kStatisticsKey, JoinEntries({
                                        {
                                            {"General.TCP", REG_BINARY, &settings.show[StatTcp]},
                                            {"General.UDP", REG_BINARY, &settings.show[StatUdp]},
                                            {"General.IP", REG_BINARY, &settings.show[StatIp]},
                                            {"General.ICMP", REG_BINARY, &settings.show[StatIcmp]},
                                            {kStatAutoRefreshValue, REG_BINARY, &settings.autoRefresh},
                                            {"General.Ticks", REG_BINARY, &settings.ticks},
                                        },
                                        ListEntries(options),
                                        {
                                            {"Color.TCP.text", REG_BINARY, &colors.text[StatTcp]},
                                            {"Color.TCP.back", REG_BINARY, &colors.back[StatTcp]},
                                            {"Color.UDP.text", REG_BINARY, &colors.text[StatUdp]},
                                            {"Color.UDP.back", REG_BINARY, &colors.back[StatUdp]},
                                            {"Color.IP.text", REG_BINARY, &colors.text[StatIp]},
                                            {"Color.IP.back", REG_BINARY, &colors.back[StatIp]},
                                            {"Color.ICMP.text", REG_BINARY, &colors.text[StatIcmp]},
                                            {"Color.ICMP.back", REG_BINARY, &colors.back[StatIcmp]},
                                        },
                                    }))
{
}

} // namespace corvale
