/*
 * Parses the arguments once and chooses between two ways to run: the window, loaded from a module
 * where the build has one, or RunCommandLine with a LinuxIpHelper and the standard streams.
 */
#include "app/CommandLine.h"
#include "platform/LinuxIpHelper.h"

#include <cstdio>
#include <string>

#ifdef CORVALE_HAVE_GUI
#include "app/WindowModule.h"
#endif

int main(int argc, char** argv)
{
    using namespace corvale;
    const CommandLineOptions options = ParseCommandLine(argc, argv);
    if (options.action == CommandLineOptions::Gui) {
#ifdef CORVALE_HAVE_GUI
        // /proc/self/exe finds the module beside the program however it was started.
        std::string err;
        const int rc = RunWindowModule("/proc/self/exe", CORVALE_WINDOW_MODULE_DIR, argc, argv, err);
        // A negative result is taken as failure, with the reason in err; anything else becomes the
        // exit code.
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
