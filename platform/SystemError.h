// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace corvale {

// The system's text for an errno value; 0 gives the system's text for success.
std::string FormatSystemError(int code);

} // namespace corvale
