// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/ShortcutTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvale {

// A command that the Keyboard page offers, with the shortcut its "&Default" gives it (flags and key
// 0 for none).
struct ShortcutCommand
{
    const char* name;
    uint16_t id;
    uint8_t defaultFlags;
    uint16_t defaultKey;
};

// The 42 commands in the page's order. Start/Stop and Clear are not among them: their built-in
// entries stay as they are.
std::span<const ShortcutCommand> ShortcutCommands();

// The Keyboard page's working copy of the shortcuts: one pending combination per listed command,
// read from the table when the page opens and written into it on OK. Nothing checks for clashes:
// two commands may hold the same combination.
class ShortcutEditor
{
public:
    struct Pending
    {
        uint8_t flags = 0;
        uint16_t key = 0;
        bool operator==(const Pending&) const = default;
    };

    // Each command's last entry in the table, none when it has no entry.
    explicit ShortcutEditor(const CShortcutTable& table);

    size_t Count() const { return m_pending.size(); }
    const Pending& At(size_t index) const { return m_pending.at(index); }

    void Assign(size_t index, uint8_t flags, uint16_t key);
    void Remove(size_t index);
    // Every command takes its default shortcut, or none.
    void Default();
    // The pending combination as the Key column shows it after "&Default".
    std::string KeyText(size_t index) const;

    // Every listed command's entry takes its pending combination, in list order; a command without
    // a shortcut keeps an entry of flags 0 and key 0, which no key press matches.
    void Apply(CShortcutTable& table) const;

private:
    std::vector<Pending> m_pending;
};

} // namespace corvale
