// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ShortcutCommands.h"

#include "core/app/VirtualKeys.h"
#include "core/shared/CommandIds.h"

#include <array>

namespace corvale {

namespace {

// Lists the commands whose shortcuts can be edited and implements the editor's working copy of
// them. A ShortcutEditor reads the current combinations from a CShortcutTable, changes only its
// own pending list, and writes to a table when Apply is called. Position i in the pending list
// always belongs to kCommands[i], so the two must keep the same length and order.
constexpr uint8_t kFunctionKey = FVIRTKEY | FNOINVERT;
constexpr uint8_t kCtrlKey = FVIRTKEY | FNOINVERT | FCONTROL;
constexpr uint8_t kAltKey = FVIRTKEY | FNOINVERT | FALT;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F8 = 0x77;

// Gives flags 0 and key 0, the pair that also stands for a removed shortcut.
constexpr ShortcutCommand None(const char* name, uint16_t id)
{
    return {name, id, 0, 0};
}

// The order is the index that callers pass to the editor, so inserting a row shifts the commands
// after it.
constexpr auto kCommands = std::to_array<ShortcutCommand>({
    {"File.Open", ID_FILE_OPEN, kCtrlKey, 'O'},
    {"File.Save", ID_FILE_SAVE, kCtrlKey, 'S'},
    {"File.Logging", ID_LOGGING, kCtrlKey, 'L'},
    {"File.Exit", ID_APP_EXIT, kCtrlKey, 'Q'},
    {"View.Connections", ID_CONN_ALL, kAltKey, '1'},
    None("View.Connections.TCP", ID_CONN_TCP),
    None("View.Connections.UDP", ID_CONN_UDP),
    {"View.Statistics", ID_STAT_ALL, kAltKey, '2'},
    None("View.Statistics.TCP", ID_STAT_TCP),
    None("View.Statistics.UDP", ID_STAT_UDP),
    None("View.Statistics.IP", ID_STAT_IP),
    None("View.Statistics.ICMP", ID_STAT_ICMP),
    {"View.System", ID_SYS_ALL, kAltKey, '3'},
    None("View.System.Network", ID_SYS_NETWORK),
    None("View.System.Adapters", ID_SYS_ADAPTERS),
    None("View.System.Interface", ID_SYS_INTERFACE),
    None("View.System.Routes", ID_SYS_ROUTES),
    None("View.System.ARP", ID_SYS_ARP),
    None("View.Toolbar", ID_VIEW_TOOLBAR),
    None("View.Status Bar", ID_VIEW_STATUS_BAR),
    {"Process.Refresh", ID_REFRESH, kFunctionKey, VK_F5},
    None("Process.Monitor.Open", ID_MONITOR_OPEN),
    None("Process.Monitor.Add", ID_MONITOR_ADD),
    None("Process.Monitor.Remove", ID_MONITOR_REMOVE),
    None("Process.Monitor.Enable", ID_MONITOR_ENABLE),
    None("Process.Filter.Open", ID_FILTER_OPEN),
    None("Process.Filter.Add", ID_FILTER_ADD),
    None("Process.Filter.Enable", ID_FILTER_ENABLE),
    {"Process.Close Connection", ID_CLOSE_CONNECTION, kFunctionKey, VK_F8},
    {"Process.Property", ID_CONN_PROPERTY, kFunctionKey, VK_F3},
    {"Process.Ping", ID_VIEW_PING, kAltKey, '4'},
    {"Process.Tracer", ID_VIEW_TRACER, kAltKey, '5'},
    None("Manage.IP Configuration", ID_MANAGE_IPCONFIG),
    None("Manage.ARP Cache", ID_MANAGE_ARP),
    None("Manage.IP Route", ID_MANAGE_ROUTE),
    None("Settings.Connections", ID_SETTINGS_CONNECTIONS),
    None("Settings.Statistics", ID_SETTINGS_STATISTICS),
    None("Settings.System", ID_SETTINGS_SYSTEM),
    None("Settings.Options", ID_OPTIONS),
    None("Help.Frequently Asked Questions", ID_HELP_FAQ),
    None("Help.Technical Support", ID_HELP_SUPPORT),
    None("Help.About", ID_APP_ABOUT),
});
// Stops the build when a row is added or lost without this count being revised.
static_assert(kCommands.size() == 42);

} // namespace

std::span<const ShortcutCommand> ShortcutCommands()
{
    return kCommands;
}

// The pending list is sized once here and never grows or shrinks.
ShortcutEditor::ShortcutEditor(const CShortcutTable& table) : m_pending(kCommands.size())
{
    for (size_t i = 0; i < kCommands.size(); ++i) {
        Pending& p = m_pending[i];
        // FindShortcut writes straight into the pending slot; a command without an entry ends up
        // with flags 0 and key 0.
        if (!table.FindShortcut(kCommands[i].id, p.flags, p.key))
            p = {};
    }
}

// An index of 42 or more throws std::out_of_range, here and in Remove and KeyText.
void ShortcutEditor::Assign(size_t index, uint8_t flags, uint16_t key)
{
    m_pending.at(index) = {flags, key};
}

void ShortcutEditor::Remove(size_t index)
{
    m_pending.at(index) = {};
}

// Overwrites every pending combination, including ones just assigned; tables stay untouched until
// Apply.
void ShortcutEditor::Default()
{
    for (size_t i = 0; i < kCommands.size(); ++i)
        m_pending[i] = {kCommands[i].defaultFlags, kCommands[i].defaultKey};
}

std::string ShortcutEditor::KeyText(size_t index) const
{
    const Pending& p = m_pending.at(index);
    return CShortcutTable::GetKeyText(p.flags, p.key);
}

// SetShortcut appends an entry for a command that has none. The built-in table has 13 entries, 11
// of them for listed commands, so applying to it adds 31 and leaves 44.
void ShortcutEditor::Apply(CShortcutTable& table) const
{
    for (size_t i = 0; i < kCommands.size(); ++i)
        table.SetShortcut(kCommands[i].id, m_pending[i].flags, m_pending[i].key);
}

} // namespace corvale
