// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/ManageDialogs.h"

#include "core/shared/CommandIds.h"
#include "gui/manage/CDlgArpManager.h"
#include "gui/manage/CDlgIpConfig.h"
#include "gui/manage/CDlgRoute.h"

namespace corvale {

CManageDlg* OpenManager(int id, IpHelper& ip, MessageBoxes& boxes, SendCommand send, QWidget* parent)
{
    CManageDlg* dialog = nullptr;
    switch (id) {
    case ID_MANAGE_IPCONFIG:
        dialog = new CDlgIpConfig(ip, std::move(send), parent);
        break;
    case ID_MANAGE_ARP:
        dialog = new CDlgArpManager(ip, std::move(send), parent);
        break;
    case ID_MANAGE_ROUTE:
        dialog = new CDlgRoute(ip, boxes, std::move(send), parent);
        break;
    default:
        return nullptr;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace corvale
