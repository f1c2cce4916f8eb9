// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/AutostartEntry.h"

namespace corvale {

namespace {

// Builds the text of a desktop entry around a program path. The path is checked as UTF-8 first,
// then quoted, then escaped for the file, and a path that fails a check yields no entry at all.
constexpr unsigned char kDelete = 0x7F;

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t min = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length: C0 80 decodes to 0, below
            // 0x80, and is refused as overlong.
            length = 2, min = 0x80, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = lead & 0x07;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end of a cut-off sequence.
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string> DesktopExecArgument(std::string_view argument)
{
    if (!IsUtf8(argument))
        return std::nullopt;
    // Quoting first: inside double quotes only these four need a backslash.
    std::string quoted = "\"";
    for (const char c : argument) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass; IsUtf8 has already checked them.
        if (u < 0x20 || u == kDelete)
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the entry file's own string escape, which readers undo before the quoting.
    std::string value;
    // A dollar sign, quoted above as \$, becomes \\$ here; a single backslash ends up as four.
    for (const char c : quoted) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

std::optional<std::string> AutostartEntryText(std::string_view programPath)
{
    const std::optional<std::string> exec = DesktopExecArgument(programPath);
    if (!exec)
        return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Corvale\n"
           "Comment=Network monitor, started at log-on\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=corvale\n"
           "Terminal=false\n";
}

} // namespace corvale
