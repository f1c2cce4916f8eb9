// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ShortcutTable.h"

#include "core/app/VirtualKeys.h"
#include "core/shared/CommandIds.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvale {
namespace {

// Checks how CShortcutTable turns key presses into command IDs, names shortcuts as text, and loads
// and saves its entries through the registry value AccelTable. The first tests work on tables in
// memory, fed by Press rows or hand-built AccelTable lists. The ShortcutStore tests need a stored
// value written before Load, except where its absence is the case, and then compare entries and
// translations. Throughout, a translation of 0 means that the press gives no command.
struct Press
{
    const char* what;
    uint8_t modifiers;
    uint16_t vk;
    char32_t ch;
    uint16_t command;
};

TEST(ShortcutTable, BuiltInTableTranslatesItsThirteenKeys)
{
    const CShortcutTable table;
    EXPECT_EQ(table.Entries().size(), 13u);
    const Press presses[] = {
        {"F3", 0, 0x72, 0, ID_CONN_PROPERTY},
        {"Alt+1", FALT, '1', 0, ID_CONN_ALL},
        {"Ctrl+L", FCONTROL, 'L', 0, ID_LOGGING},
        {"Ctrl+O", FCONTROL, 'O', 0, ID_FILE_OPEN},
        {"Ctrl+S", FCONTROL, 'S', 0, ID_FILE_SAVE},
        {"Alt+3", FALT, '3', 0, ID_SYS_ALL},
        {"F5", 0, 0x74, 0, ID_REFRESH},
        {"Alt+2", FALT, '2', 0, ID_STAT_ALL},
        {"Alt+C", FALT, 'C', 0, ID_TOOL_CLEAR},
        {"Alt+4", FALT, '4', 0, ID_VIEW_PING},
        {"Alt+S", FALT, 'S', 0, ID_TOOL_START},
        {"Alt+5", FALT, '5', 0, ID_VIEW_TRACER},
        {"Ctrl+Q", FCONTROL, 'Q', 0x11, ID_APP_EXIT},
        {"Ctrl+Shift+Q", FCONTROL | FSHIFT, 'Q', 0x11, 0},
        // Shown in the menu but not built in.
        {"F8", 0, 0x77, 0, 0},
        // Modifiers must match exactly.
        {"Shift+F5", FSHIFT, 0x74, 0, 0},
        {"Ctrl+Alt+1", FCONTROL | FALT, '1', 0, 0},
        {"1", 0, '1', '1', 0},
        {"Ctrl+O typed as a character", FCONTROL, 0, 0x0F, 0},
    };
    for (const Press& p : presses)
        EXPECT_EQ(table.Translate(p.modifiers, p.vk, p.ch), p.command) << p.what;
}

TEST(ShortcutTable, CharacterEntriesMatchTheTypedCharacterAndAltOnly)
{
    // Without FVIRTKEY the key is compared with the typed character, so 'x' matches U'x'. Of the
    // modifiers only Alt is compared; Shift matters just through the character it produces.
    const CShortcutTable table(
        AccelTable{{0, 'x', ID_SYS_ARP}, {FALT, 'y', ID_SYS_ROUTES}, {0, 0, ID_APP_EXIT}});
    EXPECT_EQ(table.Translate(0, 'X', U'x'), ID_SYS_ARP);
    EXPECT_EQ(table.Translate(FSHIFT, 'X', U'X'), 0); // the character differs
    EXPECT_EQ(table.Translate(FALT, 'X', U'x'), 0);
    EXPECT_EQ(table.Translate(FALT, 'Y', U'y'), ID_SYS_ROUTES);
    EXPECT_EQ(table.Translate(0, 'Y', U'y'), 0);
    // A removed shortcut (flags 0, key 0) matches no key press.
    EXPECT_EQ(table.Translate(0, 0, 0), 0);
}

TEST(ShortcutTable, FirstEntryWinsOnTranslateLastOnFind)
{
    CShortcutTable table(
        AccelTable{{FVIRTKEY | FCONTROL, 'X', ID_SYS_ARP}, {FVIRTKEY | FCONTROL, 'X', ID_SYS_ROUTES}});
    EXPECT_EQ(table.Translate(FCONTROL, 'X', 0), ID_SYS_ARP);

    // Replace drops the old entries, so the routes command has no shortcut any more. ARP now has
    // F3 and Alt+Q, and the later one is reported.
    table.Replace({{FVIRTKEY, 0x72, ID_SYS_ARP}, {FVIRTKEY | FALT, 'Q', ID_SYS_ARP}});
    uint8_t flags = 0;
    uint16_t key = 0;
    ASSERT_TRUE(table.FindShortcut(ID_SYS_ARP, flags, key));
    EXPECT_EQ(flags, FVIRTKEY | FALT);
    EXPECT_EQ(key, 'Q');
    EXPECT_FALSE(table.FindShortcut(ID_SYS_ROUTES, flags, key));
}

TEST(ShortcutTable, SetShortcutUpdatesEveryEntryOfTheCommandOrAppends)
{
    CShortcutTable table;
    // Ctrl+Shift+X to the ARP section.
    table.SetShortcut(ID_SYS_ARP, 0x0F, 0x58);
    // The 13 built-in entries include none for ARP, so one is appended: 13 + 1 = 14. Flags 0x0F
    // are FVIRTKEY, FNOINVERT, FSHIFT and FCONTROL together.
    ASSERT_EQ(table.Entries().size(), 14u);
    EXPECT_EQ(table.Entries().back(), (AccelEntry{0x0F, 0x58, ID_SYS_ARP}));
    EXPECT_EQ(table.Translate(FCONTROL | FSHIFT, 'X', 0), ID_SYS_ARP);

    // Remove on File.Open: Ctrl+O does nothing any more.
    table.SetShortcut(ID_FILE_OPEN, 0, 0);
    // Removal clears the entry's flags and key but keeps the entry, so the count stays at 14.
    EXPECT_EQ(table.Entries().size(), 14u);
    EXPECT_EQ(table.Translate(FCONTROL, 'O', 0), 0);
    EXPECT_EQ(table.GetShortcutText(ID_FILE_OPEN), "");
}

TEST(ShortcutTable, TextsNameModifiersShiftAltCtrlThenTheKey)
{
    // Flags 0x03 carry no modifier, 0x0B adds Ctrl, 0x13 Alt and 0x1F all three. FVIRTKEY decides
    // how the key is read: without it 'q' is the character itself and stays lower case.
    struct Case
    {
        uint8_t flags;
        uint16_t key;
        const char* keyText;
    } cases[] = {
        {0x03, 0x74, "F5"},
        {0x0B, 'O', "Ctrl + O"},
        {0x13, '1', "Alt + 1"},
        {0x0F, 'X', "Shift + Ctrl + X"},
        {0x1F, 0x21, "Shift + Alt + Ctrl + Page Up"},
        {0x03, 0x6A, "Num *"},
        {0x01, 0xFF, ""},       // a code without a name adds nothing
        {0x10, 'q', "Alt + q"}, // a character key
        {0x00, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShortcutTable::GetKeyText(c.flags, c.key), c.keyText) << int(c.flags) << " " << c.key;

    // GetShortcutText joins a character entry's parts without spaces, while GetKeyText gives "Alt
    // + q" for the same flags and key. A command without an entry gives an empty text.
    const CShortcutTable table(AccelTable{{0x10, 'q', ID_SYS_ARP}, {0x0B, 'O', ID_FILE_OPEN}});
    EXPECT_EQ(table.GetShortcutText(ID_SYS_ARP), "Alt+q");
    EXPECT_EQ(table.GetShortcutText(ID_FILE_OPEN), "Ctrl + O");
    EXPECT_EQ(table.GetShortcutText(ID_APP_EXIT), "");
}

class ShortcutStore : public ::testing::Test
{
protected:
    // Must stay above reg, whose path comes from it: members are built in this order and destroyed
    // in reverse, so the directory outlives the registry object.
    test::TempDir dir;
    Registry reg{dir.Path() / "registry.reg"};
};

TEST_F(ShortcutStore, MissingAccelTableKeepsTheBuiltInTableAndWritesNothing)
{
    CShortcutTable table;
    // A missing value makes Load return false and leaves the table as constructed. The query below
    // must fail too, since loading does not store the defaults.
    EXPECT_FALSE(table.Load(reg));
    EXPECT_EQ(table.Entries(), CShortcutTable::BuiltIn());
    uint32_t size = 0;
    EXPECT_NE(reg.QueryValue(kRootKey, "AccelTable", nullptr, nullptr, &size), 0);
}

TEST_F(ShortcutStore, StoredTableReplacesTheBuiltInOneAndItsRemainderIsIgnored)
{
    // Two entries and two stray bytes: F8 closes a connection, Ctrl+O is gone.
    const uint8_t stored[] = {0x03, 0, 0x77, 0, 0x36, 0x80, 0x00, 0, 0x00, 0, 0x01, 0xE1, 0xAA, 0xBB};
    // An entry takes six bytes: flags, a padding byte, then key and command, low byte first. 36 80
    // is thus command 0x8036, and the 14 bytes hold two entries with 2 left over.
    ASSERT_EQ(reg.SetValue(kRootKey, "AccelTable", REG_BINARY, stored, sizeof stored), 0);
    CShortcutTable table;
    ASSERT_TRUE(table.Load(reg));
    // The two, and the free Ctrl+Q.
    ASSERT_EQ(table.Entries().size(), 3u);
    EXPECT_EQ(table.Translate(0, 0x77, 0), ID_CLOSE_CONNECTION);
    EXPECT_EQ(table.Translate(FCONTROL, 'O', 0), 0);
    EXPECT_EQ(table.Translate(FALT, '1', 0), 0);

    table.SetShortcut(ID_SYS_ARP, 0x0F, 'X');
    table.Save(reg);
    CShortcutTable again;
    ASSERT_TRUE(again.Load(reg));
    // The saved table already holds Ctrl+Q, so the second load adds no duplicate and both tables
    // have the same four entries.
    EXPECT_EQ(again.Entries(), table.Entries());
}

TEST_F(ShortcutStore, TooShortTableLeavesNoShortcutsButTheStandardOnes)
{
    // Four bytes are less than one six-byte entry, so none is read. The value exists, though: Load
    // returns true and the built-in table does not come back.
    const uint8_t stored[] = {0x0B, 0, 'O', 0};
    ASSERT_EQ(reg.SetValue(kRootKey, "AccelTable", REG_BINARY, stored, sizeof stored), 0);
    CShortcutTable table;
    ASSERT_TRUE(table.Load(reg));
    EXPECT_EQ(table.Entries(), (AccelTable{{0x0B, 'Q', ID_APP_EXIT}}));
    EXPECT_EQ(table.Translate(FCONTROL, 'O', 0), 0);
}

// Ctrl+Q joins a stored table only where the key is free and Exit has no key of its own; the
// stored value stays as it was.
TEST_F(ShortcutStore, CtrlQQuitsOnlyWhereTheStoredTableLeavesItFree)
{
    // The flags of the entry that Load adds. A stored Ctrl+Q without FNOINVERT still counts as
    // taking the key.
    constexpr uint8_t kCtrl = FVIRTKEY | FNOINVERT | FCONTROL;
    struct Case
    {
        const char* what;
        AccelTable stored;
        uint16_t ctrlQ;      // the command Ctrl+Q gives after loading
        AccelTable expected; // the table after loading
    } cases[] = {
        {"a table from before: F5 only",
         {{0x03, 0x74, ID_REFRESH}},
         ID_APP_EXIT,
         {{0x03, 0x74, ID_REFRESH}, {kCtrl, 'Q', ID_APP_EXIT}}},
        {"Exit without a key: its entry takes Ctrl+Q",
         {{0, 0, ID_APP_EXIT}, {0x03, 0x74, ID_REFRESH}},
         ID_APP_EXIT,
         {{kCtrl, 'Q', ID_APP_EXIT}, {0x03, 0x74, ID_REFRESH}}},
        {"Ctrl+Q bound to Save keeps saving",
         {{kCtrl, 'Q', ID_FILE_SAVE}},
         ID_FILE_SAVE,
         {{kCtrl, 'Q', ID_FILE_SAVE}}},
        {"Ctrl+Q without FNOINVERT bound to Save",
         {{FVIRTKEY | FCONTROL, 'Q', ID_FILE_SAVE}},
         ID_FILE_SAVE,
         {{FVIRTKEY | FCONTROL, 'Q', ID_FILE_SAVE}}},
        {"Ctrl+Q's character bound to Save",
         {{0, 0x11, ID_FILE_SAVE}},
         ID_FILE_SAVE,
         {{0, 0x11, ID_FILE_SAVE}}},
        {"Exit on Ctrl+X keeps only that", {{kCtrl, 'X', ID_APP_EXIT}}, 0, {{kCtrl, 'X', ID_APP_EXIT}}},
        {"Ctrl+Shift+Q elsewhere leaves Ctrl+Q free",
         {{kCtrl | FSHIFT, 'Q', ID_FILE_SAVE}},
         ID_APP_EXIT,
         {{kCtrl | FSHIFT, 'Q', ID_FILE_SAVE}, {kCtrl, 'Q', ID_APP_EXIT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores the list as it is; the Ctrl+Q rule is applied by Load. Each case overwrites the
        // value of the one before.
        SaveShortcutTable(reg, c.stored);
        uint8_t before[256];
        uint32_t beforeSize = sizeof before;
        ASSERT_EQ(reg.QueryValue(kRootKey, "AccelTable", nullptr, before, &beforeSize), 0);

        CShortcutTable table;
        ASSERT_TRUE(table.Load(reg));
        // Passing 0x11 along with the virtual key lets a stored character entry match as well, as
        // in the case that binds Save to that character.
        EXPECT_EQ(table.Translate(FCONTROL, 'Q', 0x11), c.ctrlQ);
        EXPECT_EQ(table.Entries(), c.expected);

        uint8_t after[256];
        uint32_t afterSize = sizeof after;
        ASSERT_EQ(reg.QueryValue(kRootKey, "AccelTable", nullptr, after, &afterSize), 0);
        EXPECT_EQ(std::vector<uint8_t>(after, after + afterSize),
                  std::vector<uint8_t>(before, before + beforeSize));
    }
}

} // namespace
} // namespace corvale
