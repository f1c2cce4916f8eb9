// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/TextFormat.h"

#include <cstring>

namespace corvale {

size_t DecimalText(uint32_t value, char* text)
{
    char reversed[kDecimalTextSize];
    size_t n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        text[i] = reversed[n - 1 - i];
    text[n] = '\0';
    return n;
}

size_t DottedText(uint32_t addr, char* text)
{
    unsigned char octets[4];
    // Copying the bytes in memory order keeps the first network octet first on either endianness.
    std::memcpy(octets, &addr, sizeof octets);
    size_t n = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            text[n++] = '.';
        n += DecimalText(octets[i], text + n);
    }
    return n;
}

} // namespace corvale
