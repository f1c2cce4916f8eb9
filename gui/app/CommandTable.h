// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/widgets/CommandState.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvale {

class CViewEx;
struct MenuItem;

// Every command of the program as one action per command id, shared by the menus, the toolbar,
// the view bar, the tray menu and the keyboard. A command is carried out by the frame's own handler
// or by the view that owns it; its enabled, checked and caption state comes from the same place and
// is computed when a menu is about to show and when the frame asks (the toolbar's idle update).
class CommandTable : public QObject
{
    Q_OBJECT

public:
    using Run = std::function<void()>;
    using Update = std::function<void(CommandState&)>;
    using ViewLookup = std::function<CViewEx*(int viewNumber)>;

    explicit CommandTable(QWidget* owner);
    ~CommandTable() override;

    QAction* Action(int id) const;
    const std::vector<int>& Ids() const { return m_ids; }

    // A command the frame carries out itself. Without an update rule it is always enabled.
    void SetHandler(int id, Run run, Update update = {});
    // The views by number; null for a view that does not exist.
    void SetViewLookup(ViewLookup lookup) { m_viewLookup = std::move(lookup); }

    // The command's update rule, as it stands now.
    CommandState State(int id) const;
    void UpdateAction(int id);
    void UpdateActions(const std::vector<int>& ids);
    // Carries out the command when its rule enables it; false when it did nothing.
    bool Execute(int id);

    void FillMenuBar(QMenuBar* bar);
    // Popup menu resource 154 to 162, built once and owned by the frame; null for another number.
    QMenu* Popup(int resource);
    // The view that owns a view command, 0 for the frame's own and for commands of later parts.
    static int OwnerView(int id);

signals:
    // The prompt of the menu item under the mouse; empty when none.
    void promptChanged(const QString& text);
    // An enabled command is about to be carried out.
    void aboutToExecute(int id);
    void executed(int id);

private:
    struct MenuCaption
    {
        QAction* action;
        QString caption;
    };

    QMenu* BuildMenu(const MenuItem& submenu, QWidget* parent);
    void PrepareMenu(QMenu* menu);

    QWidget* m_pOwner;
    std::vector<int> m_ids;
    std::map<int, QAction*> m_actions;
    std::map<int, std::pair<Run, Update>> m_handlers;
    std::map<QMenu*, std::vector<MenuCaption>> m_menuCaptions;
    std::map<int, QMenu*> m_popups;
    ViewLookup m_viewLookup;
};

} // namespace corvale
