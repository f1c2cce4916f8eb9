// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "core/stats/StatTypes.h"

#include <string>

namespace corvale {

// One list row of the statistics view: its counter (block and index within the block) and its texts.
struct StatRowText
{
    StatProtocol protocol = StatTcp;
    int number = 0;
    std::string name;  // column 0: the protocol's name
    std::string label; // column 1: the counter's description
    std::string value; // column 2: the formatted value
};

// The list rows of the statistics view as the model drives them. Row indices are list indices.
class StatRowSink
{
public:
    virtual ~StatRowSink() = default;
    virtual void InsertRow(int listIndex, const StatRowText& row, ItemColors colors) = 0;
    // Rewrites column 2 of one row.
    virtual void SetValueText(int listIndex, const std::string& text) = 0;
    virtual void DeleteRow(int listIndex) = 0;
    // Off brackets a batch of changes that is shown at once when it is turned on (nestable).
    virtual void SetRedraw(bool redraw) = 0;
};

} // namespace corvale
