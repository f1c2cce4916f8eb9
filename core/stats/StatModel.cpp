// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatModel.h"

#include "core/conn/TimeText.h"
#include "core/stats/StatRows.h"

namespace corvale {

// Keeps a list of counter rows in step with successive reads by sending the sink only the
// insertions, deletions and value changes needed. One flat row table, block after block, records
// which rows are in the list, and list positions are counted from those flags alone.
// UpdateStatistics plans a read from the mode and display flags, runs it and applies it;
// RefreshBlock then adds or rewrites rows, while the mode command takes blocks out. Each insertion
// or deletion must go with its change of the shown flag, or later positions point at the wrong
// rows.
StatModel::StatModel(StatRowSink& rows) : m_rows(rows), m_strStatus("Statistics:")
{
    for (int p = 0; p < StatProtocolCount; ++p) {
        const auto labels = StatBlockLabels(StatProtocol(p));
        for (int k = 0; k < kStatBlockSize[size_t(p)]; ++k)
            At(StatProtocol(p), k).label = StatTexts()[labels[size_t(k)]];
    }
}

int StatModel::BlockStart(StatProtocol protocol)
{
    // Sums the sizes of the blocks before this one: with 15, 5 and 23 rows, UDP starts at 15, IP
    // at 20 and ICMP at 43.
    int start = 0;
    for (int p = 0; p < protocol; ++p)
        start += kStatBlockSize[size_t(p)];
    return start;
}

StatModel::Row& StatModel::At(StatProtocol protocol, int number)
{
    // The number must stay below the block's size, since the table has no gaps between blocks: TCP
    // number 15 would be UDP's row 0.
    return m_rowTable[size_t(BlockStart(protocol) + number)];
}

const StatModel::Row& StatModel::RowAt(StatProtocol protocol, int number) const
{
    return m_rowTable[size_t(BlockStart(protocol) + number)];
}

void StatModel::UpdateStatistics(IpHelper& ip, std::time_t now)
{
    StatRead read = PlanRead();
    read.Read(ip);
    ApplyRead(read, now);
}

bool StatModel::Selects(StatProtocol protocol) const
{
    // Display flags count only in mode 4. A single-protocol mode selects its block even when that
    // block's flag is off.
    if (m_nViewMode == StatModeAll)
        return m_settings.show[size_t(protocol)];
    return m_nViewMode == int(protocol);
}

StatRead StatModel::PlanRead() const
{
    StatRead read;
    for (int p = 0; p < StatProtocolCount; ++p)
        read.wanted[size_t(p)] = Selects(StatProtocol(p));
    return read;
}

void StatModel::ApplyRead(const StatRead& read, std::time_t now)
{
    m_rows.SetRedraw(false);
    for (int p = 0; p < StatProtocolCount; ++p) {
        const auto protocol = StatProtocol(p);
        // This pass adds and rewrites rows but deletes none, so a block that is no longer selected
        // keeps its rows until one of the remove methods runs.
        if (read.Succeeded(protocol) && Selects(protocol))
            RefreshBlock(protocol, read.values[size_t(p)]);
    }
    m_rows.SetRedraw(true);
    m_strStatus = StatusTextAt(now);
}

int StatModel::FirstPosition(StatProtocol protocol) const
{
    int count = 0;
    // Blocks that are out of the list add nothing: with TCP shown and UDP removed, IP starts at
    // position 15 rather than 20.
    for (int i = 0; i < BlockStart(protocol); ++i)
        count += m_rowTable[size_t(i)].shown ? 1 : 0;
    return count;
}

int StatModel::ShownRowCount() const
{
    int count = 0;
    for (const Row& row : m_rowTable)
        count += row.shown ? 1 : 0;
    return count;
}

// A block is inserted and removed only as a whole, so position + k is row k's place in the list.
void StatModel::RefreshBlock(StatProtocol protocol, const StatBlockValues& values)
{
    // Stays valid through the loop, because it counts only rows of earlier blocks and the loop
    // changes none of those.
    const int position = FirstPosition(protocol);
    m_rows.SetRedraw(false);
    for (int k = 0; k < kStatBlockSize[size_t(protocol)]; ++k) {
        Row& row = At(protocol, k);
        const uint64_t value = values[size_t(k)];
        if (!row.shown) {
            row.lastValue = value;
            m_rows.InsertRow(
                position + k,
                {protocol, k, StatBlockName(protocol), row.label, StatValueText(protocol, k, value)},
                m_colors.Of(protocol));
            row.shown = true;
        } else if (value != row.lastValue) {
            // Only a changed counter reaches the list, so a refresh with equal values leaves the
            // row's item untouched.
            m_rows.SetValueText(position + k, StatValueText(protocol, k, value));
            row.lastValue = value;
        }
    }
    m_rows.SetRedraw(true);
}

void StatModel::RemoveProtocolRows(int protocol)
{
    if (protocol < StatTcp || protocol >= StatProtocolCount)
        return;
    const auto block = StatProtocol(protocol);
    const int position = FirstPosition(block);
    for (int k = 0; k < kStatBlockSize[size_t(protocol)]; ++k) {
        Row& row = At(block, k);
        if (!row.shown)
            continue;
        row.shown = false;
        // The index stays the same because each deletion moves the block's next row up into it:
        // UDP behind a full TCP block is deleted by five calls at 15.
        m_rows.DeleteRow(position);
    }
}

void StatModel::RemoveAllRows()
{
    m_rows.SetRedraw(false);
    for (int p = 0; p < StatProtocolCount; ++p)
        RemoveProtocolRows(p);
    m_rows.SetRedraw(true);
}

void StatModel::SetViewMode(int mode)
{
    if (mode < StatModeTcp || mode > StatModeAll)
        return;
    m_nViewMode = mode;
    // Nothing has to go in mode 4; blocks absent from the list come back with the next refresh
    // that reads them.
    if (mode == StatModeAll)
        return;
    m_rows.SetRedraw(false);
    for (int p = 0; p < StatProtocolCount; ++p) {
        if (p != mode)
            RemoveProtocolRows(p);
    }
    m_rows.SetRedraw(true);
}

std::string StatModel::StatusTextAt(std::time_t now)
{
    return "Statistics: " + FormatClassicTime(LocalTime(now), "Updated: %H:%M:%S");
}

} // namespace corvale
