// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace corvale {

// Small scanners over the line-based texts that the system's files hold.

// Blanks between words: space, tab, and the CR of a line ended by CR LF.
bool IsBlank(char c);

// Splits off the next line (without its newline); whole tells whether the newline was there.
std::string_view NextLine(std::string_view& text, bool* whole = nullptr);

// Splits off the next word of a line, skipping blanks first; empty at the end of the line.
std::string_view NextWord(std::string_view& line);

} // namespace corvale
