// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CPingDlg.h"

#include "core/shared/TextCatalogs.h"
#include "core/tools/PingStats.h"
#include "gui/tools/CNumberField.h"

#include <QCheckBox>

namespace corvale {

namespace {

// Fills the shared tool pane with the controls of ping and supplies the two steps that the base
// class calls in a run: OpenSocket, then StartWorker if the socket opened. The controls write into
// m_settings as they change, so each step takes the values of the moment. The summary returns to
// the pane through PostRunEnd.
ToolPaneCaptions PingCaptions()
{
    const PingCatalog& texts = PingTexts();
    return {texts[PingText::HostOrAddress], texts[PingText::Start], texts[PingText::Stop],
            texts[PingText::Clear]};
}

} // namespace

CPingDlg::CPingDlg(ToolPaneOwner& owner, MessageBoxes& boxes, ReverseLookup lookup, QWidget* parent)
    : CToolDlg(ToolKind::Ping, PingCaptions(), owner, boxes, std::move(lookup), parent)
{
    setObjectName(QStringLiteral("pingPane"));
    const PingCatalog& texts = PingTexts();
    // A number field takes two grid columns, caption and edit, which is why row 1 uses columns 0,
    // 2 and 4.
    m_pCount = AddNumberField(texts[PingText::PacketsNumber], kPacketCountRange, m_settings.packetCount, 1, 0,
                              "packetCount");
    AddNumberField(texts[PingText::PacketSize], kPacketSizeRange, m_settings.packetSize, 1, 2, "packetSize");
    AddNumberField(texts[PingText::Ttl], kTtlRange, m_settings.ttl, 1, 4, "ttl");
    AddNumberField(texts[PingText::Delay], kDelayRange, m_settings.delayMs, 2, 0, "delay");
    AddNumberField(texts[PingText::Timeout], kTimeoutRange, m_settings.timeoutSec, 2, 2, "timeout");
    AddCheckBox(texts[PingText::DontFragment], m_settings.dontFragment, 2, 4, 2, "dontFragment");
    AddCheckBox(texts[PingText::DnsResolving], m_settings.resolveNames, 3, 0, 2, "resolveNames");
    // Loading a stored tick also fires toggled, so the count is disabled then just as it is after
    // a click.
    QCheckBox* until = AddCheckBox(texts[PingText::PingUntilInterrupted], m_settings.untilInterrupted, 3, 2,
                                   4, "untilInterrupted");
    // The count means nothing while the run goes on until Stop.
    connect(until, &QCheckBox::toggled, m_pCount, [this](bool on) { m_pCount->setEnabled(!on); });
}

ToolOpenResult CPingDlg::OpenSocket(ToolSession& session, const IcmpTarget& target)
{
    return session.Open(target, ReplyTimeoutMs(m_settings.timeoutSec), m_settings.ttl,
                        m_settings.dontFragment);
}

void CPingDlg::StartWorker(ToolSession& session, const ResolvedHost& host)
{
    // Kept from the start of the run: if the packet size is 32 now and is changed to 64 later, a
    // report on these rows still says 32.
    m_lastRun = {host.target.address, host.targetName, uint32_t(m_settings.packetSize)};
    session.StartPing(
        {host.target, m_settings, host.targetName}, Sink(), Lookup(), [this](const PingStats& stats) {
            // The statistics are captured by value because the summary is made later, from the
            // event queue, when the reference may no longer be valid.
            PostRunEnd([this, stats] { ShowStatus(QString::fromStdString(PingSummaryText(stats))); });
        });
}

} // namespace corvale
