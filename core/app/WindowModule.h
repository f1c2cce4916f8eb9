// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvale {

// Loads the window module (beside the program, else in the installation's lib/corvale) and runs
// its window. On failure err receives why and the result is -1.
int RunWindowModule(const std::string& programPath, const std::string& installDir, int argc, char** argv,
                    std::string& err);

// Why the toolkit would find no display to open the window on, empty when it would. The platform is
// the one -platform (among the window's options) or QT_QPA_PLATFORM names, else X11 or Wayland: X11
// needs DISPLAY (or -display), Wayland WAYLAND_DISPLAY. Platforms without a display server
// (offscreen, vnc, eglfs, ...) and names not known here are left to the toolkit.
std::string MissingDisplay(const std::vector<std::string>& windowArgs,
                           const std::function<const char*(const char*)>& getenv);

} // namespace corvale
