// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/TextMode.h"

namespace corvale {

void AppendTextMode(std::string& out, std::string_view text)
{
    // Room for a CR on about every 32nd byte: report lines run longer than that.
    out.reserve(out.size() + text.size() + text.size() / 32);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            break;
        }
        out.append(text.substr(start, end - start));
        out.append("\r\n");
        start = end + 1;
    }
}

} // namespace corvale
