// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/MenuResources.h"

#include "core/shared/CommandIds.h"

#include <algorithm>
#include <array>
#include <map>

namespace corvale {

namespace {

// Holds the menus, toolbar, view bar and command prompts as fixed data and answers lookups on
// them. Cmd, Sep and Sub build nested MenuItem values, which the build functions assemble once
// into function-local statics, so the accessors can hand out references and pointers that stay
// valid while the program runs. The command id ties the parts together: AllCommandIds gathers the
// ids from the menus, toolbar and view bar, and PromptFor looks up the texts of one id. Some
// tables match each other by position or by key and have to be changed together.
MenuItem Cmd(const char* caption, int id)
{
    return {MenuItem::Command, caption, id, {}};
}

// A default MenuItem is already a separator: its kind starts as Separator and its id as 0.
MenuItem Sep()
{
    return {};
}

// A submenu gets id 0 because it sends no command itself; CollectIds descends into its items
// instead of taking its id. The items are taken by value and moved, so a nested list is not copied
// again here.
MenuItem Sub(const char* caption, std::vector<MenuItem> items)
{
    return {MenuItem::Submenu, caption, 0, std::move(items)};
}

// The shortcut after a tab is literal text. Rebinding a command through CShortcutTable leaves
// these captions as they are, so a changed default has to be edited here as well.
std::vector<MenuItem> BuildMainMenu()
{
    return {
        Sub("&File", {Cmd("&Open...\tCtrl+O", ID_FILE_OPEN), Cmd("&Save\tCtrl+S", ID_FILE_SAVE), Sep(),
                      Cmd("&Logging...\tCtrl+L", ID_LOGGING), Sep(), Cmd("E&xit", ID_APP_EXIT)}),
        Sub("&View", {Sub("Connections", {Cmd("&TCP", ID_CONN_TCP), Cmd("&UDP", ID_CONN_UDP), Sep(),
                                          Cmd("IPv&6", ID_CONN_IPV6)}),
                      Sub("Statictics", {Cmd("&TCP", ID_STAT_TCP), Cmd("&UDP", ID_STAT_UDP),
                                         Cmd("I&P", ID_STAT_IP), Cmd("I&CMP", ID_STAT_ICMP)}),
                      Sub("System", {Cmd("&Network", ID_SYS_NETWORK), Cmd("&Adapters", ID_SYS_ADAPTERS),
                                     Cmd("&Interface", ID_SYS_INTERFACE), Cmd("&Routes", ID_SYS_ROUTES),
                                     Cmd("AR&P", ID_SYS_ARP)}),
                      Sep(), Cmd("&Toolbar", ID_VIEW_TOOLBAR), Cmd("&Status Bar", ID_VIEW_STATUS_BAR),
                      Cmd("View Bar", ID_VIEW_VIEWBAR)}),
        Sub("&Process",
            {Cmd("&Refresh\tF5", ID_REFRESH), Sep(),
             Sub("Monitor", {Cmd("&Open...", ID_MONITOR_OPEN), Cmd("&Add...", ID_MONITOR_ADD),
                             Cmd("&Remove...", ID_MONITOR_REMOVE), Sep(), Cmd("&Enable", ID_MONITOR_ENABLE)}),
             Sub("Filter", {Cmd("&Open...", ID_FILTER_OPEN), Cmd("&Add...", ID_FILTER_ADD), Sep(),
                            Cmd("&Enabled", ID_FILTER_ENABLE)}),
             Sep(), Cmd("&Close Connection\tF8", ID_CLOSE_CONNECTION), Cmd("Pr&operty\tF3", ID_CONN_PROPERTY),
             Sep(), Cmd("&Ping\tAlt+4", ID_VIEW_PING), Cmd("&Tracer\tAlt+5", ID_VIEW_TRACER)}),
        Sub("&Manage", {Cmd("IP &Configuration", ID_MANAGE_IPCONFIG), Cmd("&ARP Cache", ID_MANAGE_ARP),
                        Cmd("IP &Route", ID_MANAGE_ROUTE)}),
        Sub("S&ettings",
            {Cmd("&Connections", ID_SETTINGS_CONNECTIONS), Cmd("&Statistics", ID_SETTINGS_STATISTICS),
             Cmd("&System", ID_SETTINGS_SYSTEM), Sep(), Cmd("&Options...", ID_OPTIONS)}),
        Sub("&Help", {Cmd("&Contents\tF1", ID_HELP_CONTENTS), Cmd("&Frequently Asked Questions", ID_HELP_FAQ),
                      Cmd("&Technical Support", ID_HELP_SUPPORT), Sep(), Cmd("&About...", ID_APP_ABOUT)}),
    };
}

// Shared by the ping and tracer popups, so both offer the same two formats under the same ids.
// Each call returns a new vector that Sub can move from.
std::vector<MenuItem> SaveSubmenu()
{
    return {Cmd("As Text ...", ID_SAVE_AS_TEXT), Cmd("As HTML ...", ID_SAVE_AS_HTML)};
}

// Each menu is stored under its resource number. Assigning to a number twice would silently
// replace the earlier menu, and a number added here must also go into kPopupResources, or
// AllCommandIds does not visit that menu.
std::map<int, MenuItem> BuildPopupMenus()
{
    std::map<int, MenuItem> menus;
    // This menu, kPopupStatDrop and kPopupSysDrop are the ones ToolbarDropDownMenu returns for the
    // toolbar's drop-down buttons.
    menus[kPopupConnectDrop] = Sub("", {Cmd("TCP", ID_CONN_TCP), Cmd("UDP", ID_CONN_UDP)});
    // Refresh uses the same id in the connection, statistics and system popups, while Auto Refresh
    // has one id for connections and another for statistics, so those two can be switched
    // independently.
    menus[kPopupConnView] = Sub(
        "", {Cmd("Auto Refresh", ID_CONN_AUTO_REFRESH), Cmd("Refresh\tF5", ID_REFRESH), Sep(),
             Cmd("Connections\tAlt+1", ID_CONN_ALL), Cmd("&Close Connection\tF8", ID_CLOSE_CONNECTION), Sep(),
             Cmd("TCP", ID_CONN_TCP), Cmd("UDP", ID_CONN_UDP), Sep(),
             Sub("Monitor", {Cmd("&Open...", ID_MONITOR_OPEN), Cmd("&Add...", ID_MONITOR_ADD),
                             Cmd("Remove...", ID_MONITOR_REMOVE), Sep(), Cmd("&Enabled", ID_MONITOR_ENABLE)}),
             Sub("Filter", {Cmd("&Open...", ID_FILTER_OPEN), Cmd("&Add...", ID_FILTER_ADD), Sep(),
                            Cmd("&Enabled", ID_FILTER_ENABLE)}),
             Sub("Send To", {Cmd("Ping", ID_SEND_TO_PING), Cmd("Tracer", ID_SEND_TO_TRACER)}), Sep(),
             Cmd("Property\tF3", ID_CONN_PROPERTY), Cmd("Settings", ID_SETTINGS_CONNECTIONS)});
    // Start and Clear have the same ids here as in the tracer popup, so the id alone does not tell
    // which tool is meant. Only the command that hands an address to the other tool differs:
    // ID_PING_TO_TRACER here, ID_TRACER_TO_PING there.
    menus[kPopupPingView] =
        Sub("", {Cmd("&Start\tAlt+S", ID_TOOL_START), Cmd("&Clear\tAlt+C", ID_TOOL_CLEAR), Sep(),
                 Cmd("&Tracer", ID_PING_TO_TRACER), Sep(), Sub("Save", SaveSubmenu())});
    menus[kPopupStatDrop] = Sub("", {Cmd("TCP", ID_STAT_TCP), Cmd("UDP", ID_STAT_UDP), Cmd("IP", ID_STAT_IP),
                                     Cmd("ICMP", ID_STAT_ICMP)});
    menus[kPopupStatView] =
        Sub("", {Cmd("Auto Refresh", ID_STAT_AUTO_REFRESH), Cmd("Refresh\tF5", ID_REFRESH), Sep(),
                 Cmd("Statistics\tAlt+2", ID_STAT_ALL), Sep(), Cmd("TCP", ID_STAT_TCP),
                 Cmd("UDP", ID_STAT_UDP), Cmd("IP", ID_STAT_IP), Cmd("ICMP", ID_STAT_ICMP), Sep(),
                 Cmd("Settings", ID_SETTINGS_STATISTICS)});
    menus[kPopupSysView] =
        Sub("", {Cmd("Refresh\tF5", ID_REFRESH), Sep(), Cmd("System\tAlt+3", ID_SYS_ALL),
                 Sub("&Manage", {Cmd("IP &Configuration", ID_MANAGE_IPCONFIG),
                                 Cmd("&ARP Cache", ID_MANAGE_ARP), Cmd("IP &Route", ID_MANAGE_ROUTE)}),
                 Sep(), Cmd("Network", ID_SYS_NETWORK), Cmd("Adapters", ID_SYS_ADAPTERS),
                 Cmd("Interface", ID_SYS_INTERFACE), Cmd("ARP", ID_SYS_ARP), Cmd("Routes", ID_SYS_ROUTES),
                 Sep(), Cmd("Settings", ID_SETTINGS_SYSTEM)});
    menus[kPopupSysDrop] = Sub("", {Cmd("&Network", ID_SYS_NETWORK), Cmd("&Adapters", ID_SYS_ADAPTERS),
                                    Cmd("&Interface", ID_SYS_INTERFACE), Cmd("&Routes", ID_SYS_ROUTES),
                                    Cmd("AR&P", ID_SYS_ARP)});
    menus[kPopupTray] = Sub("", {Cmd("Restore", ID_TRAY_RESTORE), Sep(),
                                 Sub("Open", {Cmd("Connections", ID_CONN_ALL), Cmd("Statistics", ID_STAT_ALL),
                                              Cmd("Network", ID_SYS_ALL), Sep(), Cmd("Ping", ID_VIEW_PING),
                                              Cmd("TraceRoute", ID_VIEW_TRACER)}),
                                 Sep(), Cmd("Options", ID_OPTIONS), Sep(), Cmd("Help", ID_HELP_CONTENTS),
                                 Cmd("About...", ID_APP_ABOUT), Sep(), Cmd("Exit", ID_APP_EXIT)});
    menus[kPopupTracerView] =
        Sub("", {Cmd("&Start\tAlt+S", ID_TOOL_START), Cmd("&Clear\tAlt+C", ID_TOOL_CLEAR), Sep(),
                 Cmd("&Ping", ID_TRACER_TO_PING), Sep(), Sub("Save", SaveSubmenu())});
    return menus;
}

// The map is built on the first call and is const afterwards. Returning a reference to this one
// object also matters to PopupMenu, which compares iterators taken from two separate calls.
const std::map<int, MenuItem>& PopupMenus()
{
    static const std::map<int, MenuItem> menus = BuildPopupMenus();
    return menus;
}

// Walks the tree depth first and appends each new command id, so ids come out in the order a
// reader meets them. The caller's vector is searched and extended, not cleared, which lets
// AllCommandIds run several menus through it without duplicates.
void CollectIds(const std::vector<MenuItem>& items, std::vector<int>& ids)
{
    for (const MenuItem& item : items) {
        // Separators match neither branch and add nothing. The recursion is needed because
        // commands sit at several depths, such as TCP under View, Connections.
        if (item.kind == MenuItem::Submenu)
            CollectIds(item.items, ids);
        else if (item.kind == MenuItem::Command && std::find(ids.begin(), ids.end(), item.id) == ids.end())
            ids.push_back(item.id);
    }
}

// Does for plain ids what CollectIds does for menu items. Zero is dropped because it marks a
// toolbar separator or an empty view bar cell, not a command.
void AddId(std::vector<int>& ids, int id)
{
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// Each text is the status prompt, optionally followed by a newline and the tooltip; PromptFor does
// the splitting. A map holds one text per id, so a repeated key would lose one of its texts
// without an error.
const std::map<int, const char*>& PromptTexts()
{
    static const std::map<int, const char*> texts = {
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_LOGGING, "Configure connections logging\nLogging"},
        {ID_APP_EXIT, "Quit the application\nExit"},
        {ID_CONN_TCP, "View and update TCP connections\nView TCP"},
        {ID_CONN_UDP, "View and update UDP connections\nView UDP"},
        {ID_CONN_IPV6, "Show or hide IPv6 connections\nIPv6"},
        {ID_STAT_TCP, "View TCP statistics\nTCP"},
        {ID_STAT_UDP, "View UDP statistics\nUDP"},
        {ID_STAT_IP, "View IP statistics\nIP"},
        {ID_STAT_ICMP, "View ICMP statistics\nICMP"},
        {ID_SYS_NETWORK, "Show network configuration\nNetwork"},
        {ID_SYS_ADAPTERS, "Show adapters configuration"},
        {ID_SYS_INTERFACE, "Show network interfaces"},
        {ID_SYS_ROUTES, "Show IP routing table"},
        {ID_SYS_ARP, "Show ARP cache"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {ID_VIEW_VIEWBAR, "Show or hide View Bar\nShow or hide"},
        {ID_REFRESH, "Refresh active screen\nRefresh"},
        {ID_MONITOR_OPEN, "Open monitor\nOpen"},
        {ID_MONITOR_ADD, "Add selected connections to monitor\nAdd to Monitor"},
        {ID_MONITOR_REMOVE, "Remove selected connections from monitor\nRemove connections"},
        {ID_MONITOR_ENABLE, "Enable or disable monitoring\nEnable"},
        {ID_FILTER_OPEN, "Open filter\nOpen"},
        {ID_FILTER_ADD, "Add selected connections to filter\nAdd"},
        {ID_FILTER_ENABLE, "Enable or disable filter"},
        {ID_CLOSE_CONNECTION, "Closes established TCP connection\nClose"},
        {ID_CONN_PROPERTY, "Show connections properties"},
        {ID_VIEW_PING, "Ping host\nPing"},
        {ID_VIEW_TRACER, "Trace route to a host\nTracer"},
        {ID_MANAGE_IPCONFIG, "IP configuration manager\nIpConfig"},
        {ID_MANAGE_ARP, "APR cache manger\nARP cache"},
        {ID_MANAGE_ROUTE, "IP route manager\nIP route"},
        {ID_SETTINGS_CONNECTIONS, "Connections settings"},
        {ID_SETTINGS_STATISTICS, "Statistics settings"},
        {ID_SETTINGS_SYSTEM, "System settings"},
        {ID_OPTIONS, "Program options\nOptions"},
        {ID_HELP_CONTENTS, "Display help for currrent task"},
        {ID_HELP_FAQ, "Visit Corvale F.A.Q. page"},
        {ID_HELP_SUPPORT, "Read about Technical Support"},
        {ID_CONN_AUTO_REFRESH, "Enable or disable Auto Refresh\nAuto Refresh"},
        {ID_STAT_AUTO_REFRESH, "Enable or disable Auto Refresh\nAuto Refresh"},
        {ID_CONN_ALL, "Display list of network connections\nConnections"},
        {ID_SEND_TO_PING, "Send remote address to Ping\nPing"},
        {ID_SEND_TO_TRACER, "Send remote address to Tracer\nTracer"},
        {ID_TOOL_START, "Start or stop process"},
        {ID_TOOL_CLEAR, "Clear all items"},
        {ID_PING_TO_TRACER, "Send selected IP address to Tracer\nTracer"},
        {ID_TRACER_TO_PING, "Send selected IP address to Ping\nPing"},
        {ID_SAVE_AS_TEXT, "Save a report to TXT file"},
        {ID_SAVE_AS_HTML, "Save a report to HTML file"},
        {ID_STAT_ALL, "Display protocol statistics\nStatistics"},
        {ID_SYS_ALL, "Display network configuration\nSystem"},
    };
    return texts;
}

// Slots are in display order, and the image number is independent of it: the first slot uses image
// 9 and the last one image 4. A slot marked as drop-down needs a case in ToolbarDropDownMenu,
// which otherwise returns 0 for it. Separators have a null caption, so check the id before using
// the text.
constexpr auto kToolbar = std::to_array<ToolbarSlot>({
    {ID_FILE_OPEN, false, 9, "Open"},
    {ID_FILE_SAVE, false, 0, "Save"},
    {0, false, 0, nullptr},
    {ID_CONN_ALL, true, 1, "Connect"},
    {ID_STAT_ALL, true, 2, "Statistics"},
    {ID_SYS_ALL, true, 3, "System"},
    {0, false, 0, nullptr},
    {ID_REFRESH, false, 5, "Refresh"},
    {ID_CLOSE_CONNECTION, false, 6, "Close"},
    {0, false, 0, nullptr},
    {ID_VIEW_PING, false, 7, "Ping"},
    {ID_VIEW_TRACER, false, 8, "Tracer"},
    {0, false, 0, nullptr},
    {ID_OPTIONS, false, 4, "Options"},
});

// Row: folder; column: item.
constexpr int kViewBarCommands[kViewBarFolders][kViewBarColumns] = {
    {ID_CONN_TCP, ID_CONN_UDP, ID_SETTINGS_CONNECTIONS, 0, 0, 0},
    {ID_STAT_TCP, ID_STAT_UDP, ID_STAT_IP, ID_STAT_ICMP, ID_SETTINGS_STATISTICS, 0},
    {ID_SYS_NETWORK, ID_SYS_ADAPTERS, ID_SYS_INTERFACE, ID_SYS_ROUTES, ID_SYS_ARP, ID_SETTINGS_SYSTEM},
    {ID_VIEW_PING, ID_VIEW_TRACER, 0, 0, 0, 0},
};

// Each number here must have a menu in BuildPopupMenus, because AllCommandIds dereferences the
// lookup result without a null test. The size is written out: removing an entry without lowering
// the 9 would leave a trailing 0, for which there is no menu.
constexpr std::array<int, 9> kPopupResources = {
    kPopupConnectDrop, kPopupConnView, kPopupPingView, kPopupStatDrop,   kPopupStatView,
    kPopupSysView,     kPopupSysDrop,  kPopupTray,     kPopupTracerView,
};

} // namespace

// Built on the first call, then shared by all callers. The elements are the top-level submenus
// themselves, with no root item around them.
const std::vector<MenuItem>& MainMenu()
{
    static const std::vector<MenuItem> menu = BuildMainMenu();
    return menu;
}

// The pointer refers into the static map, so the caller must not free it. kMainMenu is not a key
// of that map, so asking for 128 gives null.
const MenuItem* PopupMenu(int resource)
{
    const auto it = PopupMenus().find(resource);
    return it != PopupMenus().end() ? &it->second : nullptr;
}

std::span<const int> PopupMenuResources()
{
    return kPopupResources;
}

// The order of the passes decides the order of the result: main menu, popups, toolbar, view bar.
// An id met again later keeps its first position; ID_REFRESH, for example, stays where the Process
// menu put it although popups and the toolbar repeat it.
std::vector<int> AllCommandIds()
{
    std::vector<int> ids;
    CollectIds(MainMenu(), ids);
    // Popups add the commands that the main menu does not have, such as ID_CONN_ALL, ID_TOOL_START
    // and ID_TRAY_RESTORE.
    for (int resource : kPopupResources)
        CollectIds(PopupMenu(resource)->items, ids);
    // Separator slots pass id 0, which AddId ignores.
    for (const ToolbarSlot& slot : kToolbar)
        AddId(ids, slot.id);
    for (const auto& row : kViewBarCommands) {
        for (int id : row)
            AddId(ids, id);
    }
    return ids;
}

// For ID_FILE_OPEN this gives the prompt "Open an existing document" and the tooltip "Open".
CommandPrompt PromptFor(int id)
{
    const auto it = PromptTexts().find(id);
    if (it == PromptTexts().end())
        return {};
    const std::string text = it->second;
    const size_t newline = text.find('\n');
    // A text without a newline is all prompt, so ID_SYS_ARP yields "Show ARP cache" and an empty
    // tooltip.
    if (newline == std::string::npos)
        return {text, {}};
    // The + 1 skips the newline, so it ends up in neither part.
    return {text.substr(0, newline), text.substr(newline + 1)};
}

std::span<const ToolbarSlot> ToolbarSlots()
{
    return kToolbar;
}

// The cases are the three toolbar slots whose dropDown flag is true. Zero can mean "no menu"
// because no popup resource has that number.
int ToolbarDropDownMenu(int id)
{
    switch (id) {
    case ID_CONN_ALL:
        return kPopupConnectDrop;
    case ID_STAT_ALL:
        return kPopupStatDrop;
    case ID_SYS_ALL:
        return kPopupSysDrop;
    default:
        return 0;
    }
}

// The folders and items must stay in the same order as the rows and columns of kViewBarCommands,
// since ViewBarCommand finds a command by position alone. Item 2 of folder 1 is BarIp here and
// ID_STAT_IP there; moving just one of them would make a click send another command.
const std::vector<ViewBarFolder>& ViewBarFolders()
{
    using enum SettingsText;
    // Image numbers follow a different numbering from the toolbar's: Ping is 9 here and 7 there.
    // Items with the same caption share an image, as the three BarSettings items do with 11.
    static const std::vector<ViewBarFolder> folders = {
        {BarConnections, {{BarTcp, 0}, {BarUdp, 1}, {BarSettings, 11}}},
        {BarStatistics, {{BarTcp, 0}, {BarUdp, 1}, {BarIp, 2}, {BarIcmp, 3}, {BarSettings, 11}}},
        {BarSystem,
         {{BarNetwork, 4},
          {BarAdapters, 5},
          {BarInterface, 6},
          {BarRoutes, 7},
          {BarArp, 8},
          {BarSettings, 11}}},
        {BarUtilities, {{BarPing, 9}, {BarTracer, 10}}},
    };
    return folders;
}

// Folder 3 has two items, so (3, 1) gives ID_VIEW_TRACER and (3, 2) gives the 0 that fills the
// rest of the row.
int ViewBarCommand(int folder, int item)
{
    // Both indexes are signed, so a negative value such as -1 for "nothing hit" has to be caught
    // as well as one past the end.
    if (folder < 0 || folder >= kViewBarFolders || item < 0 || item >= kViewBarColumns)
        return 0;
    return kViewBarCommands[folder][item];
}

} // namespace corvale
