// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ShortcutTable.h"

#include "core/app/VirtualKeys.h"
#include "core/shared/CommandIds.h"

namespace corvale {

namespace {

// Keeps the shortcut table and uses it in both directions: from a key press to a command, and from
// a command to its key and display text. Load takes a stored table and then fills in standard
// keys, using the class's own Translate and FindShortcut to see what is free. Order matters:
// Translate takes the first matching entry, while FindShortcut reports a command's last one.
constexpr uint8_t kFunctionKey = FVIRTKEY | FNOINVERT;
constexpr uint8_t kCtrlKey = FVIRTKEY | FNOINVERT | FCONTROL;
constexpr uint8_t kAltKey = FVIRTKEY | FNOINVERT | FALT;

// A null or empty name, as KeyName gives for an unknown key, adds neither text nor joiner, so no
// stray " + " appears.
void AppendName(std::string& text, const char* name, const char* join)
{
    if (name == nullptr || *name == '\0')
        return;
    if (!text.empty())
        text += join;
    text += name;
}

// Keys that every desktop program answers. A stored table made before they were built in gets them
// where the key is still free and the command has no key of its own; a user's binding keeps its key.
constexpr AccelEntry kStandardKeys[] = {
    {kCtrlKey, 'Q', ID_APP_EXIT},
};

// The character a virtual-key entry types with its modifiers, for finding character entries on it.
char32_t TypedCharacter(const AccelEntry& entry)
{
    // Keeping the low five bits turns a letter into its control character: 'Q' is 0x51, and 0x51 &
    // 0x1F is 0x11.
    constexpr uint16_t kControlMask = 0x1F;
    const bool letter = entry.key >= 'A' && entry.key <= 'Z';
    // Zero tells Translate that there is no character, so only virtual-key entries are compared.
    if (!letter)
        return 0;
    if (entry.fVirt & FCONTROL)
        return entry.key & kControlMask;
    return (entry.fVirt & FSHIFT) ? entry.key : entry.key - 'A' + 'a';
}

const char* KeyName(uint16_t vk)
{
    const VirtualKey* key = FindVirtualKey(vk);
    return key != nullptr ? key->name : nullptr;
}

} // namespace

// New tables start with these entries. The order counts if two entries share a combination,
// because the earlier one wins.
AccelTable CShortcutTable::BuiltIn()
{
    return {
        {kFunctionKey, 0x72, ID_CONN_PROPERTY}, // F3
        {kAltKey, '1', ID_CONN_ALL},
        {kCtrlKey, 'L', ID_LOGGING},
        {kCtrlKey, 'O', ID_FILE_OPEN},
        {kCtrlKey, 'S', ID_FILE_SAVE},
        {kAltKey, '3', ID_SYS_ALL},
        {kFunctionKey, 0x74, ID_REFRESH}, // F5
        {kAltKey, '2', ID_STAT_ALL},
        {kAltKey, 'C', ID_TOOL_CLEAR},
        {kAltKey, '4', ID_VIEW_PING},
        {kAltKey, 'S', ID_TOOL_START},
        {kAltKey, '5', ID_VIEW_TRACER},
        kStandardKeys[0],
    };
}

bool CShortcutTable::Load(Registry& reg)
{
    if (!LoadShortcutTable(reg, m_table))
        return false;
    AddFreeStandardKeys();
    return true;
}

void CShortcutTable::AddFreeStandardKeys()
{
    for (const AccelEntry& standard : kStandardKeys) {
        // Passing both the key code and the typed character finds either kind of entry: Ctrl+Q
        // counts as taken by a virtual-key 'Q' entry or by a character entry 0x11.
        const bool keyTaken =
            Translate(standard.fVirt & kAccelModifiers, standard.key, TypedCharacter(standard)) != 0;
        uint8_t flags = 0;
        uint16_t key = 0;
        // An entry with key 0 counts as having no key. SetShortcut then fills that entry instead
        // of appending another.
        const bool commandHasKey = FindShortcut(standard.cmd, flags, key) && key != 0;
        if (!keyTaken && !commandHasKey)
            SetShortcut(standard.cmd, standard.fVirt, standard.key);
    }
}

void CShortcutTable::Save(Registry& reg) const
{
    SaveShortcutTable(reg, m_table);
}

// Combinations already used by other commands are not checked, and the result is true in every
// case.
bool CShortcutTable::SetShortcut(uint16_t command, uint8_t flags, uint16_t key)
{
    bool found = false;
    for (AccelEntry& entry : m_table) {
        if (entry.cmd == command) {
            entry.fVirt = flags;
            entry.key = key;
            found = true;
        }
    }
    if (!found)
        m_table.push_back({flags, key, command});
    return true;
}

// The loop runs to the end so that a later entry overwrites an earlier one. Without a match, flags
// and key keep the caller's values.
bool CShortcutTable::FindShortcut(uint16_t command, uint8_t& flags, uint16_t& key) const
{
    bool found = false;
    for (const AccelEntry& entry : m_table) {
        if (entry.cmd == command) {
            flags = entry.fVirt;
            key = entry.key;
            found = true;
        }
    }
    return found;
}

// Names come in the order Shift, Alt, Ctrl, then the key. charJoin is used only before a character
// entry, which is where GetShortcutText and GetKeyText differ. Flags 0 with key 0 give an empty
// text.
std::string CShortcutTable::ComposeText(uint8_t flags, uint16_t key, const char* charJoin)
{
    std::string text;
    if (flags & FSHIFT)
        AppendName(text, KeyName(VK_SHIFT), " + ");
    if (flags & FALT)
        AppendName(text, KeyName(VK_MENU), " + ");
    if (flags & FCONTROL)
        AppendName(text, KeyName(VK_CONTROL), " + ");
    if (flags & FVIRTKEY) {
        AppendName(text, KeyName(key), " + ");
    } else if (key != 0) {
        // A character entry: one byte of text, as the stored table means it.
        const char ch[2] = {static_cast<char>(key & 0xFF), '\0'};
        AppendName(text, ch, charJoin);
    }
    return text;
}

std::string CShortcutTable::GetShortcutText(uint16_t command) const
{
    uint8_t flags = 0;
    uint16_t key = 0;
    if (!FindShortcut(command, flags, key))
        return {};
    return ComposeText(flags, key, "+");
}

std::string CShortcutTable::GetKeyText(uint8_t flags, uint16_t key)
{
    return ComposeText(flags, key, " + ");
}

uint16_t CShortcutTable::Translate(uint8_t modifiers, uint16_t vk, char32_t ch) const
{
    // Both sides are reduced to the modifier bits, so FVIRTKEY and FNOINVERT in an entry do not
    // affect the comparison.
    modifiers &= kAccelModifiers;
    for (const AccelEntry& entry : m_table) {
        if (entry.fVirt & FVIRTKEY) {
            // Modifiers must match exactly: Ctrl+Shift+O does not trigger an entry for Ctrl+O. The
            // test for 0 keeps a press without a key code from matching an entry whose key is 0.
            if (vk != 0 && entry.key == vk && (entry.fVirt & kAccelModifiers) == modifiers)
                return entry.cmd;
        } else if (ch != 0 && entry.key == ch && ((entry.fVirt & FALT) != 0) == ((modifiers & FALT) != 0)) {
            // Shift and Ctrl are already part of the typed character; only Alt is compared.
            return entry.cmd;
        }
    }
    return 0;
}

} // namespace corvale
