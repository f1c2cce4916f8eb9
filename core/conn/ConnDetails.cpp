// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnDetails.h"

#include "core/shared/ByteUnits.h"

#include <utility>

namespace corvale {

namespace {

// Maps the extra list columns to bits, headings and texts, and keeps the details of one read in a
// table searched by connection key. The masks tell whether a set of shown columns includes owner
// or traffic values. The table is filled with Add, indexed by Finish and then searched with Find;
// keys, details and hashes share one row number.
constexpr ConnExtraColumns kOwnerColumns = (1u << (ColPid - ConnColumnCount)) |
                                           (1u << (ColProcess - ConnColumnCount)) |
                                           (1u << (ColUser - ConnColumnCount));
constexpr ConnExtraColumns kTrafficColumns = (1u << (ColSent - ConnColumnCount)) |
                                             (1u << (ColReceived - ConnColumnCount)) |
                                             (1u << (ColRate - ConnColumnCount));

// Indexed by column minus ConnColumnCount, so the order must follow that of the column constants.
constexpr const char* kHeadings[kConnExtraColumnCount] = {"PID",  "Process",  "User",
                                                          "Sent", "Received", "Rate"};

} // namespace

bool IsExtraColumn(int column)
{
    return column >= ConnColumnCount && column < ConnListColumnCount;
}

ConnExtraColumns ExtraColumnBit(int column)
{
    // The third extra column, for example, has offset 2 and gives 1u << 2, which is 4.
    return IsExtraColumn(column) ? 1u << (column - ConnColumnCount) : 0;
}

bool ShowsColumn(ConnExtraColumns shown, int column)
{
    if (column >= 0 && column < ConnColumnCount)
        return true;
    // A column number outside the whole list has bit 0 and so counts as hidden.
    return (shown & ExtraColumnBit(column)) != 0;
}

bool ShowsOwners(ConnExtraColumns shown)
{
    return (shown & kOwnerColumns) != 0;
}

bool ShowsTraffic(ConnExtraColumns shown)
{
    return (shown & kTrafficColumns) != 0;
}

const char* ExtraColumnHeading(int column)
{
    return IsExtraColumn(column) ? kHeadings[column - ConnColumnCount] : "";
}

std::string ConnDetailText(const ConnDetail& detail, int column)
{
    switch (column) {
    case ColPid:
        return detail.pid > 0 ? std::to_string(detail.pid) : std::string();
    case ColProcess:
        return detail.program;
    case ColUser:
        return detail.user;
    case ColSent:
        // The flag, not the number, decides: a socket with counts of zero still gets a text, while
        // one without counts stays blank.
        return detail.hasTraffic ? BytesText(detail.sent) : std::string();
    case ColReceived:
        return detail.hasTraffic ? BytesText(detail.received) : std::string();
    case ColRate:
        return detail.hasRate ? RateText(detail.rate) : std::string();
    default:
        return {};
    }
}

void ConnDetailTable::Reserve(size_t rows)
{
    m_keys.reserve(rows);
    m_details.reserve(rows);
}

void ConnDetailTable::Add(const ConnKey& key, ConnDetail detail)
{
    m_keys.push_back(key);
    m_details.push_back(std::move(detail));
}

// Hashes every row afresh, so it can be called again after more rows were added to a finished
// table.
void ConnDetailTable::Finish()
{
    m_hashes.resize(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i)
        m_hashes[i] = KeyHash(m_keys[i]);
    m_index.Build(m_hashes);
}

const ConnDetail* ConnDetailTable::Find(const ConnKey& key) const
{
    const ConnDetail* found = nullptr;
    m_index.Visit(KeyHash(key), [&](uint32_t entry) {
        // Different keys can share a hash, so the key itself is compared and the search goes on
        // after a mismatch.
        if (!KeysEqual(m_keys[entry], key))
            return false;
        // The pointer leads into m_details, and a later Add may move those elements and leave it
        // dangling.
        found = &m_details[entry];
        return true;
    });
    return found;
}

} // namespace corvale
