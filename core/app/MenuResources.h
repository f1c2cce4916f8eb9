// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/TextCatalogs.h"

#include <span>
#include <string>
#include <vector>

namespace corvale {

// One entry of a menu: a command, a separator or a submenu. A caption's text after a tab is the
// shortcut shown at the right.
struct MenuItem
{
    enum Kind
    {
        Command,
        Separator,
        Submenu
    };
    Kind kind = Separator;
    std::string caption;
    int id = 0;
    std::vector<MenuItem> items; // a submenu's entries
};

// Menu resources: the main menu's top-level submenus, and the popup menus (each one submenu).
inline constexpr int kMainMenu = 128;
inline constexpr int kPopupConnectDrop = 154;
inline constexpr int kPopupConnView = 155;
inline constexpr int kPopupPingView = 156;
inline constexpr int kPopupStatDrop = 157;
inline constexpr int kPopupStatView = 158;
inline constexpr int kPopupSysView = 159;
inline constexpr int kPopupSysDrop = 160;
inline constexpr int kPopupTray = 161;
inline constexpr int kPopupTracerView = 162;

const std::vector<MenuItem>& MainMenu();
// The submenu of popup resource 154 to 162; null for another number.
const MenuItem* PopupMenu(int resource);
std::span<const int> PopupMenuResources();

// Every command id that a menu, the toolbar or the view bar sends, each once, in first-seen order.
std::vector<int> AllCommandIds();

// The status prompt and the tooltip of a command (its resource string split at the newline).
struct CommandPrompt
{
    std::string prompt;
    std::string tooltip;
};
// Empty texts for an id without a string.
CommandPrompt PromptFor(int id);
inline constexpr const char* kIdleStatusText = "For help, press F1.";

// The toolbar's 14 slots; id 0 is a separator.
struct ToolbarSlot
{
    int id;
    bool dropDown;
    int image;
    const char* caption;
};
std::span<const ToolbarSlot> ToolbarSlots();
// The popup resource of a drop-down button's arrow, 0 when the command has none.
int ToolbarDropDownMenu(int id);

// The view bar: four folders, their items (captions from the settings text catalog) and the command
// of each cell.
struct ViewBarItem
{
    SettingsText caption;
    int image;
};
struct ViewBarFolder
{
    SettingsText caption;
    std::vector<ViewBarItem> items;
};
inline constexpr int kViewBarFolders = 4;
inline constexpr int kViewBarColumns = 6;
const std::vector<ViewBarFolder>& ViewBarFolders();
// The command of item `item` in folder `folder`; 0 for an empty cell or an index outside the table.
int ViewBarCommand(int folder, int item);

} // namespace corvale
