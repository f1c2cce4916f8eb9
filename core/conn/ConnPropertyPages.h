// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"
#include "core/conn/HostLookupPool.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// The column texts of one connections list row, in column order.
using ConnRowTexts = std::array<std::string, ConnColumnCount>;

// What the property dialog's labels show for one connection.
struct ConnPropertyFields
{
    std::string protocol;
    std::string localAddress;
    std::string localPort;
    std::string remoteAddress;
    std::string remotePort;
    std::string status;

    bool operator==(const ConnPropertyFields&) const = default;
};

// The property dialog without its window: the selected rows it steps through, the texts of the one
// shown, and the reverse look-ups that its address fields wait for. Each showing of a row is a visit
// of its own; an answer to an earlier visit changes nothing.
class ConnPropertyPages
{
public:
    enum AddressField : int
    {
        LocalAddressField = 0,
        RemoteAddressField = 1,
    };

    // The list indices of the rows selected when the command started, in list order.
    explicit ConnPropertyPages(std::vector<int> listIndices);

    int Count() const { return int(m_rows.size()); }
    // 1-based, as the group caption counts.
    int Number() const { return m_current + 1; }
    int ListIndex() const;
    bool CanGoBack() const { return Number() > 1; }
    bool CanGoNext() const { return Count() > 1 && Number() < Count(); }
    // False, and nothing moves, at either end.
    bool GoBack();
    bool GoNext();
    // "Connection 2 of 3".
    std::string Caption() const;

    // Fills the fields from the shown row's texts, as they are now; a row that has gone (none)
    // leaves every field empty. The addresses show their numeric form until the answers to the
    // returned requests come.
    std::vector<HostLookupRequest> Show(const std::optional<ConnRowTexts>& row);
    // True when the answer is for this visit and named its address.
    bool TakeAnswer(const HostLookupAnswer& answer);
    bool LookupPending() const { return m_pending[0] || m_pending[1]; }

    const ConnPropertyFields& Fields() const { return m_fields; }

private:
    std::string* AddressText(int field);

    std::vector<int> m_rows;
    int m_current = 0;
    uint64_t m_visit = 0;
    ConnPropertyFields m_fields;
    std::array<std::string, 2> m_addressTexts; // the list's texts, the zone included
    std::array<bool, 2> m_pending{};
};

} // namespace corvale
