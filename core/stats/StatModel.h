// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatRead.h"
#include "core/stats/StatRowSink.h"
#include "core/stats/StatTypes.h"
#include "platform/IpHelper.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace corvale {

// The model half of the statistics view: the 69 counter rows in block order (which of them have a
// list row, and the value each shows), the display mode, the colours and General values, and what a
// refresh or a mode command does to the list. It runs on the window's thread; only StatRead::Read may
// run elsewhere.
class StatModel
{
public:
    struct Row
    {
        bool shown = false; // the row has an item in the list
        std::string label;
        // The value its item shows; meaningful only while shown, since any value is a counter's.
        uint64_t lastValue = 0;
    };

    explicit StatModel(StatRowSink& rows);

    // The refresh of the blocks the mode selects, read on this thread, then the status text of `now`.
    void UpdateStatistics(IpHelper& ip, std::time_t now);
    // The blocks the mode selects now: the one protocol of modes 0 to 3; in mode 4 each whose display
    // flag is set.
    StatRead PlanRead() const;
    bool Selects(StatProtocol protocol) const;
    // Refreshes, in block order, each block that the read holds and the mode still selects (a read
    // planned before a mode command brings no block that the command took out); a failed read leaves
    // its block as it is. Then renews the status text.
    void ApplyRead(const StatRead& read, std::time_t now);
    // Inserts the block's rows that have no list row, rewrites the value of those whose counter changed.
    void RefreshBlock(StatProtocol protocol, const StatBlockValues& values);

    // Deletes the block's list rows; any protocol outside 0..3 does nothing.
    void RemoveProtocolRows(int protocol);
    void RemoveAllRows();

    // The display mode, set as the view commands set it: modes 0 to 3 take the other three blocks out
    // at once (list redrawing suspended); the caller then refreshes. A mode outside 0..4 is ignored.
    int ViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode);

    // The list position of the block's first row: the shown rows before it.
    int FirstPosition(StatProtocol protocol) const;
    const Row& RowAt(StatProtocol protocol, int number) const;
    int ShownRowCount() const;

    // "Statistics:" until the first refresh, then "Statistics: Updated: HH:MM:SS".
    const std::string& StatusText() const { return m_strStatus; }
    static std::string StatusTextAt(std::time_t now);

    StatSettings& Settings() { return m_settings; }
    const StatSettings& Settings() const { return m_settings; }
    StatColors& Colors() { return m_colors; }
    const StatColors& Colors() const { return m_colors; }

private:
    static int BlockStart(StatProtocol protocol);
    Row& At(StatProtocol protocol, int number);

    StatRowSink& m_rows;
    std::array<Row, kStatRowCount> m_rowTable;
    int m_nViewMode = StatModeAll;
    StatSettings m_settings;
    StatColors m_colors;
    std::string m_strStatus;
};

} // namespace corvale
