// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatTypes.h"
#include "platform/IpHelper.h"

#include <array>

namespace corvale {

// One refresh's read of the protocol counters. Which blocks to read is fixed when the read is planned
// (on the window's thread, from the display mode and flags); Read touches nothing but this object and
// the IpHelper, so it may run on any thread while the model goes on changing.
struct StatRead
{
    std::array<bool, StatProtocolCount> wanted{}; // the block's counters are asked for
    std::array<int, StatProtocolCount> result{};  // 0 or the read's errno
    std::array<StatBlockValues, StatProtocolCount> values{};

    // Reads the wanted blocks in block order.
    void Read(IpHelper& ip);
    bool Succeeded(StatProtocol protocol) const { return wanted[protocol] && result[protocol] == 0; }
};

} // namespace corvale
