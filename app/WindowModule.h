#pragma once

#include <string>

namespace corvale {

// Loads the window module (beside the program, else in the installation's lib/corvale) and runs
// its window. On failure err receives why and the result is -1.
int RunWindowModule(const std::string& programPath, const std::string& installDir, int argc, char** argv,
                    std::string& err);

} // namespace corvale
