// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <cstdint>

class QKeyEvent;

namespace corvale {

// A key press as the shortcut table compares it.
struct AccelPress
{
    uint8_t modifiers = 0; // FSHIFT, FCONTROL, FALT
    uint16_t vk = 0;       // 0 for a key without a virtual-key code
    char32_t ch = 0;       // the character typed, 0 when none
};

AccelPress PressFromKeyEvent(const QKeyEvent& event);
// The toolkit's combination for a stored entry; an empty combination when the key has no
// toolkit key (a character entry, or a code outside the table).
QKeyCombination KeyCombinationFromAccel(uint8_t flags, uint16_t key);
// The stored form of a combination (FVIRTKEY | FNOINVERT with its modifiers); false when the key
// has no virtual-key code or the combination holds Meta.
bool AccelFromKeyCombination(QKeyCombination combination, uint8_t& flags, uint16_t& key);

} // namespace corvale
