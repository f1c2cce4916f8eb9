// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/ArpManager.h"
#include "gui/manage/CManageDlg.h"
#include "gui/manage/ManageWorker.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace corvale {

class IpHelper;

// The ARP cache manager "ARP Cache": adds a static entry, deletes an entry, or asks the link for
// the hardware address of an address (Detect, off the window's thread: the buttons that change or
// ask wait meanwhile); Show switches the system view to its ARP cache.
class CDlgArpManager : public CManageDlg
{
    Q_OBJECT

public:
    CDlgArpManager(IpHelper& ip, SendCommand send, QWidget* parent = nullptr);

private:
    ArpFields Fields() const;
    void OnAdd();
    void OnDelete();
    void OnDetect();
    void OnDetected(const DetectAnswer& answer);
    void EnableActions(bool enable);

    IpHelper& m_ip;
    ArpManager m_manager;
    QComboBox* m_pAddress;
    QLineEdit* m_pHardware;
    QPushButton* m_pDetect;
    QComboBox* m_pInterface;
    QPushButton* m_pAdd;
    QPushButton* m_pDelete;
    ManageWorker m_worker;
};

} // namespace corvale
