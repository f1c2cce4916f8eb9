// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QStackedWidget>
#include <map>
#include <vector>

namespace corvale {

class CConnView;
class CViewEx;
class ConnAlertSink;
class FileDialog;
class IpHelper;
class MessageBoxes;
class Registry;

// The right-hand column of the frame: the result views, one shown at a time, each known by its number.
class CViewFrame : public QStackedWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstView = 102;
    static constexpr int kLastView = 106;

    explicit CViewFrame(QWidget* parent = nullptr);

    // Creates the views this program has, in the order 102, 104, 103, 105, 106; 102 is shown.
    void CreateViews(Registry& reg, IpHelper& ip, ConnAlertSink& alerts, MessageBoxes& boxes,
                     FileDialog& files);
    CConnView* ConnView() const;

    // Takes the view; the first view added is the one shown.
    void AddView(CViewEx* view);
    CViewEx* GetView(int number) const;
    CViewEx* GetCurrentView() const;
    int CurrentNumber() const { return m_nCurrent; }

    // Shows view `number`; false (nothing done) for a number outside 102 to 106, a view that does not
    // exist, or the view already shown.
    bool SwitchView(int number);
    // Each view's first-showing start-up, in the order the views were added.
    void InitialUpdate();

signals:
    void viewSwitched(int number);
    // A view's status text changed, or it asks for its context menu.
    void viewStatusChanged(CViewEx* view);
    void contextMenuRequested(int menuResource, QPoint globalPos);

private:
    std::map<int, CViewEx*> m_views;
    std::vector<CViewEx*> m_order;
    int m_nCurrent = 0;
};

} // namespace corvale
