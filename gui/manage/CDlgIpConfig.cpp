// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/CDlgIpConfig.h"

#include "core/shared/CommandIds.h"
#include "gui/manage/CMessageLog.h"

#include <QComboBox>
#include <QPushButton>

namespace corvale {

namespace {

// Hands the loop's lines to the dialog's log on the window's thread.
class PostedLog : public ManageLog
{
public:
    // The object lives on the stack of the worker's job, so whatever it posts must not refer back
    // to it.
    PostedLog(ManageWorker::Channel& channel, CMessageLog* log) : m_channel(channel), m_pLog(log) {}

    // The closure runs later on the window's thread, so it takes copies of the text, the code and
    // the log pointer; by then the caller's string and this object may be gone.
    void LogMessage(const std::string& text, int code) override
    {
        // The log goes with the dialog, and the call arrives only while the dialog is there.
        m_channel.Post([log = m_pLog, text, code] { log->LogMessage(text, code); });
    }

private:
    ManageWorker::Channel& m_channel;
    CMessageLog* m_pLog;
};

} // namespace

CDlgIpConfig::CDlgIpConfig(IpHelper& ip, SendCommand send, QWidget* parent)
    : CManageDlg("ipConfigDialog", tr("IP Configuration"), ID_SYS_ADAPTERS, std::move(send), parent),
      m_ip(ip), m_manager(ip, *Log()), m_pAdapters(new QComboBox(this)),
      m_pRenew(AddButton(tr("Re&new"), "renewButton")),
      m_pRelease(AddButton(tr("&Release"), "releaseButton")), m_worker(this)
{
    m_pAdapters->setObjectName(QStringLiteral("adapterList"));
    AddRow(tr("Adapter"), m_pAdapters);
    connect(m_pRenew, &QPushButton::clicked, this, [this] { OnChange(LeaseChange::Renew); });
    connect(m_pRelease, &QPushButton::clicked, this, [this] { OnChange(LeaseChange::Release); });

    OrderTabs();

    const bool usable = m_manager.Open();
    // The value is stored as qint64 because OnChange reads it back with that same type.
    for (const AdapterChoice& choice : m_manager.Choices())
        m_pAdapters->addItem(QString::fromStdString(choice.text), QVariant::fromValue<qint64>(choice.value));
    // An empty list gets index -1, no selection, which OnChange takes as all adapters.
    m_pAdapters->setCurrentIndex(m_pAdapters->count() > 0 ? 0 : -1);
    // Without a usable manager Show is switched off as well, not just the two lease buttons.
    if (!usable) {
        for (QWidget* control : {static_cast<QWidget*>(m_pRenew), static_cast<QWidget*>(m_pRelease),
                                 static_cast<QWidget*>(ShowButton()), static_cast<QWidget*>(m_pAdapters)})
            control->setEnabled(false);
    }
}

void CDlgIpConfig::OnChange(LeaseChange change)
{
    if (m_worker.Busy())
        return;
    const int selected = m_pAdapters->currentIndex();
    const int64_t value = selected < 0 ? kAllAdaptersValue : m_pAdapters->itemData(selected).value<qint64>();
    // Targets and text are taken on the window's thread and moved into the job, so the worker
    // reads no widget and a later change of selection does not affect it.
    IpInterfaceInfo targets = m_manager.Targets(value);
    std::string text = m_pAdapters->currentText().toStdString();
    EnableChanges(false);
    m_worker.Start(
        [&ip = m_ip, change, targets = std::move(targets), text = std::move(text),
         log = Log()](ManageWorker::Channel& channel) {
            PostedLog posted(channel, log);
            // ChangeLeases gets Wanted as a callback, so it can ask during its work whether the
            // result is still wanted.
            ChangeLeases(ip, change, targets, text, posted, [&channel] { return channel.Wanted(); });
        },
        [this] { EnableChanges(true); });
}

// The adapter list and Show stay usable during a change, since the job works on its own copies.
void CDlgIpConfig::EnableChanges(bool enable)
{
    m_pRenew->setEnabled(enable);
    m_pRelease->setEnabled(enable);
}

} // namespace corvale
