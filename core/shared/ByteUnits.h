// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// A byte count as people read it, in decimal SI units: the exact number below 1000 ("512 B"),
// above that one decimal while the value is under 10 ("1.2 kB") and none from 10 on ("350 kB"),
// rounded half up; a value that rounds to 1000 moves to the next unit ("1.0 MB").
std::string BytesText(uint64_t bytes);
// The same per second: "350 kB/s".
std::string RateText(uint64_t bytesPerSecond);

} // namespace corvale
