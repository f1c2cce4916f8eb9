// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/widgets/ListRow.h"

#include <cstddef>
#include <vector>

namespace corvale {

// The rows of a list in a gap buffer: reading any row is O(1); inserting or erasing costs the distance
// from the previous edit, so a run of edits at ascending (or descending) indices costs O(n + k) in all.
class ListRowStore
{
public:
    size_t size() const { return m_rows.size() - GapLength(); }
    bool empty() const { return size() == 0; }

    ListRow& operator[](size_t index) { return m_rows[Physical(index)]; }
    const ListRow& operator[](size_t index) const { return m_rows[Physical(index)]; }

    // index <= size()
    void Insert(size_t index, ListRow row);
    // index < size()
    void Erase(size_t index);
    void Clear();

    // Calls f(row) for every row in order.
    template <class F> void ForEach(F&& f)
    {
        for (size_t i = 0; i < m_gapBegin; ++i)
            f(m_rows[i]);
        for (size_t i = m_gapEnd; i < m_rows.size(); ++i)
            f(m_rows[i]);
    }

private:
    size_t GapLength() const { return m_gapEnd - m_gapBegin; }
    size_t Physical(size_t index) const { return index < m_gapBegin ? index : index + GapLength(); }
    void MoveGap(size_t index);
    void Grow();

    std::vector<ListRow>
        m_rows; // [0, m_gapBegin) and [m_gapEnd, end) hold rows; the gap holds moved-from rows
    size_t m_gapBegin = 0;
    size_t m_gapEnd = 0;
};

} // namespace corvale
