// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ReplyNames.h"
#include "gui/tools/CToolView.h"

namespace corvale {

class CPingDlg;

// The ping view (105): one row per echo request of the pane's run, the run's summary as status.
class CPingView : public CToolView
{
    Q_OBJECT

public:
    // lookup names the target and the sources of answers; the system's resolver by default.
    CPingView(Registry& reg, FileDialog& files, MessageBoxes& boxes, ReverseLookup lookup = ResolverHostName,
              QWidget* parent = nullptr);

    CPingDlg* PingPane() const { return m_pDlg; }

protected:
    std::string MakeReport(bool html, std::time_t now) const override;

private:
    CPingDlg* m_pDlg;
};

} // namespace corvale
