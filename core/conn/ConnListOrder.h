// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"
#include "core/conn/ConnTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

class InterfaceNameCache;
class PortNameCache;

// The order of the connections list: the table order, or one column up or down.
enum class ConnSortOrder : uint32_t
{
    Table = 0,
    Ascending = 1,
    Descending = 2,
};

struct ConnSort
{
    int column = -1; // a ConnColumn while sorted, the extra ones included
    ConnSortOrder order = ConnSortOrder::Table;

    bool Active() const
    {
        return order != ConnSortOrder::Table && column >= 0 && column < ConnListColumnCount;
    }
    bool operator==(const ConnSort&) const = default;
};

// A stored pair of values read back: anything out of range is the table order.
ConnSort SortFromStored(uint32_t column, uint32_t order);
// The order as the list shows it: by a column that is hidden, the table order.
ConnSort ShownSort(const ConnSort& sort, ConnExtraColumns shown);

// A click on a heading: up, then down, then the table order; another column starts up.
ConnSort NextSort(const ConnSort& current, int column);

// Below zero when a sorts before b in the column's ascending order, zero when the column tells them
// not apart. Addresses and ports compare as numbers (IPv4 before IPv6), rows without a remote end
// first in the remote columns; the protocol and status by their texts.
int CompareByColumn(const ConnKey& a, const ConnKey& b, int column);
// The same for an extra column: PID, bytes and rate as numbers, process and user by their texts
// (bytes), rows without the value first. nullptr is a row without details.
int CompareDetails(const ConnDetail* a, const ConnDetail* b, int column);

// The details of the rows, one per key (nullptr for a row without), for the extra columns.
using ConnRowDetails = std::vector<const ConnDetail*>;

// The rows to show, as indices into keys in the order to show them. Rows that compare equal keep
// their table order in either direction. shown, when given, has one entry per key; so has details,
// which an order by an extra column needs (without it every row has no value there).
std::vector<uint32_t> ArrangeRows(const std::vector<ConnKey>& keys, const ConnSort& sort,
                                  const std::vector<uint8_t>* shown = nullptr,
                                  const ConnRowDetails* details = nullptr);

// The same, keeping its buffers from one list refresh to the next: at 100,000 rows fresh ones
// would cost the window's thread page faults on every refresh.
class ConnRowArranger
{
public:
    ConnRowArranger();
    ~ConnRowArranger();
    // rows is filled anew.
    void Arrange(const std::vector<ConnKey>& keys, const ConnSort& sort, const std::vector<uint8_t>* shown,
                 std::vector<uint32_t>& rows, const ConnRowDetails* details = nullptr);

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
};

// What the search field holds, matched against a row's texts without regard to (ASCII) case.
class ConnSearch
{
public:
    ConnSearch() = default;
    explicit ConnSearch(const std::string& text);

    bool Empty() const { return m_needle.empty(); }
    const std::string& Text() const { return m_text; }
    // Any of the texts that AppendSearchTexts made contains the search text: no match spans two.
    bool MatchesTexts(std::string_view texts) const;
    // Any of the row's column texts as the list shows them contains the search text, those of the
    // extra columns that are shown among them when the row has details.
    bool Matches(const ConnKey& key, bool convertPorts, PortNameCache* names = nullptr,
                 InterfaceNameCache* zones = nullptr, const ConnDetail* detail = nullptr,
                 ConnExtraColumns shownColumns = 0) const;

private:
    std::string m_text;
    std::string m_needle; // lower case
};

// Ends each text of a row's search texts: no text the list shows holds it.
inline constexpr char kSearchTextEnd = '\0';
// A row's texts as the search looks at them: its columns' texts as the list shows them (an extra
// column's when it is shown and the row has details), case-folded, each followed by kSearchTextEnd.
void AppendSearchTexts(std::string& texts, const ConnKey& key, bool convertPorts, PortNameCache* names,
                       InterfaceNameCache* zones, const ConnDetail* detail, ConnExtraColumns shownColumns);

// Rows as tab-separated text for the clipboard: the heading line, then one line per row. A tab or
// line break inside a cell becomes a space, so that each row stays one line of cells.
std::string TabSeparatedText(const std::vector<std::string>& headings,
                             const std::vector<std::vector<std::string>>& rows);

} // namespace corvale
