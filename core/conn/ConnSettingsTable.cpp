#include "core/conn/ConnSettingsTable.h"

namespace corvale {

ConnSettingsTable::ConnSettingsTable(ConnSettings& settings, ConnColors& colors, ConnViewOptions& options)
    : m_options(options), m_entries{
                              {"General.TCP", REG_BINARY, &settings.showTcp},
                              {"General.UDP", REG_BINARY, &settings.showUdp},
                              {"General.Convert Ports", REG_BINARY, &settings.convertPorts},
                              {"General.Auto Refresh", REG_BINARY, &settings.autoRefresh},
                              {"General.Refresh Time", REG_DWORD, &settings.refreshTime},
                              {"General.Leave Time", REG_DWORD, &settings.leaveTime},
                              {"General.Sound Play", REG_BINARY, &settings.soundPlay},
                              {"General.IPv6", REG_BINARY, &settings.showIpv6},
                              {kConnSoundFileValue, REG_SZ, &options.soundFile},
                              {kConnColumnWidthValue, REG_BINARY, &options.columnWidths},
                              {"ListCtrl.Select a full row", REG_BINARY, &options.fullRow},
                              {"ListCtrl.Gridlines", REG_BINARY, &options.gridlines},
                              {"Color.TCP text", REG_BINARY, &colors.tcpText},
                              {"Color.TCP back", REG_BINARY, &colors.tcpBack},
                              {"Color.UDP text", REG_BINARY, &colors.udpText},
                              {"Color.UDP back", REG_BINARY, &colors.udpBack},
                              {"Color.Spy text", REG_BINARY, &colors.spyText},
                              {"Color.Spy back", REG_BINARY, &colors.spyBack},
                              {"Color.New back", REG_BINARY, &colors.newBack},
                              {"Color.Removed back", REG_BINARY, &colors.removedBack},
                              {kConnMonitorEnabledValue, REG_BINARY, &settings.monitorEnabled},
                              {kConnFilterEnabledValue, REG_BINARY, &settings.filterEnabled},
                          }
{
}

std::string ConnSettingsTable::DefaultSoundFile(const std::string& programDir)
{
    std::string path = programDir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + kDefaultSoundFileName;
}

void ConnSettingsTable::Read(Registry& reg, const std::string& programDir)
{
    // Texts are never written back by the store, so an unread sound file stays empty here and is
    // replaced below; an empty stored one is replaced the same way.
    m_options.soundFile.clear();
    ReadSettings(reg, kConnectionsKey, m_entries);
    if (m_options.soundFile.empty()) {
        m_options.soundFile = DefaultSoundFile(programDir);
        Write(reg, kConnSoundFileValue);
    }
}

bool ConnSettingsTable::Write(Registry& reg, const std::string& name) const
{
    for (const SettingEntry& entry : m_entries) {
        if (name == entry.name) {
            WriteSetting(reg, kConnectionsKey, entry);
            return true;
        }
    }
    return false;
}

void ConnSettingsTable::WriteAll(Registry& reg) const
{
    WriteSettings(reg, kConnectionsKey, m_entries);
}

} // namespace corvale
