// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace corvale {

// Appends text as a file written in text mode holds it: every "\n" becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text);

} // namespace corvale
