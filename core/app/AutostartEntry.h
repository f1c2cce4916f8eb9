// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// The file name of the program's autostart entry.
inline constexpr const char* kAutostartFileName = "corvale.desktop";

// One argument of a desktop entry's Exec key, as the value is written in the file: quoted, with the
// characters that quoting reserves escaped, '%' doubled so that it is no field code, and the string
// escapes of the entry file applied last. Nothing when the text cannot stand in an entry (not
// UTF-8, or a control character).
std::optional<std::string> DesktopExecArgument(std::string_view argument);

// The autostart entry that starts the program at programPath at log-on; nothing when the path
// cannot be written into one.
std::optional<std::string> AutostartEntryText(std::string_view programPath);

} // namespace corvale
