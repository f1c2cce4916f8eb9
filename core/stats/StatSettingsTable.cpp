#include "core/stats/StatSettingsTable.h"

namespace corvale {

StatSettingsTable::StatSettingsTable(StatSettings& settings, StatColors& colors, StatViewOptions& options)
    : m_entries{
          {"General.TCP", REG_BINARY, &settings.show[StatTcp]},
          {"General.UDP", REG_BINARY, &settings.show[StatUdp]},
          {"General.IP", REG_BINARY, &settings.show[StatIp]},
          {"General.ICMP", REG_BINARY, &settings.show[StatIcmp]},
          {kStatAutoRefreshValue, REG_BINARY, &settings.autoRefresh},
          {"General.Ticks", REG_BINARY, &settings.ticks},
          {kStatColumnWidthValue, REG_BINARY, &options.columnWidths},
          {"ListCtrl.Select a full row", REG_BINARY, &options.fullRow},
          {"ListCtrl.Gridlines", REG_BINARY, &options.gridlines},
          {"Color.TCP.text", REG_BINARY, &colors.text[StatTcp]},
          {"Color.TCP.back", REG_BINARY, &colors.back[StatTcp]},
          {"Color.UDP.text", REG_BINARY, &colors.text[StatUdp]},
          {"Color.UDP.back", REG_BINARY, &colors.back[StatUdp]},
          {"Color.IP.text", REG_BINARY, &colors.text[StatIp]},
          {"Color.IP.back", REG_BINARY, &colors.back[StatIp]},
          {"Color.ICMP.text", REG_BINARY, &colors.text[StatIcmp]},
          {"Color.ICMP.back", REG_BINARY, &colors.back[StatIcmp]},
      }
{
}

void StatSettingsTable::Read(Registry& reg)
{
    ReadSettings(reg, kStatisticsKey, m_entries);
}

bool StatSettingsTable::Write(Registry& reg, const std::string& name) const
{
    for (const SettingEntry& entry : m_entries) {
        if (name == entry.name) {
            WriteSetting(reg, kStatisticsKey, entry);
            return true;
        }
    }
    return false;
}

void StatSettingsTable::WriteAll(Registry& reg) const
{
    WriteSettings(reg, kStatisticsKey, m_entries);
}

} // namespace corvale
