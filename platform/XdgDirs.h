// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace corvale {

// $HOME, else the password database's home of the user, else "/".
std::filesystem::path HomeDirectory();
// Where the user's configuration files live: $XDG_CONFIG_HOME, or ~/.config when it is unset or not
// absolute (a relative value is invalid and to be ignored).
std::filesystem::path ConfigHome();

} // namespace corvale
