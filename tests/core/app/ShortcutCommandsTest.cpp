// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ShortcutCommands.h"

#include "core/app/VirtualKeys.h"
#include "core/shared/CommandIds.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Tests the list of commands whose shortcuts can be edited, the editor that holds their pending
// combinations, and the table that turns a key press into a command. The editor addresses commands
// by their position in ShortcutCommands(), so the tests look positions up by name here; an unknown
// name records a failure and yields position 0. Edits reach the table through Apply, and their
// effect is then read from the table's entries, its translation of key presses, or a second editor
// built on it.
size_t IndexOf(const char* name)
{
    const auto commands = ShortcutCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        if (std::string(commands[i].name) == name)
            return i;
    }
    ADD_FAILURE() << name << " is not listed";
    return 0;
}

TEST(ShortcutCommands, FortyTwoCommandsOnceEachWithoutStartStopAndClear)
{
    const auto commands = ShortcutCommands();
    ASSERT_EQ(commands.size(), 42u);
    // A set drops duplicates, so 42 elements after 42 insertions show that no id and no name
    // occurs twice.
    std::set<uint16_t> ids;
    std::set<std::string> names;
    for (const ShortcutCommand& c : commands) {
        ids.insert(c.id);
        names.insert(c.name);
    }
    EXPECT_EQ(ids.size(), 42u);
    EXPECT_EQ(names.size(), 42u);
    EXPECT_EQ(ids.count(ID_TOOL_START), 0u);
    EXPECT_EQ(ids.count(ID_TOOL_CLEAR), 0u);
    EXPECT_EQ(std::string(commands.front().name), "File.Open");
    EXPECT_EQ(std::string(commands.back().name), "Help.About");
}

// A fresh installation: the built-in shortcuts, nothing for Close Connection; "&Default" adds F8.
TEST(ShortcutCommands, PageReadsTheTableAndDefaultGivesEveryDefault)
{
    // The table is a temporary that is gone after this statement, so the editor must not depend on
    // it later.
    ShortcutEditor editor{CShortcutTable()};
    const size_t close = IndexOf("Process.Close Connection");
    // A pair of modifiers and key. The cases further down show how the modifiers are built: 0x03
    // alone is the plain key, 0x08 adds Ctrl, 0x04 Shift and 0x10 Alt, so 0x0B is Ctrl and 0x0F is
    // Ctrl+Shift.
    EXPECT_EQ(editor.At(IndexOf("File.Open")), (ShortcutEditor::Pending{0x0B, 'O'}));
    EXPECT_EQ(editor.At(IndexOf("Process.Property")), (ShortcutEditor::Pending{0x03, 0x72}));
    EXPECT_EQ(editor.At(close), ShortcutEditor::Pending{});
    EXPECT_EQ(editor.KeyText(IndexOf("File.Exit")), "Ctrl + Q");

    // Removed first, to show that Default also brings back a shortcut that the user has taken
    // away.
    editor.Remove(IndexOf("File.Exit"));
    editor.Default();
    EXPECT_EQ(editor.KeyText(IndexOf("File.Exit")), "Ctrl + Q");
    EXPECT_EQ(editor.At(close), (ShortcutEditor::Pending{0x03, 0x77}));
    EXPECT_EQ(editor.KeyText(close), "F8");
    EXPECT_EQ(editor.KeyText(IndexOf("View.Connections")), "Alt + 1");
    EXPECT_EQ(editor.KeyText(IndexOf("Help.About")), "");
}

