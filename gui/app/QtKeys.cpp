// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/QtKeys.h"

#include "core/app/VirtualKeys.h"

#include <QKeyEvent>

namespace corvale {

namespace {

// Only Shift, Control and Alt have bits here. Meta and the keypad flag are dropped, so callers
// that care about them test the modifiers themselves.
uint8_t AccelModifiers(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= FSHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= FCONTROL;
    if (modifiers & Qt::AltModifier)
        flags |= FALT;
    return flags;
}

uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad shares toolkit codes with the main keys: Qt::Key_5 comes from the digit row and
    // from the keypad, and only the modifier tells them apart.
    const VirtualKey* key = FindToolkitKey(qtKey, (modifiers & Qt::KeypadModifier) != 0);
    return key != nullptr ? key->vk : 0;
}

} // namespace

AccelPress PressFromKeyEvent(const QKeyEvent& event)
{
    AccelPress press;
    press.modifiers = AccelModifiers(event.modifiers());
    press.vk = VirtualKeyOf(event.key(), event.modifiers());
    const QString text = event.text();
    if (!text.isEmpty()) {
        // toUcs4() joins a surrogate pair into one code point, so a character above U+FFFF is not
        // cut in half. Only the first character counts.
        const uint ch = text.toUcs4().value(0);
        press.ch = static_cast<char32_t>(ch);
    }
    return press;
}

QKeyCombination KeyCombinationFromAccel(uint8_t flags, uint16_t key)
{
    // Without FVIRTKEY the key is a character, and looking it up as a virtual-key code could find
    // an unrelated key.
    if (!(flags & FVIRTKEY))
        return {};
    const VirtualKey* vk = FindVirtualKey(key);
    if (vk == nullptr)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (flags & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (flags & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (flags & FALT)
        modifiers |= Qt::AltModifier;
    if (vk->keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeyCombination(modifiers, static_cast<Qt::Key>(vk->qtKey));
}

bool AccelFromKeyCombination(QKeyCombination combination, uint8_t& flags, uint16_t& key)
{
    // The table has no bit for the Meta key: without it the combination would be the bare key.
    if (combination.keyboardModifiers() & Qt::MetaModifier)
        return false;
    const uint16_t vk = VirtualKeyOf(combination.key(), combination.keyboardModifiers());
    if (vk == 0)
        return false;
    // The outputs are written only here, after both refusals, so a false return leaves the
    // caller's values as they were.
    flags = FVIRTKEY | FNOINVERT | AccelModifiers(combination.keyboardModifiers());
    key = vk;
    return true;
}

} // namespace corvale
