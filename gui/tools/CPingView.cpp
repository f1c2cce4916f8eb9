// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CPingView.h"

#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "gui/tools/CPingDlg.h"

namespace corvale {

namespace {

// The ping list's caption and headings are its own, not the catalog's.
ToolViewTraits PingTraits()
{
    // This is evaluated before the base class exists, which works because tr is static. Headings
    // and widths are matched by position: 30 for the number, 75 for the address and 125 for each
    // of the other three.
    return {VIEW_PING,
            kPingKey,
            kPopupPingView,
            ID_VIEW_PING,
            ID_PING_TO_TRACER,
            ToolReportKind::PingText,
            ToolReportKind::PingHtml,
            CPingView::tr("Ping").toStdString(),
            {CPingView::tr("#").toStdString(), CPingView::tr("IP Address").toStdString(),
             CPingView::tr("Hostname").toStdString(), CPingView::tr("Response Message").toStdString(),
             CPingView::tr("Response Time").toStdString()},
            {30, 75, 125, 125, 125},
            Qt::AlignHCenter};
}

} // namespace

// The pane is created after the base class because its constructor already calls the owner it is
// given, which is this view.
CPingView::CPingView(Registry& reg, FileDialog& files, MessageBoxes& boxes, ReverseLookup lookup,
                     QWidget* parent)
    : CToolView(PingTraits(), reg, files, boxes, parent),
      m_pDlg(new CPingDlg(*this, boxes, std::move(lookup), this))
{
    setObjectName(QStringLiteral("pingView"));
    SetPane(m_pDlg);
    StoreStatusText(QString::fromLatin1(kPingStatus.ready), true);
}

std::string CPingView::MakeReport(bool html, std::time_t now) const
{
    // The heading belongs to the run last started, not to what the fields show now. A start that
    // fails to resolve or to open its socket changes neither the heading nor the rows, so the two
    // still match.
    return html ? PingHtmlReport(m_pDlg->LastRun(), Rows(), now)
                : PingTextReport(m_pDlg->LastRun(), Rows(), now);
}

} // namespace corvale
