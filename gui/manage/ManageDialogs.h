// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/manage/CManageDlg.h"

class QWidget;

namespace corvale {

class IpHelper;
class MessageBoxes;

// The Manage commands (IP Configuration, ARP Cache, IP Route): the manager of the command id,
// modal over parent without waiting for it to close (it deletes itself when closed). Null for
// another id.
CManageDlg* OpenManager(int id, IpHelper& ip, MessageBoxes& boxes, SendCommand send, QWidget* parent);

} // namespace corvale
