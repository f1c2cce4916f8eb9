// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CViewFrame.h"

#include "core/shared/CommandIds.h"
#include "gui/conn/CConnView.h"
#include "gui/stats/CStatView.h"
#include "gui/sys/CSysView.h"
#include "gui/tools/CPingView.h"
#include "gui/tools/CTracerView.h"
#include "gui/widgets/CViewEx.h"

namespace corvale {

// Keeps the result views in a stack and shows one of them by number. AddView files a view under
// the number it reports, notes its place in m_order and relays its signals; SwitchView later
// changes the page. m_nCurrent matches the visible page only as long as callers use SwitchView and
// do not set the stack's current widget themselves.
CViewFrame::CViewFrame(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("viewFrame"));
}

void CViewFrame::CreateViews(Registry& reg, IpHelper& ip, ConnAlertSink& alerts, MessageBoxes& boxes,
                             FileDialog& files)
{
    AddView(new CConnView(reg, ip, alerts, boxes, this));
    AddView(new CSysView(reg, ip, this));
    AddView(new CStatView(reg, ip, boxes, this));
    AddView(new CPingView(reg, files, boxes, ResolverHostName, this));
    AddView(new CTracerView(reg, files, boxes, ResolverHostName, this));
}

CConnView* CViewFrame::ConnView() const
{
    // Null when no view is filed under this number, so callers have to test the result.
    return qobject_cast<CConnView*>(GetView(VIEW_CONNECTIONS));
}

void CViewFrame::AddView(CViewEx* view)
{
    const int number = view->ViewNumber();
    // A number out of range or already taken is turned away before anything is stored or
    // connected.
    if (number < kFirstView || number > kLastView || m_views.count(number) != 0)
        return;
    m_views[number] = view;
    m_order.push_back(view);
    addWidget(view);
    connect(view, &CViewEx::statusChanged, this, [this, view] { emit viewStatusChanged(view); });
    connect(view, &CViewEx::contextMenuRequested, this, &CViewFrame::contextMenuRequested);
    // 0 lies outside 102 to 106 and so means that no view has been added yet. This first choice
    // emits no viewSwitched.
    if (m_nCurrent == 0) {
        m_nCurrent = number;
        setCurrentWidget(view);
    }
}

CViewEx* CViewFrame::GetView(int number) const
{
    const auto it = m_views.find(number);
    return it != m_views.end() ? it->second : nullptr;
}

CViewEx* CViewFrame::GetCurrentView() const
{
    return GetView(m_nCurrent);
}

bool CViewFrame::SwitchView(int number)
{
    if (number < kFirstView || number > kLastView || number == m_nCurrent)
        return false;
    CViewEx* view = GetView(number);
    if (view == nullptr)
        return false;
    // The number is updated before the signal, so a slot that asks for the current view gets the
    // new one.
    m_nCurrent = number;
    setCurrentWidget(view);
    view->setFocus(Qt::OtherFocusReason);
    emit viewSwitched(number);
    return true;
}

void CViewFrame::InitialUpdate()
{
    for (CViewEx* view : m_order) {
        // Views already initialised are skipped, so views added later can be started by another
        // call.
        if (!view->IsInitialized())
            view->OnInitialUpdate();
    }
}

} // namespace corvale
