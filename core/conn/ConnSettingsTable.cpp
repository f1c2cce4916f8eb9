// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnSettingsTable.h"

#include <filesystem>
#include <system_error>

namespace corvale {

// Binds the stored values of the connections view to the variables that hold them, and reads and
// writes them by name through the base table. The entries carry the addresses of members of
// settings, colors and options, and m_options refers to options too, so the three objects must
// outlive the table. Read fills the variables and then settles the sound file, while
// WriteSheetValues stores one run of names from what the variables hold at that moment. A name in
// a run has to match one bound here.
ConnSettingsTable::ConnSettingsTable(ConnSettings& settings, ConnColors& colors, ConnViewOptions& options)
    : SettingsTable(kConnectionsKey, JoinEntries({
                                         {
                                             {"General.TCP", REG_BINARY, &settings.showTcp},
                                             {"General.UDP", REG_BINARY, &settings.showUdp},
                                             {"General.Convert Ports", REG_BINARY, &settings.convertPorts},
                                             {"General.Auto Refresh", REG_BINARY, &settings.autoRefresh},
                                             {"General.Refresh Time", REG_DWORD, &settings.refreshTime},
                                             {"General.Leave Time", REG_DWORD, &settings.leaveTime},
                                             {"General.Sound Play", REG_BINARY, &settings.soundPlay},
                                             {"General.IPv6", REG_BINARY, &settings.showIpv6},
                                             {kConnSoundFileValue, REG_SZ, &options.soundFile},
                                             {kConnNotifyValue, REG_BINARY, &settings.notify},
                                         },
                                         ListEntries(options),
                                         {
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
                                         },
                                     })),
      m_options(options)
{
}

namespace {

// The order here is the order of writing. General.IPv6 is bound in the constructor but belongs to
// none of the three runs, so WriteSheetValues does not store it.
constexpr const char* kGeneralRun[] = {
    "General.TCP",          "General.UDP",          "General.Convert Ports",
    "General.Auto Refresh", "General.Refresh Time", "General.Leave Time",
    "General.Sound Play",   kConnSoundFileValue,    kConnNotifyValue,
};
constexpr const char* kColourRun[] = {
    "Color.TCP text", "Color.TCP back", "Color.UDP text", "Color.UDP back",
    "Color.Spy text", "Color.Spy back", "Color.New back", "Color.Removed back",
};
constexpr const char* kListRun[] = {
    kColumnWidthValue, kFullRowValue, kGridlinesValue, kConnMonitorEnabledValue, kConnFilterEnabledValue,
};

} // namespace

std::span<const char* const> ConnSettingsTable::SheetValueNames(ConnSheetValues run)
{
    // ListAndSwitches leaves the switch and takes the return below it, so the function returns a
    // run on every path. The spans view constant arrays of static lifetime, so a caller may keep
    // one.
    switch (run) {
    case ConnSheetValues::General:
        return kGeneralRun;
    case ConnSheetValues::Colours:
        return kColourRun;
    case ConnSheetValues::ListAndSwitches:
        break;
    }
    return kListRun;
}

void ConnSettingsTable::WriteSheetValues(Registry& reg, ConnSheetValues run) const
{
    // Named so that it lives to the end of the function and spans the whole loop: nine writes for
    // General, eight for Colours, five for the list and switches. An unnamed temporary would end
    // before the first write.
    const Registry::Batch batch(reg);
    for (const char* name : SheetValueNames(run))
        Write(reg, name);
}

std::string ConnSettingsTable::DefaultSoundFile(const std::string& programDir)
{
    namespace fs = std::filesystem;
    // An empty programDir gets no slash, which gives the relative "beep.wav" and not "/beep.wav"
    // in the root directory.
    std::string beside = programDir;
    if (!beside.empty() && beside.back() != '/')
        beside += '/';
    beside += kDefaultSoundFileName;
    // A build tree has the sound beside the program, an installation under its share directory;
    // with neither there the build tree's name stays, so that the failure names a real place.
    std::error_code ec;
    // With an error_code, exists does not throw. A path that cannot be examined counts as absent,
    // and the search goes on.
    if (fs::exists(beside, ec))
        return beside;
    // For a programDir of "/opt/app/bin" this is "/opt/app/share/corvale/sounds/beep.wav":
    // lexically_normal folds the ".." in the text alone, without looking at the disk.
    const fs::path installed =
        (fs::path(programDir) / kInstalledSoundDir / kDefaultSoundFileName).lexically_normal();
    return fs::exists(installed, ec) ? installed.string() : beside;
}

void ConnSettingsTable::Read(Registry& reg, const std::string& programDir)
{
    // Texts are never written back by the store, so an unread sound file stays empty here and is
    // replaced below; an empty stored one is replaced the same way.
    m_options.soundFile.clear();
    // The two-argument Read hides the base's Read, so the call has to be qualified.
    SettingsTable::Read(reg);
    if (m_options.soundFile.empty()) {
        m_options.soundFile = DefaultSoundFile(programDir);
        // Only this one value is written. Once stored, the path is used as it is, and the default
        // is looked up again only when the value is missing or empty.
        Write(reg, kConnSoundFileValue);
    }
}

} // namespace corvale
