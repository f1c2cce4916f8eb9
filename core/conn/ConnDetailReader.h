// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvale {

// What the reads of the owner and traffic columns keep from one to the next, on the thread that
// reads: the owners found so far (so that a refresh looks only for the sockets that are new) and
// the last read's TCP counts with the time of that read, from which the rates come.
class ConnDetailReader
{
public:
    // Nanoseconds of a clock that does not jump.
    using Clock = std::function<int64_t()>;

    ConnDetailReader();
    ~ConnDetailReader();
    ConnDetailReader(const ConnDetailReader&) = delete;
    ConnDetailReader& operator=(const ConnDetailReader&) = delete;

    // For tests, a clock they move; not while a read is under way.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    int64_t Now() const { return m_clock(); }

    // The columns are hidden: the owners and counts go.
    void Forget();
    // Forgets when the epoch differs from the one of the last call.
    void Follow(uint64_t epoch);
    // The owners of the system that ip reads, made at the first read that needs them; nullptr
    // when it keeps none.
    SocketOwnerSource* Owners(IpHelper& ip);
    // Gives each TCP row that has counts its rate since the last read that had them, and keeps
    // table as that read. A row new since then, or whose count went down (the endpoints reused by
    // another socket), gets none.
    void TakeCounts(const std::shared_ptr<ConnDetailTable>& table, int64_t readNs);
    // The counts are not read any more.
    void DropCounts();
    // Adds to a protocol's fresh table (finished) the details of the last one's connections that it
    // lacks, aged by one read, up to keepReads, then keeps it as that protocol's last table.
    void CarryGone(std::shared_ptr<ConnDetailTable>& table, bool udp, uint32_t keepReads);

private:
    Clock m_clock;
    std::unique_ptr<SocketOwnerSource> m_owners;
    bool m_bOwnersMade = false;
    std::shared_ptr<const ConnDetailTable> m_lastCounts;
    std::shared_ptr<const ConnDetailTable> m_lastTables[2]; // TCP, UDP
    int64_t m_lastNs = 0;
    uint64_t m_epoch = 0;
};

} // namespace corvale
