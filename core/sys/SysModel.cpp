// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysModel.h"

#include "core/conn/TimeText.h"
#include "core/shared/TextCatalogs.h"
#include "core/sys/SysRows.h"

#include <algorithm>

namespace corvale {
namespace {

// Keeps the system view's rows section by section and reports each change to a list sink, so that
// list and model stay alike row for row. A refresh copies the mode, settings and colours, builds
// its rows from that copy, and is shown only if all three still match the model. List indices are
// not stored but counted from the sections before, so m_rows and the sink have to change together.
// Cell texts are looked up by section and place when asked for.
constexpr const char* kStatusTimeFormat = "Updated: %H:%M:%S";

} // namespace

void SysRefresh::Run(IpHelper& ip)
{
    // The tables are read before any row is made, since a section can draw on several: route and
    // ARP rows also look up the address tables.
    tables.Read(ip, load);
    for (const SysSection section : kSysSections) {
        if (load[size_t(section)])
            rows[size_t(section)] = SectionRows(section, tables, settings, colors);
    }
}

SysModel::SysModel(SysRowSink& rows) : m_sink(rows) {}

void SysModel::Refresh(IpHelper& ip)
{
    SysRefresh refresh = PlanRefresh();
    refresh.Run(ip);
    ApplyRefresh(refresh);
}

SysRefresh SysModel::PlanRefresh() const
{
    SysRefresh refresh;
    refresh.mode = m_nMode;
    refresh.settings = m_settings;
    refresh.colors = m_colors;
    for (const SysSection section : kSysSections) {
        const size_t i = size_t(section);
        // In mode 5 with only the route flag clear, four sections load and Route is marked for
        // removal. In mode 2 only the section of value 2 loads and no remove flag is set.
        if (m_nMode == SysModeAll) {
            refresh.load[i] = m_settings.Shows(section);
            refresh.remove[i] = !refresh.load[i];
        } else {
            refresh.load[i] = m_nMode == int(section);
        }
    }
    return refresh;
}

bool SysModel::ApplyRefresh(SysRefresh& refresh)
{
    // Run stores the colours in the rows it makes, so rows made with older colours must not get
    // into the list.
    if (refresh.mode != m_nMode || !(refresh.settings == m_settings) || !(refresh.colors == m_colors))
        return false;
    m_sink.SetRedraw(false);
    for (const SysSection section : kSysSections) {
        const size_t i = size_t(section);
        // The rows are moved out of the refresh, so it can be shown only once.
        if (refresh.load[i])
            ReplaceSection(section, std::move(refresh.rows[i]));
        else if (refresh.remove[i])
            RemoveSection(section);
    }
    m_sink.SetRedraw(true);
    return true;
}

void SysModel::SetMode(int mode)
{
    if (mode >= SysModeNetwork && mode <= SysModeAll)
        m_nMode = mode;
}

int SysModel::SectionStart(SysSection section) const
{
    int start = 0;
    // With 10, 0 and 24 rows in the first three sections, section 2 starts at 10 and section 3 at
    // 34.
    for (int i = 0; i < int(section); ++i)
        start += int(m_rows[size_t(i)].size());
    return start;
}

// A section's rows always stand together, so removing it is removing its run of rows.
void SysModel::RemoveSection(SysSection section)
{
    SysRows& rows = m_rows[size_t(section)];
    if (rows.empty())
        return;
    m_sink.DeleteRows(SectionStart(section), int(rows.size()));
    rows.clear();
}

void SysModel::RemoveOtherSections(SysSection keep)
{
    for (const SysSection section : kSysSections) {
        if (section != keep)
            RemoveSection(section);
    }
}

void SysModel::ClearList()
{
    for (const SysSection section : kSysSections)
        RemoveSection(section);
}

// The list shows the same rows as deleting the section and inserting the new rows would, but a row
// whose place the new rows keep stays in the list: it names its section and place, not its texts, so
// only its colours may need setting. A refresh of an unchanged table moves no row.
void SysModel::ReplaceSection(SysSection section, SysRows rows)
{
    SysRows& old = m_rows[size_t(section)];
    const int start = SectionStart(section);
    // With start 5, 10 old and 12 new rows, list rows 5 to 14 stay and 15 and 16 are inserted;
    // with 12 old and 10 new, 15 and 16 are deleted.
    const size_t kept = std::min(old.size(), rows.size());
    for (size_t i = 0; i < kept; ++i) {
        if (!(old[i].colors == rows[i].colors))
            m_sink.SetRowColors(start + int(i), rows[i].colors);
    }
    if (old.size() > kept)
        m_sink.DeleteRows(start + int(kept), int(old.size() - kept));
    // The new rows are stored before the update and insert calls, so a sink that asks for a text
    // during them gets the new one.
    old = std::move(rows);
    if (kept > 0)
        m_sink.UpdateRows(start, int(kept));
    for (size_t i = kept; i < old.size(); ++i)
        m_sink.InsertRow(start + int(i), {section, i}, old[i].colors);
}

const SysRow* SysModel::Row(SysRowRef ref) const
{
    if (int(ref.section) < 0 || int(ref.section) >= kSysSectionCount)
        return nullptr;
    const SysRows& rows = m_rows[size_t(ref.section)];
    return ref.index < rows.size() ? &rows[ref.index] : nullptr;
}

std::string SysModel::CellText(SysRowRef ref, int column) const
{
    const SysRow* row = Row(ref);
    if (row == nullptr)
        return {};
    switch (column) {
    case SysColName:
        return SectionTag(ref.section);
    case SysColNumber:
        return NumberText(row->number);
    case SysColDescription:
        return std::string(row->label);
    case SysColValue:
        return row->value;
    default:
        return {};
    }
}

std::string SysModel::StatusText(std::time_t now) const
{
    return SysTexts()[SysText::StatusPrefix] + FormatClassicTime(LocalTime(now), kStatusTimeFormat);
}

} // namespace corvale
