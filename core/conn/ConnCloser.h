// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "platform/IpHelper.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace corvale {

// What closing a list of connections came to.
struct CloseOutcome
{
    size_t done = 0;      // requests made
    int firstRefusal = 0; // the errno of the first refusal (IsCloseRefusal), 0 when none
};

// Asks the system to close each key's connection with the close request of its family (ConnModel::CloseKey),
// in order, from any thread: it touches nothing but the keys and the IpHelper. Stops early once stop is set;
// progress, when given, hears the number of requests made after each one.
CloseOutcome CloseConnections(IpHelper& ip, const std::vector<ConnKey>& keys, const std::atomic<bool>& stop,
                              const std::function<void(size_t done)>& progress = {});

} // namespace corvale
