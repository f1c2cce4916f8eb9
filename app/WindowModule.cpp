#include "app/WindowModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace corvale {

namespace {

constexpr const char* kModuleName = "corvale-window.so";
constexpr const char* kEntryPoint = "corvale_run_gui";

} // namespace

int RunWindowModule(const std::string& programPath, const std::string& installDir, int argc, char** argv,
                    std::string& err)
{
    namespace fs = std::filesystem;
    std::error_code ec;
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
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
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
    if (err.empty())
        err = std::string("the window module ") + kModuleName + " was not found beside the program or in " +
              installDir;
    return -1;
}

} // namespace corvale
