// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CTracerDlg.h"

#include "core/shared/TextCatalogs.h"
#include "gui/tools/CNumberField.h"

#include <QCheckBox>

namespace corvale {

namespace {

// Not in the tracer catalog.
constexpr const char* kGridLinesCaption = QT_TRANSLATE_NOOP("corvale::CTracerDlg", "Enable grid lines");
// A trace's requests leave with the first hop's time-to-live, without fragmenting.
constexpr int kFirstHopTtl = 1;
constexpr bool kTraceDontFragment = true;

ToolPaneCaptions TracerCaptions()
{
    const TextCatalog<TracerText>& texts = TracerTexts();
    return {texts[TracerText::HostOrAddress], texts[TracerText::Start], texts[TracerText::Stop],
            texts[TracerText::Clear]};
}

} // namespace

CTracerDlg::CTracerDlg(ToolPaneOwner& owner, MessageBoxes& boxes, ReverseLookup lookup, QWidget* parent)
    : CToolDlg(ToolKind::Tracer, TracerCaptions(), owner, boxes, std::move(lookup), parent)
{
    setObjectName(QStringLiteral("tracerPane"));
    const TextCatalog<TracerText>& texts = TracerTexts();
    AddNumberField(texts[TracerText::MaxHops], kMaxHopsRange, m_settings.maxHops, 1, 0, "maxHops");
    AddNumberField(texts[TracerText::Timeout], kTimeoutRange, m_settings.timeoutSec, 1, 2, "timeout");
    AddCheckBox(texts[TracerText::DnsResolving], m_settings.resolveNames, 2, 0, 2, "resolveNames");
    QCheckBox* grid =
        AddCheckBox(tr(kGridLinesCaption).toStdString(), m_settings.gridLines, 2, 2, 2, "gridLines");
    connect(grid, &QCheckBox::toggled, this, &CTracerDlg::gridLinesChanged);
}

ToolOpenResult CTracerDlg::OpenSocket(ToolSession& session, const IcmpTarget& target)
{
    return session.Open(target, ReplyTimeoutMs(m_settings.timeoutSec), kFirstHopTtl, kTraceDontFragment);
}

void CTracerDlg::StartWorker(ToolSession& session, const ResolvedHost& host)
{
    m_lastRun = {host.target.address, uint32_t(m_settings.maxHops), m_settings.resolveNames};
    session.StartTrace({host.target, m_settings}, Sink(), Lookup(), [this](TraceEnd end) {
        PostRunEnd([this, end] {
            // A trace that reached the hop limit or failed leaves "working..."; a stopped one the
            // cancel text.
            if (end == TraceEnd::Done)
                ShowStatus(QString::fromLatin1(kTracerDoneStatus));
        });
    });
}

void CTracerDlg::OnStopped()
{
    ShowStatus(QString::fromLatin1(kTracerCanceledStatus));
}

} // namespace corvale
