// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnCloser.h"

#include "core/conn/ConnModel.h"
#include "core/conn/ConnModelErrors.h"

namespace corvale {

// Sends one close request per key, looking at stop before each, so a request already begun is
// still finished and counted. A refusal does not end the loop: done includes refused requests, and
// only the first refusal's code is kept.
CloseOutcome CloseConnections(IpHelper& ip, const std::vector<ConnKey>& keys, const std::atomic<bool>& stop,
                              const std::function<void(size_t done)>& progress)
{
    CloseOutcome outcome;
    for (const ConnKey& key : keys) {
        if (stop.load(std::memory_order_relaxed))
            break;
        const int rc = ConnModel::CloseKey(ip, key);
        if (outcome.firstRefusal == 0 && IsCloseRefusal(rc))
            outcome.firstRefusal = rc;
        ++outcome.done;
        if (progress)
            progress(outcome.done);
    }
    return outcome;
}

} // namespace corvale
