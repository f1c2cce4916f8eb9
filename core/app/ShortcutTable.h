// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsStore.h"

#include <cstdint>
#include <string>

namespace corvale {

// The program's keyboard shortcut table: the built-in entries until "AccelTable" replaces them.
// Key presses are translated through it into command ids.
class CShortcutTable
{
public:
    // The built-in table, in its order.
    static AccelTable BuiltIn();

    CShortcutTable() : m_table(BuiltIn()) {}
    explicit CShortcutTable(AccelTable table) : m_table(std::move(table)) {}

    const AccelTable& Entries() const { return m_table; }
    void Replace(AccelTable table) { m_table = std::move(table); }

    // Replaces the table from "AccelTable" when it can be read; false (table kept) otherwise. The
    // standard keys (Ctrl+Q quits) join a stored table where the key is free and the command has
    // no key; the stored value itself is not written.
    bool Load(Registry& reg);
    void Save(Registry& reg) const;

    // Every entry of the command takes flags and key; an entry is appended when there is none.
    bool SetShortcut(uint16_t command, uint8_t flags, uint16_t key);
    // The last entry of the command wins.
    bool FindShortcut(uint16_t command, uint8_t& flags, uint16_t& key) const;
    // "+" joins a character key, " + " the modifier and key names; empty without an entry.
    std::string GetShortcutText(uint16_t command) const;
    static std::string GetKeyText(uint8_t flags, uint16_t key);

    // The command of the first entry that a key press matches, 0 when none does. modifiers holds
    // FSHIFT, FCONTROL and FALT as pressed; vk is the pressed key's code (0 when it has none) and ch
    // the character it types (0 when none).
    uint16_t Translate(uint8_t modifiers, uint16_t vk, char32_t ch) const;

private:
    void AddFreeStandardKeys();
    static std::string ComposeText(uint8_t flags, uint16_t key, const char* charJoin);

    AccelTable m_table;
};

} // namespace corvale
