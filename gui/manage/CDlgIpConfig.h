// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/IpConfigManager.h"
#include "gui/manage/CManageDlg.h"
#include "gui/manage/ManageWorker.h"

class QComboBox;
class QPushButton;

namespace corvale {

class IpHelper;

// The IP configuration manager "IP Configuration": renews or releases the DHCP leases of one
// adapter or of all. The DHCP clients run off the window's thread; Renew and Release wait
// meanwhile. Show switches the system view to its adapters.
class CDlgIpConfig : public CManageDlg
{
    Q_OBJECT

public:
    CDlgIpConfig(IpHelper& ip, SendCommand send, QWidget* parent = nullptr);

private:
    void OnChange(LeaseChange change);
    void EnableChanges(bool enable);

    IpHelper& m_ip;
    IpConfigManager m_manager;
    QComboBox* m_pAdapters;
    QPushButton* m_pRenew;
    QPushButton* m_pRelease;
    ManageWorker m_worker;
};

} // namespace corvale
