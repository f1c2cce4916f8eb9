// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CommandTable.h"

#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "gui/widgets/CViewEx.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace corvale {

namespace {

// Turns menu descriptions and command ids into shared actions and routes each command to whoever
// carries it out. A triggered action reaches Execute, which asks State whether the command is
// enabled and then runs the frame's handler or, without one, the view that OwnerView names. State
// makes the same choice, so a handler takes precedence over a view in both. Until a handler or the
// view lookup is set, a command is reported as disabled. Menus refresh their actions in
// PrepareMenu just before they show.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The first caption each command has in the menus, for the places that show no menu of their own.
void CollectCaptions(const std::vector<MenuItem>& items, std::map<int, std::string>& captions)
{
    // emplace leaves an existing entry alone, so the first caption met wins. Submenus are walked
    // where they stand, and the constructor passes the main menu before the popups.
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Submenu)
            CollectCaptions(item.items, captions);
        else if (item.kind == MenuItem::Command)
            captions.emplace(item.id, item.caption);
    }
}

} // namespace

CommandTable::CommandTable(QWidget* owner) : QObject(owner), m_pOwner(owner), m_ids(AllCommandIds())
{
    std::map<int, std::string> captions;
    CollectCaptions(MainMenu(), captions);
    // Every number listed has to be one that PopupMenu knows, because its result is used directly
    // here. Popup takes numbers from callers and tests for null.
    for (int resource : PopupMenuResources())
        CollectCaptions(PopupMenu(resource)->items, captions);

    for (int id : m_ids) {
        // A command that appears in no menu gets an empty caption from the map. The action's
        // parent is the owner widget, not this table.
        auto* action = new QAction(Q(captions[id]), owner);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        // The id travels with the action so that PrepareMenu can get from a menu entry back to its
        // command.
        action->setData(id);
        const CommandPrompt prompt = PromptFor(id);
        action->setStatusTip(Q(prompt.prompt));
        // With no tooltip set, the action falls back to one made from its caption.
        if (!prompt.tooltip.empty())
            action->setToolTip(Q(prompt.tooltip));
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
        m_actions[id] = action;
    }
}

CommandTable::~CommandTable() = default;

QAction* CommandTable::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

void CommandTable::SetHandler(int id, Run run, Update update)
{
    // A second call for the same id replaces both functions. `run` must not be empty, since
    // Execute calls it without a test; `update` may be.
    m_handlers[id] = {std::move(run), std::move(update)};
}

int CommandTable::OwnerView(int id)
{
    // A view command has to be listed here to reach its view. An unlisted id gives 0, and State
    // then disables it unless the frame has set a handler.
    switch (id) {
    case ID_CONN_AUTO_REFRESH:
    case ID_CONN_IPV6:
    case ID_MONITOR_ADD:
    case ID_MONITOR_REMOVE:
    case ID_MONITOR_ENABLE:
    case ID_FILTER_ADD:
    case ID_FILTER_ENABLE:
    case ID_CLOSE_CONNECTION:
    case ID_SEND_TO_PING:
    case ID_SEND_TO_TRACER:
    case ID_MONITOR_OPEN:
    case ID_FILTER_OPEN:
    case ID_SETTINGS_CONNECTIONS:
        return VIEW_CONNECTIONS;
    case ID_STAT_AUTO_REFRESH:
    case ID_SETTINGS_STATISTICS:
        return VIEW_STATISTICS;
    case ID_SETTINGS_SYSTEM:
        return VIEW_SYSTEM;
    case ID_PING_TO_TRACER:
        return VIEW_PING;
    case ID_TRACER_TO_PING:
        return VIEW_TRACER;
    default:
        return 0;
    }
}

CommandState CommandTable::State(int id) const
{
    CommandState state;
    if (const auto it = m_handlers.find(id); it != m_handlers.end()) {
        // Without an update function the default state is returned as it is.
        if (it->second.second)
            it->second.second(state);
        return state;
    }
    // A view command answers through its view; with no such view, or a command whose owner this
    // build does not have, it stays disabled.
    const int owner = OwnerView(id);
    CViewEx* view = owner != 0 && m_viewLookup ? m_viewLookup(owner) : nullptr;
    if (view == nullptr || !view->OnUpdateCommand(id, state)) {
        // The view may have written to the state before declining, so it starts again from the
        // defaults.
        state = CommandState();
        state.enabled = false;
    }
    return state;
}

