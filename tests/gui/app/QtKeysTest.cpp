// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/QtKeys.h"

#include "core/app/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// One code and the toolkit key it stands for. The key alone is not enough: '9' and 0x69 both give
// Qt::Key_9, and only the keypad flag tells them apart.
struct KeyPair
{
    uint16_t vk;
    Qt::Key key;
    bool keypad;
};

// Written from the toolkit's own names, independently of the table's numbers.
const KeyPair kPairs[] = {
    {0x08, Qt::Key_Backspace, false},
    {0x09, Qt::Key_Tab, false},
    {0x0D, Qt::Key_Return, false},
    {0x10, Qt::Key_Shift, false},
    {0x11, Qt::Key_Control, false},
    {0x12, Qt::Key_Alt, false},
    {0x13, Qt::Key_Pause, false},
    {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false},
    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false},
    {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false},
    {0x28, Qt::Key_Down, false},
    {0x2C, Qt::Key_Print, false},
    {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false},
    {'0', Qt::Key_0, false},
    {'9', Qt::Key_9, false},
    {'A', Qt::Key_A, false},
    {'Z', Qt::Key_Z, false},
    {0x5D, Qt::Key_Menu, false},
    {0x60, Qt::Key_0, true},
    {0x69, Qt::Key_9, true},
    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},
    {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},
    {0x6F, Qt::Key_Slash, true},
    {0x70, Qt::Key_F1, false},
    {0x74, Qt::Key_F5, false},
    {0x77, Qt::Key_F8, false},
    {0x87, Qt::Key_F24, false},
    {0x90, Qt::Key_NumLock, false},
    {0x91, Qt::Key_ScrollLock, false},
    {0xBA, Qt::Key_Semicolon, false},
    {0xBB, Qt::Key_Equal, false},
    {0xBC, Qt::Key_Comma, false},
    {0xBD, Qt::Key_Minus, false},
    {0xBE, Qt::Key_Period, false},
    {0xBF, Qt::Key_Slash, false},
    {0xC0, Qt::Key_QuoteLeft, false},
    {0xDB, Qt::Key_BracketLeft, false},
    {0xDC, Qt::Key_Backslash, false},
    {0xDD, Qt::Key_BracketRight, false},
    {0xDE, Qt::Key_Apostrophe, false},
};

// Goes from code to key and back for each pair, so two codes that fell together on one combination
// would fail on the way back.
TEST(QtKeys, EachCodeMapsToTheToolkitKeyAndBack)
{
    for (const KeyPair& p : kPairs) {
        const QKeyCombination combination = KeyCombinationFromAccel(FVIRTKEY, p.vk);
        EXPECT_EQ(combination.key(), p.key) << std::hex << p.vk;
        // The keypad is a modifier bit in Qt, not a key of its own.
        EXPECT_EQ((combination.keyboardModifiers() & Qt::KeypadModifier) != 0, p.keypad) << std::hex << p.vk;
        uint8_t flags = 0;
        uint16_t key = 0;
        ASSERT_TRUE(AccelFromKeyCombination(combination, flags, key)) << std::hex << p.vk;
        EXPECT_EQ(key, p.vk);
        // FNOINVERT is added on the way back although the code went in with FVIRTKEY alone. The
        // keypad bit must not leave a flag behind.
        EXPECT_EQ(flags, FVIRTKEY | FNOINVERT);
    }
    // Every written entry of the table has a toolkit key.
    for (const VirtualKey& key : VirtualKeyTable()) {
        // Alias entries are skipped, since only the written ones need a toolkit key.
        if (!key.aliasOnly) {
            EXPECT_NE(KeyCombinationFromAccel(FVIRTKEY, key.vk).key(), Qt::Key_unknown) << key.name;
        }
    }
}

TEST(QtKeys, ModifiersAndShiftedSymbolsBecomeTheStoredForm)
{
    uint8_t flags = 0;
    uint16_t key = 0;
    ASSERT_TRUE(AccelFromKeyCombination(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X),
                                        flags, key));
    // FVIRTKEY 1, FNOINVERT 2, FSHIFT 4 and FCONTROL 8 add up to 0x0F.
    EXPECT_EQ(flags, 0x0F);
    EXPECT_EQ(key, 'X');
    // 0x13 is FALT 0x10 with FNOINVERT 2 and FVIRTKEY 1, so only Alt is left as a modifier.
    EXPECT_EQ(KeyCombinationFromAccel(0x13, '4'), QKeyCombination(Qt::AltModifier, Qt::Key_4));

    // Shift+1 arrives as "!" on a US keyboard, Shift+Tab as back-tab; both are the unshifted code.
    const QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!");
    // The press carries both forms: the code of the unshifted key with FSHIFT, and the typed
    // character.
    const AccelPress press = PressFromKeyEvent(exclam);
    EXPECT_EQ(press.vk, '1');
    EXPECT_EQ(press.modifiers, FSHIFT);
    EXPECT_EQ(press.ch, U'!');
    EXPECT_EQ(PressFromKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier)).vk, 0x09);
    // The keypad's 7 without Num Lock is Home.
    EXPECT_EQ(PressFromKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier)).vk, 0x24);
    // With Num Lock the same key arrives as a digit and gives the keypad code, 0x60 + 7 = 0x67,
    // not the '7' of the main row.
    EXPECT_EQ(PressFromKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier)).vk, 0x67);

    // A character entry and an unknown code have no toolkit key.
    EXPECT_EQ(KeyCombinationFromAccel(0x10, 'q').key(), Qt::Key_unknown);
    EXPECT_EQ(KeyCombinationFromAccel(FVIRTKEY, 0xFF).key(), Qt::Key_unknown);
    // A key without a code is refused by the return value, so callers have to check it before they
    // use flags and key.
    EXPECT_FALSE(AccelFromKeyCombination(QKeyCombination(Qt::Key_Launch0), flags, key));
}

} // namespace
} // namespace corvale
