// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/CDlgArpManager.h"

#include "core/shared/CommandIds.h"
#include "gui/manage/CMessageLog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace corvale {

// Adds, deletes and detects ARP entries from the texts of the dialog's fields. Add and Delete call
// the ArpManager directly, while Detect runs its query on m_worker and returns through OnDetected,
// which fills the MAC address field. The manager is given the base class's log. The action buttons
// are disabled while a query is under way.
CDlgArpManager::CDlgArpManager(IpHelper& ip, SendCommand send, QWidget* parent)
    : CManageDlg("arpDialog", tr("ARP Cache"), ID_SYS_ARP, std::move(send), parent), m_ip(ip),
      m_manager(ip, *Log()), m_pAddress(AddCombo(tr("IP address:"), "ipAddress")),
      m_pHardware(new QLineEdit(this)), m_pDetect(MakeButton(tr("D&etect"), "detectButton")),
      m_pInterface(nullptr), m_pAdd(nullptr), m_pDelete(nullptr), m_worker(this)
{
    m_pHardware->setObjectName(QStringLiteral("macAddress"));
    AddRow(tr("MAC address:"), m_pHardware, m_pDetect);
    m_pInterface = AddCombo(tr("Interface address:"), "interfaceAddress");
    m_pAdd = AddButton(tr("&Add"), "addButton");
    m_pDelete = AddButton(tr("&Delete"), "deleteButton");
    connect(m_pAdd, &QPushButton::clicked, this, &CDlgArpManager::OnAdd);
    connect(m_pDelete, &QPushButton::clicked, this, &CDlgArpManager::OnDelete);
    connect(m_pDetect, &QPushButton::clicked, this, &CDlgArpManager::OnDetect);

    OrderTabs();

    const ArpLists lists = m_manager.ReadLists();
    Fill(m_pAddress, lists.addresses);
    Fill(m_pInterface, lists.interfaces);
}

ArpFields CDlgArpManager::Fields() const
{
    return {FieldText(m_pAddress), FieldText(m_pHardware), FieldText(m_pInterface)};
}

void CDlgArpManager::OnAdd()
{
    m_manager.Add(Fields());
}

void CDlgArpManager::OnDelete()
{
    m_manager.Delete(Fields());
}

void CDlgArpManager::OnDetect()
{
    IpAddress target;
    // Busy is tested first, so StartDetect is not called during a running query. It fills target,
    // which is used only after it returns true.
    if (m_worker.Busy() || !m_manager.StartDetect(FieldText(m_pAddress), target))
        return;
    // Shared by both callbacks, because this method returns before either needs it: the job writes
    // the answer and OnDetected reads it afterwards. The job captures no this and so touches no
    // widget.
    auto answer = std::make_shared<DetectAnswer>();
    EnableActions(false);
    m_worker.Start([&ip = m_ip, target, answer](ManageWorker::Channel&) { *answer = RunDetect(ip, target); },
                   [this, answer] { OnDetected(*answer); });
}

void CDlgArpManager::OnDetected(const DetectAnswer& answer)
{
    // Comes before the result is looked at, so a failed query gives the buttons back too; the MAC
    // field then keeps its text.
    EnableActions(true);
    if (std::string text; m_manager.FinishDetect(answer, text))
        m_pHardware->setText(QString::fromStdString(text));
}

void CDlgArpManager::EnableActions(bool enable)
{
    m_pDetect->setEnabled(enable);
    m_pAdd->setEnabled(enable);
    m_pDelete->setEnabled(enable);
}

} // namespace corvale
