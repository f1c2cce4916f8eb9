// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace corvale {

// Modifier and kind bits of a stored shortcut entry.
enum AccelFlags : uint8_t
{
    FVIRTKEY = 0x01,
    FNOINVERT = 0x02,
    FSHIFT = 0x04,
    FCONTROL = 0x08,
    FALT = 0x10,
};
inline constexpr uint8_t kAccelModifiers = FSHIFT | FCONTROL | FALT;

inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;

// One key: its Windows virtual-key code (the code stored shortcut tables hold), the value of the
// toolkit's key enumeration for it (kept here as a plain number so that this table needs no toolkit)
// and its display name.
struct VirtualKey
{
    uint16_t vk;
    int qtKey;
    bool keypad;    // the toolkit reports the key with its keypad modifier
    bool aliasOnly; // a second toolkit key for the same code (a shifted symbol): read, never written
    const char* name;
};

std::span<const VirtualKey> VirtualKeyTable();

// The key written for a virtual-key code, or null when the code is not in the table.
const VirtualKey* FindVirtualKey(uint16_t vk);
// The key for a toolkit key: an entry on the same side of the keypad first, then any entry.
const VirtualKey* FindToolkitKey(int qtKey, bool keypad);

} // namespace corvale