// Each case edits the page's pending combinations of the built-in table and OKs them.
TEST(ShortcutCommands, EditsReachTheTableOnApply)
{
    struct Case
    {
        const char* what;
        std::function<void(ShortcutEditor&)> edit;
        struct Key
        {
            // Only the FCONTROL, FSHIFT and FALT bits of the key press, without the 0x03 that the
            // table's entries carry as well.
            uint8_t modifiers;
            uint16_t vk;
            uint16_t command; // what the key press does afterwards, 0 for nothing
        };
        std::vector<Key> keys;
        std::vector<AccelEntry> entries; // entries the table then holds (among others)
    };
    const Case cases[] = {
        {"assign Ctrl+Shift+X to View.System.ARP",
         [](ShortcutEditor& e) { e.Assign(IndexOf("View.System.ARP"), 0x0F, 0x58); },
         {{FCONTROL | FSHIFT, 'X', ID_SYS_ARP}, {FCONTROL, 'X', 0}},
         {{0x0F, 0x58, ID_SYS_ARP}}},
        {"remove File.Open",
         [](ShortcutEditor& e) { e.Remove(IndexOf("File.Open")); },
         {{FCONTROL, 'O', 0}},
         {{0x00, 0, ID_FILE_OPEN}}},
        {"one combination for two commands: both keep it, the first entry answers",
         [](ShortcutEditor& e) {
             // File.Exit already has Ctrl+Q, so this makes the clash and also takes Ctrl+S away
             // from File.Save. The entry of File.Save comes before that of File.Exit, hence Ctrl+Q
             // saves and Ctrl+S does nothing.
             e.Assign(IndexOf("File.Save"), 0x0B, 'Q');
             e.Assign(IndexOf("File.Exit"), 0x0B, 'Q');
         },
         {{FCONTROL, 'Q', ID_FILE_SAVE}, {FCONTROL, 'S', 0}},
         {{0x0B, 'Q', ID_FILE_SAVE}, {0x0B, 'Q', ID_APP_EXIT}}},
        {"another command's built-in combination: the built-in entry comes first",
         [](ShortcutEditor& e) { e.Assign(IndexOf("Help.About"), 0x13, '1'); },
         {{FALT, '1', ID_CONN_ALL}},
         {{0x13, '1', ID_CONN_ALL}, {0x13, '1', ID_APP_ABOUT}}},
        {"default: F8 closes a connection",
         [](ShortcutEditor& e) { e.Default(); },
         {{0, 0x77, ID_CLOSE_CONNECTION}, {FCONTROL, 'O', ID_FILE_OPEN}},
         {{0x03, 0x77, ID_CLOSE_CONNECTION}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case, so that no edit carries over into the next one.
        CShortcutTable table;
        ShortcutEditor editor(table);
        c.edit(editor);
        // A command without a combination still gets an entry, such as {0x00, 0, ID_FILE_OPEN}
        // after a removal. That is why the number of entries is the same in every case.
        editor.Apply(table);
        // One entry per listed command, and the two built-in entries of Start/Stop and Clear.
        EXPECT_EQ(table.Entries().size(), 44u);
        for (const auto& key : c.keys)
            EXPECT_EQ(table.Translate(key.modifiers, key.vk, 0), key.command) << key.vk;
        // Looks for the complete entry at any position; which of two equal combinations comes
        // first is shown by Translate above.
        for (const AccelEntry& entry : c.entries)
            EXPECT_NE(std::find(table.Entries().begin(), table.Entries().end(), entry), table.Entries().end())
                << entry.cmd;
        // These two commands are not in the editor's list, so Apply has to carry their entries
        // over unchanged.
        EXPECT_EQ(table.Translate(FALT, 'S', 0), ID_TOOL_START);
        EXPECT_EQ(table.Translate(FALT, 'C', 0), ID_TOOL_CLEAR);
        // The page opened again reads what was applied.
        const ShortcutEditor again(table);
        // Compares every command, not just the edited ones, so an edit that spills over to a
        // neighbour is noticed.
        for (size_t i = 0; i < again.Count(); ++i)
            EXPECT_EQ(again.At(i), editor.At(i)) << ShortcutCommands()[i].name;
    }
}

TEST(ShortcutCommands, RemovedShortcutShowsAsAnEmptyKeyTextNextTime)
{
    CShortcutTable table;
    ShortcutEditor editor(table);
    editor.Remove(IndexOf("File.Open"));
    editor.Apply(table);
    EXPECT_EQ(table.GetShortcutText(ID_FILE_OPEN), "");
    // Another command's text is checked too, to show that the removal affected File.Open alone.
    EXPECT_EQ(table.GetShortcutText(ID_FILE_SAVE), "Ctrl + S");
}

} // namespace
} // namespace corvale
