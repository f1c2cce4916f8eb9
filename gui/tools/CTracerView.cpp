// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CTracerView.h"

#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "core/shared/TextCatalogs.h"
#include "gui/tools/CTracerDlg.h"
#include "gui/widgets/CAdvListCtrl.h"

namespace corvale {

namespace {

ToolViewTraits TracerTraits()
{
    const TextCatalog<TracerText>& texts = TracerTexts();
    return {VIEW_TRACER,
            kTracerKey,
            kPopupTracerView,
            ID_VIEW_TRACER,
            ID_TRACER_TO_PING,
            ToolReportKind::TracerText,
            ToolReportKind::TracerHtml,
            texts[TracerText::Tracer],
            {texts[TracerText::ColumnNumber], texts[TracerText::ColumnIpAddress],
             texts[TracerText::ColumnHostname], texts[TracerText::ColumnResponseMsg],
             texts[TracerText::ColumnResponseTime]},
            {25, 100, 200, 125, 100},
            Qt::AlignLeft};
}

} // namespace

CTracerView::CTracerView(Registry& reg, FileDialog& files, MessageBoxes& boxes, ReverseLookup lookup,
                         QWidget* parent)
    : CToolView(TracerTraits(), reg, files, boxes, parent),
      m_pDlg(new CTracerDlg(*this, boxes, std::move(lookup), this))
{
    setObjectName(QStringLiteral("tracerView"));
    SetPane(m_pDlg);
    connect(m_pDlg, &CTracerDlg::gridLinesChanged, List(), &CAdvListCtrl::SetGridLines);
    StoreStatusText(QString::fromLatin1(kTracerStatus.ready), true);
}

std::string CTracerView::MakeReport(bool html, std::time_t now) const
{
    return html ? TracerHtmlReport(m_pDlg->LastRun(), Rows(), now)
                : TracerTextReport(m_pDlg->LastRun(), Rows(), now);
}

} // namespace corvale
