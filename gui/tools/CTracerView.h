// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ReplyNames.h"
#include "gui/tools/CToolView.h"

namespace corvale {

class CTracerDlg;

// The tracer view (106): one row per hop of the pane's trace.
class CTracerView : public CToolView
{
    Q_OBJECT

public:
    // lookup names the sources of answers; the system's resolver by default.
    CTracerView(Registry& reg, FileDialog& files, MessageBoxes& boxes,
                ReverseLookup lookup = ResolverHostName, QWidget* parent = nullptr);

    CTracerDlg* TracerPane() const { return m_pDlg; }

protected:
    std::string MakeReport(bool html, std::time_t now) const override;

private:
    CTracerDlg* m_pDlg;
};

} // namespace corvale