void CommandTable::UpdateAction(int id)
{
    QAction* action = Action(id);
    if (action == nullptr)
        return;
    const CommandState state = State(id);
    action->setEnabled(state.enabled);
    action->setCheckable(state.checkable);
    if (state.checkable)
        action->setChecked(state.checked);
    // A rule that gives no text leaves the caption alone, which is why PrepareMenu restores the
    // menu's own caption first.
    if (state.text)
        action->setText(*state.text);
}

void CommandTable::UpdateActions(const std::vector<int>& ids)
{
    for (int id : ids)
        UpdateAction(id);
}

bool CommandTable::Execute(int id)
{
    // A click flips a checkable action's mark before triggered is emitted. The update on refusal,
    // like the one after a successful run, sets the mark back to what the rule says.
    if (!State(id).enabled) {
        UpdateAction(id);
        return false;
    }
    emit aboutToExecute(id);
    if (const auto it = m_handlers.find(id); it != m_handlers.end()) {
        it->second.first();
    } else {
        CViewEx* view = m_viewLookup ? m_viewLookup(OwnerView(id)) : nullptr;
        // A view can still decline here. aboutToExecute has then been emitted with no executed to
        // follow, so listeners must not count on the pair.
        if (view == nullptr || !view->OnCommand(id))
            return false;
    }
    // The command may have been the frame's close request; the action may be gone with it.
    if (Action(id) != nullptr)
        UpdateAction(id);
    emit executed(id);
    return true;
}

QMenu* CommandTable::BuildMenu(const MenuItem& submenu, QWidget* parent)
{
    auto* menu = new QMenu(Q(submenu.caption), parent);
    // The reference stays good while the recursion below adds entries for submenus, because
    // inserting into a std::map does not move its existing elements.
    std::vector<MenuCaption>& captions = m_menuCaptions[menu];
    for (const MenuItem& item : submenu.items) {
        switch (item.kind) {
        case MenuItem::Separator:
            menu->addSeparator();
            break;
        case MenuItem::Submenu:
            menu->addMenu(BuildMenu(item, menu));
            break;
        case MenuItem::Command:
            // An item whose id has no action is left out of the menu.
            if (QAction* action = Action(item.id)) {
                menu->addAction(action);
                captions.push_back({action, Q(item.caption)});
            }
            break;
        }
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { PrepareMenu(menu); });
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { emit promptChanged(action->statusTip()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { emit promptChanged(QString()); });
    // The pointer serves only as a key here, as the menu is already being destroyed. Erasing the
    // entry keeps a later menu at the same address from inheriting captions whose actions belong
    // to this one.
    connect(menu, &QObject::destroyed, this, [this, menu] { m_menuCaptions.erase(menu); });
    return menu;
}

void CommandTable::PrepareMenu(QMenu* menu)
{
    // One action serves every menu, so each menu puts back its own captions before the rules run.
    const auto it = m_menuCaptions.find(menu);
    if (it == m_menuCaptions.end())
        return;
    for (const MenuCaption& entry : it->second) {
        // The caption has to come before the update: a rule that supplies its own text then
        // overrides it, while other commands show this menu's wording and not that of the menu
        // opened last.
        entry.action->setText(entry.caption);
        UpdateAction(entry.action->data().toInt());
    }
}

void CommandTable::FillMenuBar(QMenuBar* bar)
{
    for (const MenuItem& item : MainMenu()) {
        QMenu* menu = BuildMenu(item, bar);
        // The ampersand that marks the access key is dropped, so a caption "&File" would give the
        // object name "menuFile".
        menu->setObjectName(QStringLiteral("menu") + Q(item.caption).remove(QLatin1Char('&')));
        bar->addMenu(menu);
    }
}

QMenu* CommandTable::Popup(int resource)
{
    // The same menu is handed out on each request. An unknown number is not remembered and is
    // simply looked up again.
    if (const auto it = m_popups.find(resource); it != m_popups.end())
        return it->second;
    const MenuItem* item = PopupMenu(resource);
    if (item == nullptr)
        return nullptr;
    QMenu* menu = BuildMenu(*item, m_pOwner);
    menu->setObjectName(QStringLiteral("popup%1").arg(resource));
    m_popups[resource] = menu;
    return menu;
}

} // namespace corvale
