// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/ByteUnits.h"

#include <array>

namespace corvale {

namespace {

constexpr uint64_t kUnitStep = 1000;
constexpr uint64_t kTenths = 10;
constexpr std::array<const char*, 7> kUnits = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};

// value / divisor rounded half up, without the sum that could overflow near the top of the range.
uint64_t RoundedQuotient(uint64_t value, uint64_t divisor)
{
    const uint64_t rest = value % divisor;
    return value / divisor + (rest >= divisor - divisor / 2 ? 1 : 0);
}

} // namespace

std::string BytesText(uint64_t bytes)
{
    if (bytes < kUnitStep)
        return std::to_string(bytes) + " " + kUnits[0];
    uint64_t divisor = kUnitStep;
    for (size_t unit = 1; unit < kUnits.size(); ++unit, divisor *= kUnitStep) {
        const uint64_t tenths = RoundedQuotient(bytes, divisor / kTenths);
        if (tenths < kTenths * kTenths)
            return std::to_string(tenths / kTenths) + "." + std::to_string(tenths % kTenths) + " " +
                   kUnits[unit];
        const uint64_t whole = RoundedQuotient(bytes, divisor);
        // The largest unit takes what is left: 2^64 bytes are 18 of it.
        if (whole < kUnitStep || unit + 1 == kUnits.size())
            return std::to_string(whole) + " " + kUnits[unit];
    }
    return {};
}

std::string RateText(uint64_t bytesPerSecond)
{
    return BytesText(bytesPerSecond) + "/s";
}

} // namespace corvale
