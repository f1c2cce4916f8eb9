// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/AppOptions.h"

namespace corvale {

namespace {
// Binds each option's registry value name and type to a member of AppOptions, so that reading and
// writing are a walk over one table. The first kGeneralCount entries are the general group and the
// rest the interface group; a general entry added to the table must go before the split and raise
// this count.
constexpr size_t kGeneralCount = 8; // Start Up .. Monitor File
}

// The entries hold the addresses of the members, so options must outlive this table.
AppOptionsTable::AppOptionsTable(AppOptions& options)
    : m_entries{
          {"Option.General.Start Up", REG_BINARY, &options.startUp},
          {"Option.General.Enable Sound", REG_BINARY, &options.enableSound},
          {"Option.General.Minimize", REG_BINARY, &options.minimize},
          {"Option.General.Init Filter", REG_BINARY, &options.initFilter},
          {"Option.General.Init Monitor", REG_BINARY, &options.initMonitor},
          {"Option.Device ID", REG_DWORD, &options.deviceId},
          {"Option.Filter File", REG_SZ, &options.filterFile},
          {"Option.Monitor File", REG_SZ, &options.monitorFile},
          {"Option.Interface.Hide", REG_BINARY, &options.hide},
          {"Option.Interface.Enable Blinking", REG_BINARY, &options.enableBlinking},
          {"Option.Interface.Toolbar Text", REG_BINARY, &options.toolbarText},
      }
{
}

std::span<const SettingEntry> AppOptionsTable::GeneralEntries() const
{
    return std::span<const SettingEntry>(m_entries).first(kGeneralCount);
}

std::span<const SettingEntry> AppOptionsTable::InterfaceEntries() const
{
    // Starts where GeneralEntries ends: 11 entries less 8 leave the last three.
    return std::span<const SettingEntry>(m_entries).subspan(kGeneralCount);
}

void AppOptionsTable::ReadGeneral(Registry& reg) const
{
    ReadSettings(reg, kRootKey, GeneralEntries());
}

void AppOptionsTable::ReadInterface(Registry& reg) const
{
    ReadSettings(reg, kRootKey, InterfaceEntries());
}

void AppOptionsTable::WriteAll(Registry& reg) const
{
    WriteSettings(reg, kRootKey, m_entries);
}

} // namespace corvale
