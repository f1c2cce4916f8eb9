// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatRowSink.h"

#include <string>
#include <vector>

namespace corvale::test {

// Keeps the list that the statistics model drives, and the calls that changed it.
class RecordingStatRows : public StatRowSink
{
public:
    struct Op
    {
        enum Kind
        {
            Insert,
            Value,
            Delete
        };
        Kind kind = Insert;
        int index = 0;
        std::string text; // Insert: the value column; Value: the new text
        bool operator==(const Op&) const = default;
    };
    struct Row
    {
        StatRowText text;
        ItemColors colors;
    };

    void InsertRow(int listIndex, const StatRowText& row, ItemColors colors) override
    {
        rows.insert(rows.begin() + listIndex, {row, colors});
        ops.push_back({Op::Insert, listIndex, row.value});
        inBatchOps += redrawOff > 0 ? 1 : 0;
    }
    void SetValueText(int listIndex, const std::string& text) override
    {
        rows.at(size_t(listIndex)).text.value = text;
        ops.push_back({Op::Value, listIndex, text});
        inBatchOps += redrawOff > 0 ? 1 : 0;
    }
    void DeleteRow(int listIndex) override
    {
        rows.erase(rows.begin() + listIndex);
        ops.push_back({Op::Delete, listIndex, {}});
        inBatchOps += redrawOff > 0 ? 1 : 0;
    }
    void SetRedraw(bool redraw) override { redrawOff += redraw ? -1 : 1; }

    // Column 0 of every row, in list order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Row& row : rows)
            names.push_back(row.text.name);
        return names;
    }
    std::vector<Op> TakeOps()
    {
        std::vector<Op> taken;
        taken.swap(ops);
        return taken;
    }

    std::vector<Row> rows;
    std::vector<Op> ops;
    int redrawOff = 0;  // suspended levels now
    int inBatchOps = 0; // changes made while redrawing was suspended
};

} // namespace corvale::test
