// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

namespace corvale {

// Opens the file at path for writing, creating it when it is missing and emptying it with truncate,
// then closes it again; 0 or an errno value. Opening never waits (a FIFO without a reader answers
// ENXIO at once).
int PrepareFile(const std::filesystem::path& path, bool truncate);

// Appends text to the file at path (made when it is missing) with one open, one write loop and one
// close, so that a reader sees the text arrive as one piece; 0 or an errno value. A write that fails
// part-way (the disk filling up) cuts the file back to its length before, so that the file holds
// all of text or none of it.
int AppendWhole(const std::filesystem::path& path, std::string_view text);

} // namespace corvale
