// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolReport.h"
#include "core/tools/ToolSettings.h"
#include "gui/tools/CToolDlg.h"

namespace corvale {

// The ping view's control pane: packet count, delay, packet size, time-out, TTL, DNS resolving,
// don't fragment and ping until interrupted; each run ends with its summary as the status.
class CPingDlg : public CToolDlg
{
    Q_OBJECT

public:
    CPingDlg(ToolPaneOwner& owner, MessageBoxes& boxes, ReverseLookup lookup, QWidget* parent = nullptr);

    const PingSettings& Settings() const { return m_settings; }
    // The heading of a report on the rows of the last run: its target, the name taken at its
    // Start and its packet size.
    const PingReportHeading& LastRun() const { return m_lastRun; }

protected:
    SettingsTable& Table() override { return m_table; }
    void ClampSettings() override { m_settings.ClampToRanges(); }
    bool TakesTargetName() const override { return m_settings.resolveNames; }
    ToolOpenResult OpenSocket(ToolSession& session, const IcmpTarget& target) override;
    void StartWorker(ToolSession& session, const ResolvedHost& host) override;

private:
    PingSettings m_settings;
    PingSettingsTable m_table{m_settings};
    PingReportHeading m_lastRun;
    CNumberField* m_pCount = nullptr;
};

} // namespace corvale
