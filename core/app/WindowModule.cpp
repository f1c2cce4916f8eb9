// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/WindowModule.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace corvale {

namespace {

// Decides whether a window can be opened and, if so, loads the shared library that holds it and
// hands over control. The display check only reads options and environment variables and gives its
// reason as text, so it can run before anything is loaded. The loader then tries up to three paths
// in order and calls the entry point of the first library that loads and has one. Its result is
// passed on to the caller.
constexpr const char* kModuleName = "corvale-window.so";
constexpr const char* kEntryPoint = "corvale_run_gui";

} // namespace

std::string MissingDisplay(const std::vector<std::string>& windowArgs,
                           const std::function<const char*(const char*)>& getenv)
{
    // A variable set to an empty string counts as not set.
    const auto isSet = [&getenv](const char* name) {
        const char* value = getenv(name);
        return value != nullptr && *value != '\0';
    };
    std::string platform;
    bool displayOption = false;
    // Stopping one short of the end keeps i + 1 in range; an option that comes last, without a
    // value, is ignored.
    for (size_t i = 0; i + 1 < windowArgs.size(); ++i) {
        // The last of each wins, as in the toolkit.
        if (windowArgs[i] == "-platform")
            platform = windowArgs[i + 1];
        else if (windowArgs[i] == "-display")
            displayOption = true;
    }
    // The environment counts only when the options named no platform.
    if (platform.empty() && isSet("QT_QPA_PLATFORM"))
        platform = getenv("QT_QPA_PLATFORM");
    const bool x11 = displayOption || isSet("DISPLAY");
    const bool wayland = isSet("WAYLAND_DISPLAY") || isSet("WAYLAND_SOCKET");
    if (platform.empty())
        return x11 || wayland ? std::string() : "no display (DISPLAY and WAYLAND_DISPLAY are not set)";

    // "wayland;xcb" is tried in order; each name may carry ":options".
    std::vector<std::string> unset;
    // Each variable is noted once, so "xcb;xcb" reports DISPLAY a single time. With only two
    // possible names, the message below never needs more than unset[0] and unset[1].
    const auto missing = [&unset](const char* variable) {
        if (std::find(unset.begin(), unset.end(), variable) == unset.end())
            unset.emplace_back(variable);
    };
    // For "wayland:opt;xcb" the first pass has end 11 and name "wayland", the second starts at 12
    // and takes "xcb"; start then becomes 16, past the size of 15, and the loop ends.
    for (size_t start = 0; start <= platform.size();) {
        const size_t end = std::min(platform.find(';', start), platform.size());
        // The colon found may belong to a later entry, so the name is cut at end at the latest.
        const std::string name = platform.substr(start, std::min(platform.find(':', start), end) - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "xcb") {
            if (x11)
                return {};
            missing("DISPLAY");
        } else if (name.starts_with("wayland")) {
            if (wayland)
                return {};
            missing("WAYLAND_DISPLAY");
        } else {
            return {};
        }
    }
    // Reached with nothing noted when the list holds no names, as with ";".
    if (unset.empty())
        return {};
    const std::string which = unset.size() == 1 ? unset[0] + " is" : unset[0] + " and " + unset[1] + " are";
    return "no display for the platform " + platform + " (" + which + " not set)";
}

int RunWindowModule(const std::string& programPath, const std::string& installDir, int argc, char** argv,
                    std::string& err)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolves symbolic links, so the paths below are built from the program's real directory. On
    // failure the first two candidates stay empty and are skipped.
    const fs::path program = fs::canonical(programPath, ec);
    // Beside the program in a build tree, then the installation's lib/corvale wherever it was moved.
    std::string candidates[3];
    if (!ec) {
        candidates[0] = (program.parent_path() / kModuleName).string();
        candidates[1] = (program.parent_path().parent_path() / "lib" / "corvale" / kModuleName).string();
    }
    candidates[2] = (fs::path(installDir) / kModuleName).string();

    err.clear();
    for (const std::string& path : candidates) {
        if (path.empty() || !fs::exists(path, ec))
            continue;
        // RTLD_NOW makes unresolved functions fail here, where the next candidate can still be
        // tried, and not in the middle of a run.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // dlerror describes the latest failure only, so it is read before any other dl call. A
            // later candidate's failure replaces this text.
            err = dlerror();
            continue;
        }
        using Entry = int (*)(int, char**);
        auto entry = reinterpret_cast<Entry>(dlsym(module, kEntryPoint));
        if (!entry) {
            err = path + ": no entry point " + kEntryPoint;
            dlclose(module);
            continue;
        }
        // The module stays loaded until the process ends: Qt's exit handlers live in it.
        return entry(argc, argv);
    }
    // Still empty only if no candidate existed; a load error is more useful and is kept.
    if (err.empty())
        err = std::string("the window module ") + kModuleName + " was not found beside the program or in " +
              installDir;
    return -1;
}

} // namespace corvale
