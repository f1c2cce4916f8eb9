// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/RouteManager.h"
#include "gui/manage/CManageDlg.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace corvale {

class CSpinEdit;
class IpHelper;
class MessageBoxes;

// The route manager "IP Route": adds a route to the routing table or deletes routes from it;
// Show switches the system view to its routing table.
class CDlgRoute : public CManageDlg
{
    Q_OBJECT

public:
    // boxes: where a metric outside its range is told.
    CDlgRoute(IpHelper& ip, MessageBoxes& boxes, SendCommand send, QWidget* parent = nullptr);

private:
    // The fields as they stand; false, told in a message box, for a metric outside its range.
    bool ReadFields(RouteFields& fields);
    void OnAdd();
    void OnDelete();

    MessageBoxes& m_boxes;
    RouteManager m_manager;
    QComboBox* m_pDestination;
    QLineEdit* m_pMask;
    QComboBox* m_pGateway;
    QComboBox* m_pInterface;
    CSpinEdit* m_pMetric;
};

} // namespace corvale
