#pragma once

namespace corvale {

// Runs the window until the user quits; answers the process's exit code.
int RunGui(int argc, char** argv);

} // namespace corvale
