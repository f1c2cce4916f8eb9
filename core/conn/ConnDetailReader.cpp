// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnDetailReader.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace corvale {

namespace {

// Carries state from one table read to the next: the owner source, the last TCP counts with their
// time, and the last table of each protocol. Rates come from comparing a new table with the kept
// counts, and vanished rows are copied forward with a growing age. Follow drops all of it when the
// epoch changes, so values from different epochs are never compared.
constexpr double kNsPerSecond = 1e9;

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ConnDetailReader::ConnDetailReader() : m_clock(SteadyNs) {}

ConnDetailReader::~ConnDetailReader() = default;

void ConnDetailReader::Forget()
{
    m_owners.reset();
    m_bOwnersMade = false;
    DropCounts();
    for (auto& table : m_lastTables)
        table.reset();
}

void ConnDetailReader::Follow(uint64_t epoch)
{
    if (epoch != m_epoch)
        Forget();
    m_epoch = epoch;
}

SocketOwnerSource* ConnDetailReader::Owners(IpHelper& ip)
{
    // A separate flag is needed because a null source is a valid answer, which must not be asked
    // for again at each read.
    if (!m_bOwnersMade) {
        m_owners = ip.NewOwnerSource();
        m_bOwnersMade = true;
    }
    return m_owners.get();
}

void ConnDetailReader::TakeCounts(const std::shared_ptr<ConnDetailTable>& table, int64_t readNs)
{
    const int64_t interval = readNs - m_lastNs;
    if (m_lastCounts && interval > 0) {
        for (size_t i = 0; i < table->Size(); ++i) {
            ConnDetail& detail = table->DetailAt(i);
            if (!detail.hasTraffic)
                continue;
            const ConnDetail* last = m_lastCounts->Find(table->KeyAt(i));
            // A row with an age was carried over, so its counts are older than m_lastNs and the
            // interval would not fit them. The unsigned counts are compared before subtracting, as
            // a fall would wrap round.
            if (!last || last->age > 0 || !last->hasTraffic || detail.sent < last->sent ||
                detail.received < last->received)
                continue;
            const double bytes = double(detail.sent - last->sent) + double(detail.received - last->received);
            // For example, 3000 more bytes over 1.5 s (1500000000 ns) give a rate of 2000.
            detail.rate = uint64_t(std::llround(bytes * kNsPerSecond / double(interval)));
            detail.hasRate = true;
        }
    }
    m_lastCounts = table;
    m_lastNs = readNs;
}

void ConnDetailReader::CarryGone(std::shared_ptr<ConnDetailTable>& table, bool udp, uint32_t keepReads)
{
    const std::shared_ptr<const ConnDetailTable>& last = m_lastTables[udp ? 1 : 0];
    bool carried = false;
    if (last) {
        for (size_t i = 0; i < last->Size(); ++i) {
            const ConnDetail& gone = last->DetailAt(i);
            // With keepReads 2, a vanished row is added with age 1, then 2, and is left out of the
            // third read; with 0 none is carried.
            if (gone.age >= keepReads || table->Find(last->KeyAt(i)))
                continue;
            ConnDetail detail = gone;
            ++detail.age;
            detail.hasRate = false;
            table->Add(last->KeyAt(i), std::move(detail));
            carried = true;
        }
    }
    // The added rows are not in the index until it is built again.
    if (carried)
        table->Finish();
    // last refers to this same slot, so it may be replaced only after the loop has finished with
    // the old table.
    m_lastTables[udp ? 1 : 0] = table;
}

void ConnDetailReader::DropCounts()
{
    m_lastCounts.reset();
    m_lastNs = 0;
}

} // namespace corvale
