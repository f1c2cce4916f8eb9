// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsStore.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvale {

// The program options kept at the root of the settings tree; the Options sheet edits them, the rest
// of the program reads them.
struct AppOptions
{
    bool startUp = false;       // Option.General.Start Up
    bool enableSound = true;    // Option.General.Enable Sound
    bool minimize = false;      // Option.General.Minimize
    bool initFilter = false;    // Option.General.Init Filter
    bool initMonitor = false;   // Option.General.Init Monitor
    int32_t deviceId = -1;      // Option.Device ID, -1 the default output
    std::string filterFile;     // Option.Filter File
    std::string monitorFile;    // Option.Monitor File
    bool hide = false;          // Option.Interface.Hide
    bool enableBlinking = true; // Option.Interface.Enable Blinking
    bool toolbarText = true;    // Option.Interface.Toolbar Text
};

// Every option bound to its member, in the order the Options sheet stores them. The general values
// and the interface values are read at different steps of frame creation.
class AppOptionsTable
{
public:
    explicit AppOptionsTable(AppOptions& options);
    AppOptionsTable(const AppOptionsTable&) = delete;
    AppOptionsTable& operator=(const AppOptionsTable&) = delete;

    std::span<const SettingEntry> Entries() const { return m_entries; }
    std::span<const SettingEntry> GeneralEntries() const;
    std::span<const SettingEntry> InterfaceEntries() const;

    void ReadGeneral(Registry& reg) const;
    void ReadInterface(Registry& reg) const;
    void WriteAll(Registry& reg) const;

private:
    std::vector<SettingEntry> m_entries;
};

} // namespace corvale
