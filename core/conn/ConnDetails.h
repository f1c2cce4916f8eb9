// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnKeyIndex.h"
#include "core/conn/ConnTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The owner and traffic columns that are shown, one bit per column from ColPid on.
using ConnExtraColumns = uint32_t;
inline constexpr int kConnExtraColumnCount = ConnListColumnCount - ConnColumnCount;
inline constexpr ConnExtraColumns kConnAllExtraColumns = (1u << kConnExtraColumnCount) - 1;

bool IsExtraColumn(int column);
ConnExtraColumns ExtraColumnBit(int column);          // 0 for a column of the six
bool ShowsColumn(ConnExtraColumns shown, int column); // the six always
// Some owner column (PID, Process, User) or traffic column (Sent, Received, Rate) is shown.
bool ShowsOwners(ConnExtraColumns shown);
bool ShowsTraffic(ConnExtraColumns shown);
// The heading of an extra column ("PID", "Process", "User", "Sent", "Received", "Rate").
const char* ExtraColumnHeading(int column);

// What the extra columns show of one connection, from one read.
struct ConnDetail
{
    int32_t pid = 0; // 0: no process that the reader may look into holds the socket
    std::string program;
    std::string user;        // empty when the kernel names no owner (time-wait, half-open)
    bool hasTraffic = false; // TCP sockets that keep their counts
    uint64_t sent = 0;       // acknowledged by the peer, the connecting end's SYN and a FIN included
    uint64_t received = 0;
    bool hasRate = false; // both this read and the one before had the counts, and neither went down
    uint64_t rate = 0;    // bytes per second, both ways
    // Reads since the socket was last seen: a vanished row keeps its last values while it is listed.
    uint32_t age = 0;
};

// The text of an extra column for a detail; empty for a value it does not have.
std::string ConnDetailText(const ConnDetail& detail, int column);

// The details of one table read by connection key, the first of keys that are equal kept, as the
// list keeps the first row of them.
class ConnDetailTable
{
public:
    ConnDetailTable() = default;
    // Its index refers to the table's own members: the table stays where it was made.
    ConnDetailTable(const ConnDetailTable&) = delete;
    ConnDetailTable& operator=(const ConnDetailTable&) = delete;

    void Reserve(size_t rows);
    void Add(const ConnKey& key, ConnDetail detail);
    // Indexes the rows added; Find answers only after it.
    void Finish();
    const ConnDetail* Find(const ConnKey& key) const;
    size_t Size() const { return m_keys.size(); }
    const ConnKey& KeyAt(size_t i) const { return m_keys[i]; }
    const ConnDetail& DetailAt(size_t i) const { return m_details[i]; }
    ConnDetail& DetailAt(size_t i) { return m_details[i]; }

private:
    std::vector<ConnKey> m_keys;
    std::vector<ConnDetail> m_details;
    std::vector<uint64_t> m_hashes;
    ConnHashIndex m_index;
};

} // namespace corvale
