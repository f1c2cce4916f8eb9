// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvale {

// The desktop's autostart entries (XDG Autostart): desktop entry files in $XDG_CONFIG_HOME/autostart
// that the session starts at log-on.
std::filesystem::path AutostartDirectory();

// Writes the entry file of that name, making the directory when it is missing; the file is
// replaced whole, so that a session never reads half an entry. 0 or an errno value.
int WriteAutostartEntry(const std::string& fileName, std::string_view text);
// Removes the entry; one that is not there is no failure. 0 or an errno value.
int RemoveAutostartEntry(const std::string& fileName);

// The running program's absolute path; empty when the system does not tell it.
std::string ProgramPath();

} // namespace corvale
