// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandLine.h"
#include "platform/LinuxIpHelper.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef CORVALE_HAVE_GUI
#include "core/app/WindowModule.h"

#include <sys/auxv.h>
#include <sys/prctl.h>
#endif

int main(int argc, char** argv)
{
    using namespace corvale;
    CommandLineOptions options = ParseCommandLine(argc, argv);
    if (options.action == CommandLineOptions::Gui) {
#ifdef CORVALE_HAVE_GUI
        // File capabilities or set-user-ID: the toolkit would load plugins from wherever the caller's
        // environment points (QT_PLUGIN_PATH and the like), running the caller's code with them.
        if (getauxval(AT_SECURE) != 0) {
            std::fputs(
                "corvale: cannot open the window: the program runs with file capabilities or set-user-ID, "
                "which the toolkit would lend to plugins that the caller's environment names; 'corvale "
                "--report connections' prints the connections without it\n",
                stderr);
            return 1;
        }
        // A capability granted to this run as an ambient one stays with the window but does not pass
        // on to the programs it starts (the browser for help pages, the mail client).
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        // Without a display the toolkit would abort the process; say what is missing instead.
        if (const std::string missing =
                MissingDisplay(options.windowArgs, [](const char* name) { return std::getenv(name); });
            !missing.empty()) {
            std::fprintf(stderr,
                         "corvale: cannot open the window: %s; 'corvale --report connections' prints the "
                         "connections without one\n",
                         missing.c_str());
            return 1;
        }
        // The toolkit sees the program's name and its own options only.
        std::vector<char*> windowArgv{argv[0]};
        for (std::string& arg : options.windowArgs)
            windowArgv.push_back(arg.data());
        const int windowArgc = int(windowArgv.size());
        windowArgv.push_back(nullptr);
        // /proc/self/exe finds the module beside the program however it was started.
        std::string err;
        const int rc =
            RunWindowModule("/proc/self/exe", CORVALE_WINDOW_MODULE_DIR, windowArgc, windowArgv.data(), err);
        if (rc < 0) {
            std::fprintf(stderr, "corvale: cannot open the window: %s\n", err.c_str());
            return 1;
        }
        return rc;
#else
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
#endif
    }
    LinuxIpHelper ipHelper;
    return RunCommandLine(options, ipHelper, stdout, stderr);
}
