// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysModel.h"

#include <vector>

namespace corvale::test {

// Keeps the list rows that the system model drives as the refs and colours they show, and counts
// the calls.
class RecordingSysRowSink : public SysRowSink
{
public:
    struct Row
    {
        SysRowRef ref;
        ItemColors colors;
    };

    void InsertRow(int listIndex, SysRowRef ref, ItemColors colors) override
    {
        ++inserts;
        rows.insert(rows.begin() + listIndex, {ref, colors});
    }
    void DeleteRows(int listIndex, int count) override
    {
        ++deletes;
        rows.erase(rows.begin() + listIndex, rows.begin() + listIndex + count);
    }
    void SetRowColors(int listIndex, ItemColors colors) override
    {
        ++recolours;
        rows.at(size_t(listIndex)).colors = colors;
    }
    void UpdateRows(int listIndex, int count) override
    {
        updated += count;
        if (listIndex < 0 || size_t(listIndex + count) > rows.size())
            ++badUpdates;
    }
    void SetRedraw(bool redraw) override
    {
        redrawOff += redraw ? -1 : 1;
        if (!redraw)
            ++batches;
    }

    std::vector<Row> rows;
    int inserts = 0;
    int deletes = 0;
    int recolours = 0;
    int updated = 0;
    int badUpdates = 0; // updates of rows outside the list
    int batches = 0;
    int redrawOff = 0;
};

} // namespace corvale::test
