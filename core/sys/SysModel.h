// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysTables.h"
#include "core/sys/SysTypes.h"
#include "platform/IpHelper.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <string>

namespace corvale {

// A list row of the system view as the model names it: its section and its place there.
struct SysRowRef
{
    SysSection section = SysSection::Network;
    size_t index = 0;
};

// The list rows of the system view as the model drives them. Row indices are list indices.
class SysRowSink
{
public:
    virtual ~SysRowSink() = default;
    // Inserts a row at listIndex that shows the model's row ref.
    virtual void InsertRow(int listIndex, SysRowRef ref, ItemColors colors) = 0;
    // Deletes count rows from listIndex on.
    virtual void DeleteRows(int listIndex, int count) = 0;
    virtual void SetRowColors(int listIndex, ItemColors colors) = 0;
    // The texts of count rows from listIndex on may have changed: they are painted again.
    virtual void UpdateRows(int listIndex, int count) = 0;
    virtual void SetRedraw(bool redraw) = 0;
};

// One refresh: what the mode and the settings asked for when it was planned, the tables read for
// it and the rows made of them. Run touches nothing but the refresh and the IpHelper, so it may run
// on any thread.
struct SysRefresh
{
    int mode = SysModeAll;
    SysSettings settings;
    SysColors colors;
    SysSectionSet load{};   // sections rebuilt from the tables
    SysSectionSet remove{}; // sections that leave the list (mode 5, flag clear)
    SysTables tables;
    std::array<SysRows, kSysSectionCount> rows;

    void Run(IpHelper& ip);
};

// The model half of the system view: the rows of the five sections in list order, the mode, the
// settings and colours, and what a refresh reads and shows. It runs on the window's thread; only
// SysRefresh::Run may run elsewhere.
class SysModel
{
public:
    explicit SysModel(SysRowSink& rows);

    // The refresh entry: PlanRefresh, Run, ApplyRefresh, all on this thread.
    void Refresh(IpHelper& ip);
    SysRefresh PlanRefresh() const;
    // Shows a refresh that has run: each planned section's rows are replaced by its new ones, and
    // the sections that the mode no longer shows are removed. A refresh planned under another mode, other
    // settings or other colours is dropped (false): the change that made it stale asks for a refresh of its
    // own.
    bool ApplyRefresh(SysRefresh& refresh);

    // 0 to 4 one section, 5 every section whose flag is set; other numbers are ignored. The
    // caller removes what the new mode does not show and refreshes.
    int Mode() const { return m_nMode; }
    void SetMode(int mode);
    void RemoveSection(SysSection section);
    // The section commands' first step: every section but keep leaves the list.
    void RemoveOtherSections(SysSection keep);
    void ClearList();

    uint32_t Count(SysSection section) const { return uint32_t(m_rows[size_t(section)].size()); }
    // The list index of the section's first row: the counts of the sections before it.
    int SectionStart(SysSection section) const;
    // The model's row, null for a ref that names none.
    const SysRow* Row(SysRowRef ref) const;
    // The text of a column of a row; empty for a ref that names none.
    std::string CellText(SysRowRef ref, int column) const;

    // "System: Updated: " and the local time of now.
    std::string StatusText(std::time_t now) const;

    SysSettings& Settings() { return m_settings; }
    const SysSettings& Settings() const { return m_settings; }
    SysColors& Colors() { return m_colors; }
    const SysColors& Colors() const { return m_colors; }

private:
    void ReplaceSection(SysSection section, SysRows rows);

    SysRowSink& m_sink;
    std::array<SysRows, kSysSectionCount> m_rows;
    int m_nMode = SysModeAll;
    SysSettings m_settings;
    SysColors m_colors;
};

} // namespace corvale
