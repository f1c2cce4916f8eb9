// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/ListRowStore.h"

#include <algorithm>
#include <utility>

namespace corvale {

// Moves the gap to the place of each edit, then narrows it by one row for an insertion or widens
// it by one for an erasure.
void ListRowStore::Insert(size_t index, ListRow row)
{
    if (GapLength() == 0)
        Grow();
    MoveGap(index);
    m_rows[m_gapBegin++] = std::move(row);
}

void ListRowStore::Erase(size_t index)
{
    MoveGap(index);
    // Assigning an empty row releases the erased row's contents now, not when the slot is reused.
    m_rows[m_gapEnd++] = ListRow{};
}

void ListRowStore::Clear()
{
    m_rows.clear();
    m_gapBegin = m_gapEnd = 0;
}

void ListRowStore::MoveGap(size_t index)
{
    if (index < m_gapBegin) {
        const size_t n = m_gapBegin - index;
        // Source and target may overlap, so rows moving up are taken from the last one back.
        std::move_backward(m_rows.begin() + index, m_rows.begin() + m_gapBegin, m_rows.begin() + m_gapEnd);
        m_gapBegin -= n;
        m_gapEnd -= n;
    } else if (index > m_gapBegin) {
        const size_t n = index - m_gapBegin;
        std::move(m_rows.begin() + m_gapEnd, m_rows.begin() + m_gapEnd + n, m_rows.begin() + m_gapBegin);
        m_gapBegin += n;
        m_gapEnd += n;
    }
}

void ListRowStore::Grow()
{
    const size_t count = size();
    // Growing by half keeps reallocations rare: 100 rows get a gap of 50, 10 rows get 16.
    const size_t gap = std::max<size_t>(16, count / 2);
    std::vector<ListRow> rows;
    rows.reserve(count + gap);
    for (size_t i = 0; i < m_gapBegin; ++i)
        rows.push_back(std::move(m_rows[i]));
    rows.resize(m_gapBegin + gap);
    for (size_t i = m_gapEnd; i < m_rows.size(); ++i)
        rows.push_back(std::move(m_rows[i]));
    m_rows = std::move(rows);
    m_gapEnd = m_gapBegin + gap;
}

} // namespace corvale
