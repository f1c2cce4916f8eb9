#include "app/CommandLine.h"
#include "platform/LinuxIpHelper.h"

#include <cstdio>

#ifdef CORVALE_HAVE_GUI
#include "app/GuiMain.h"
#endif

int main(int argc, char** argv)
{
    using namespace corvale;
    const CommandLineOptions options = ParseCommandLine(argc, argv);
    if (options.action == CommandLineOptions::Gui) {
#ifdef CORVALE_HAVE_GUI
        return RunGui(argc, argv);
#else
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
#endif
    }
    LinuxIpHelper ipHelper;
    return RunCommandLine(options, ipHelper, stdout, stderr);
}
