// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolReport.h"
#include "core/tools/ToolSettings.h"
#include "gui/tools/CToolDlg.h"

namespace corvale {

// The tracer view's control pane: hop limit, time-out, DNS resolving and the list's grid lines.
class CTracerDlg : public CToolDlg
{
    Q_OBJECT

public:
    CTracerDlg(ToolPaneOwner& owner, MessageBoxes& boxes, ReverseLookup lookup, QWidget* parent = nullptr);

    const TracerSettings& Settings() const { return m_settings; }
    // The heading of a report on the rows of the last trace.
    const TracerReportHeading& LastRun() const { return m_lastRun; }

signals:
    // The grid lines check box was clicked: the list shows grid lines or not.
    void gridLinesChanged(bool on);

protected:
    SettingsTable& Table() override { return m_table; }
    void ClampSettings() override { m_settings.ClampToRanges(); }
    bool TakesTargetName() const override { return false; }
    ToolOpenResult OpenSocket(ToolSession& session, const IcmpTarget& target) override;
    void StartWorker(ToolSession& session, const ResolvedHost& host) override;
    void OnStopped() override;

private:
    TracerSettings m_settings;
    TracerSettingsTable m_table{m_settings};
    TracerReportHeading m_lastRun;
};

} // namespace corvale
