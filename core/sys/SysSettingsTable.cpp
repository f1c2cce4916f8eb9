#include "core/sys/SysSettingsTable.h"

namespace corvale {

SysSettingsTable::SysSettingsTable(SysSettings& settings, SysColors& colors, SysViewOptions& options)
    : m_entries{
          {"General.Network", REG_BINARY, &settings.showNetwork},
          {"General.Interface", REG_BINARY, &settings.showInterface},
          {"General.Adapter", REG_BINARY, &settings.showAdapter},
          {"General.Route", REG_BINARY, &settings.showRoute},
          {"General.ARP", REG_BINARY, &settings.showArp},
          {"General.IfStat", REG_BINARY, &settings.ifStat},
          {"General.IpInfo", REG_BINARY, &settings.ipInfo},
          {kSysColumnWidthValue, REG_BINARY, &options.columnWidths},
          {"ListCtrl.Select a full row", REG_BINARY, &options.fullRow},
          {"ListCtrl.Gridlines", REG_BINARY, &options.gridlines},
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
      }
{
}

void SysSettingsTable::Read(Registry& reg)
{
    ReadSettings(reg, kSystemKey, m_entries);
}

bool SysSettingsTable::Write(Registry& reg, const std::string& name) const
{
    for (const SettingEntry& entry : m_entries) {
        if (name == entry.name) {
            WriteSetting(reg, kSystemKey, entry);
            return true;
        }
    }
    return false;
}

void SysSettingsTable::WriteAll(Registry& reg) const
{
    WriteSettings(reg, kSystemKey, m_entries);
}

} // namespace corvale
