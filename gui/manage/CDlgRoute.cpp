// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/CDlgRoute.h"

#include "core/shared/CommandIds.h"
#include "gui/manage/CMessageLog.h"
#include "gui/widgets/CSpinEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace corvale {

namespace {

constexpr int kMetricStep = 1;

} // namespace

CDlgRoute::CDlgRoute(IpHelper& ip, MessageBoxes& boxes, SendCommand send, QWidget* parent)
    : CManageDlg("routeDialog", tr("IP Route"), ID_SYS_ROUTES, std::move(send), parent), m_boxes(boxes),
      m_manager(ip, *Log()), m_pDestination(AddCombo(tr("Destination:"), "destination")),
      m_pMask(AddEdit(tr("Mask:"), "mask")), m_pGateway(AddCombo(tr("Gateway:"), "gateway")),
      m_pInterface(AddCombo(tr("Interface:"), "interface")),
      m_pMetric(new CSpinEdit(kMetricStep, kMinRouteMetric, this))
{
    m_pMetric->setObjectName(QStringLiteral("metric"));
    m_pMetric->setValue(kMinRouteMetric);
    AddRow(tr("Metric:"), m_pMetric);
    QPushButton* add = AddButton(tr("&Add"), "addButton");
    QPushButton* del = AddButton(tr("&Delete"), "deleteButton");
    connect(add, &QPushButton::clicked, this, &CDlgRoute::OnAdd);
    connect(del, &QPushButton::clicked, this, &CDlgRoute::OnDelete);

    OrderTabs();

    const RouteLists lists = m_manager.ReadLists();
    Fill(m_pDestination, lists.destinations);
    Fill(m_pGateway, lists.gateways);
    Fill(m_pInterface, lists.interfaces);
}

bool CDlgRoute::ReadFields(RouteFields& fields)
{
    if (!m_pMetric->CheckRange(m_boxes, kMinRouteMetric, kMaxRouteMetric))
        return false;
    fields.destination = FieldText(m_pDestination);
    fields.mask = FieldText(m_pMask);
    fields.gateway = FieldText(m_pGateway);
    fields.interface = FieldText(m_pInterface);
    fields.metric = uint32_t(m_pMetric->value());
    return true;
}

void CDlgRoute::OnAdd()
{
    if (RouteFields fields; ReadFields(fields))
        m_manager.Add(fields);
}

void CDlgRoute::OnDelete()
{
    if (RouteFields fields; ReadFields(fields))
        m_manager.Delete(fields);
}

} // namespace corvale
