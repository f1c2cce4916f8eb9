// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/VirtualKeys.h"

#include <array>

namespace corvale {

namespace {

// Values of the toolkit's key enumeration.
constexpr int kQtSpecial = 0x01000000;
// The function-key rows add an offset of 0 to 23 to this, so F24 is kQtF1 + 23 = 0x01000047, in
// step with its code 0x70 + 23 = 0x87.
constexpr int kQtF1 = 0x01000030;

// An ordinary row: FindVirtualKey can return it, and its name is set.
constexpr VirtualKey Key(uint16_t vk, int qtKey, const char* name)
{
    return {vk, qtKey, false, false, name};
}

// The toolkit gives a keypad key the same value as the matching main key: '0' stands in the rows
// for both 0x30 and 0x60. Only the keypad flag tells the two apart.
constexpr VirtualKey Pad(uint16_t vk, int qtKey, const char* name)
{
    return {vk, qtKey, true, false, name};
}

// A row for reading only. Its name is null, so code that shows a name must go from the row's vk
// through FindVirtualKey to the ordinary row.
constexpr VirtualKey Alias(uint16_t vk, int qtKey)
{
    return {vk, qtKey, false, true, nullptr};
}

// Each code has one row that is not an alias, and no two rows share both qtKey and keypad; the two
// lookups rely on this. Row order matters only where FindToolkitKey falls back to the first match.
// Names are not unique: "Num 5" stands for 0x0C and for 0x65, so a name can't serve as a key.
constexpr auto kTable = std::to_array<VirtualKey>({
    Key(0x08, kQtSpecial + 0x03, "Backspace"),
    Key(0x09, kQtSpecial + 0x01, "Tab"),
    Alias(0x09, kQtSpecial + 0x02), // Shift+Tab arrives as back-tab
    Pad(0x0C, kQtSpecial + 0x0B, "Num 5"),
    Key(0x0D, kQtSpecial + 0x04, "Enter"),
    Alias(0x0D, kQtSpecial + 0x05), // the keypad's Enter
    Key(VK_SHIFT, kQtSpecial + 0x20, "Shift"),
    Key(VK_CONTROL, kQtSpecial + 0x21, "Ctrl"),
    Key(VK_MENU, kQtSpecial + 0x23, "Alt"),
    Key(0x13, kQtSpecial + 0x08, "Pause"),
    Key(0x14, kQtSpecial + 0x24, "Caps Lock"),
    Key(0x1B, kQtSpecial + 0x00, "Esc"),
    Key(0x20, 0x20, "Space"),
    Key(0x21, kQtSpecial + 0x16, "Page Up"),
    Key(0x22, kQtSpecial + 0x17, "Page Down"),
    Key(0x23, kQtSpecial + 0x11, "End"),
    Key(0x24, kQtSpecial + 0x10, "Home"),
    Key(0x25, kQtSpecial + 0x12, "Left"),
    Key(0x26, kQtSpecial + 0x13, "Up"),
    Key(0x27, kQtSpecial + 0x14, "Right"),
    Key(0x28, kQtSpecial + 0x15, "Down"),
    Key(0x2C, kQtSpecial + 0x09, "Prnt Scrn"),
    Alias(0x2C, kQtSpecial + 0x0A), // SysReq is Alt+Print
    Key(0x2D, kQtSpecial + 0x06, "Insert"),
    Key(0x2E, kQtSpecial + 0x07, "Delete"),
    Key('0', '0', "0"),
    Key('1', '1', "1"),
    Key('2', '2', "2"),
    Key('3', '3', "3"),
    Key('4', '4', "4"),
    Key('5', '5', "5"),
    Key('6', '6', "6"),
    Key('7', '7', "7"),
    Key('8', '8', "8"),
    Key('9', '9', "9"),
    // Shift with a digit arrives as the shifted symbol of a US keyboard.
    Alias('0', ')'),
    Alias('1', '!'),
    Alias('2', '@'),
    Alias('3', '#'),
    Alias('4', '$'),
    Alias('5', '%'),
    Alias('6', '^'),
    Alias('7', '&'),
    Alias('8', '*'),
    Alias('9', '('),
    Key('A', 'A', "A"),
    Key('B', 'B', "B"),
    Key('C', 'C', "C"),
    Key('D', 'D', "D"),
    Key('E', 'E', "E"),
    Key('F', 'F', "F"),
    Key('G', 'G', "G"),
    Key('H', 'H', "H"),
    Key('I', 'I', "I"),
    Key('J', 'J', "J"),
    Key('K', 'K', "K"),
    Key('L', 'L', "L"),
    Key('M', 'M', "M"),
    Key('N', 'N', "N"),
    Key('O', 'O', "O"),
    Key('P', 'P', "P"),
    Key('Q', 'Q', "Q"),
    Key('R', 'R', "R"),
    Key('S', 'S', "S"),
    Key('T', 'T', "T"),
    Key('U', 'U', "U"),
    Key('V', 'V', "V"),
    Key('W', 'W', "W"),
    Key('X', 'X', "X"),
    Key('Y', 'Y', "Y"),
    Key('Z', 'Z', "Z"),
    Key(0x5D, kQtSpecial + 0x55, "Application"),
    Pad(0x60, '0', "Num 0"),
    Pad(0x61, '1', "Num 1"),
    Pad(0x62, '2', "Num 2"),
    Pad(0x63, '3', "Num 3"),
    Pad(0x64, '4', "Num 4"),
    Pad(0x65, '5', "Num 5"),
    Pad(0x66, '6', "Num 6"),
    Pad(0x67, '7', "Num 7"),
    Pad(0x68, '8', "Num 8"),
    Pad(0x69, '9', "Num 9"),
    Pad(0x6A, '*', "Num *"),
    Pad(0x6B, '+', "Num +"),
    Pad(0x6D, '-', "Num -"),
    Pad(0x6E, '.', "Num ."),
    Pad(0x6F, '/', "Num /"),
    Key(0x70, kQtF1 + 0, "F1"),
    Key(0x71, kQtF1 + 1, "F2"),
    Key(0x72, kQtF1 + 2, "F3"),
    Key(0x73, kQtF1 + 3, "F4"),
    Key(0x74, kQtF1 + 4, "F5"),
    Key(0x75, kQtF1 + 5, "F6"),
    Key(0x76, kQtF1 + 6, "F7"),
    Key(0x77, kQtF1 + 7, "F8"),
    Key(0x78, kQtF1 + 8, "F9"),
    Key(0x79, kQtF1 + 9, "F10"),
    Key(0x7A, kQtF1 + 10, "F11"),
    Key(0x7B, kQtF1 + 11, "F12"),
    Key(0x7C, kQtF1 + 12, "F13"),
    Key(0x7D, kQtF1 + 13, "F14"),
    Key(0x7E, kQtF1 + 14, "F15"),
    Key(0x7F, kQtF1 + 15, "F16"),
    Key(0x80, kQtF1 + 16, "F17"),
    Key(0x81, kQtF1 + 17, "F18"),
    Key(0x82, kQtF1 + 18, "F19"),
    Key(0x83, kQtF1 + 19, "F20"),
    Key(0x84, kQtF1 + 20, "F21"),
    Key(0x85, kQtF1 + 21, "F22"),
    Key(0x86, kQtF1 + 22, "F23"),
    Key(0x87, kQtF1 + 23, "F24"),
    Key(0x90, kQtSpecial + 0x25, "Num Lock"),
    Key(0x91, kQtSpecial + 0x26, "Scroll Lock"),
    // The punctuation keys of a US keyboard, unshifted and shifted.
    Key(0xBA, ';', ";"),
    Alias(0xBA, ':'),
    Key(0xBB, '=', "="),
    Alias(0xBB, '+'),
    Key(0xBC, ',', ","),
    Alias(0xBC, '<'),
    Key(0xBD, '-', "-"),
    Alias(0xBD, '_'),
    Key(0xBE, '.', "."),
    Alias(0xBE, '>'),
    Key(0xBF, '/', "/"),
    Alias(0xBF, '?'),
    Key(0xC0, '`', "`"),
    Alias(0xC0, '~'),
    Key(0xDB, '[', "["),
    Alias(0xDB, '{'),
    Key(0xDC, '\\', "\\"),
    Alias(0xDC, '|'),
    Key(0xDD, ']', "]"),
    Alias(0xDD, '}'),
    Key(0xDE, '\'', "'"),
    Alias(0xDE, '"'),
});

} // namespace

// The span covers static storage and stays valid for the whole run. Alias rows are included, so a
// caller that lists keys has to skip them or cope with their null names.
std::span<const VirtualKey> VirtualKeyTable()
{
    return kTable;
}

// Returns a pointer into the static table, which the caller must not free.
const VirtualKey* FindVirtualKey(uint16_t vk)
{
    for (const VirtualKey& key : kTable) {
        // Skipping aliases makes the result independent of row order: 0xBB always gives the "="
        // row, not the one for '+', and a row found here always has a name.
        if (key.vk == vk && !key.aliasOnly)
            return &key;
    }
    return nullptr;
}

// The side of the keypad decides between rows with the same toolkit key: '+' gives 0x6B with
// keypad set and 0xBB without. The row returned may be an alias with a null name.
const VirtualKey* FindToolkitKey(int qtKey, bool keypad)
{
    const VirtualKey* any = nullptr;
    for (const VirtualKey& key : kTable) {
        if (key.qtKey != qtKey)
            continue;
        if (key.keypad == keypad)
            return &key;
        // The first row from the other side is only remembered, as the exact one may come later.
        // For '-' without the keypad flag the scan meets 0x6D first, then goes on and returns
        // 0xBD.
        if (any == nullptr)
            any = &key;
    }
    // The fallback serves the keypad's Enter: its row is an alias without the keypad flag, so a
    // lookup with the flag set still ends at 0x0D. Null means that no row has this toolkit key.
    return any;
}

} // namespace corvale
