// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's own commands: view switching, toggles, rule files, help.
#include "core/app/HelpTopics.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CFrameSplitter.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/HelpLauncher.h"
#include "gui/conn/CConProperty.h"
#include "gui/conn/CConnView.h"
#include "gui/conn/CDlgLogging.h"
#include "gui/manage/ManageDialogs.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace corvale {

namespace {

//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kRuleFileFilter = QT_TRANSLATE_NOOP(
    "corvale::CMainFrame",
    "Monitor files (*.monitor)|*.monitor|Filter files (*.filter)|*.filter|All files (*.*)|*.*||");

// Pairs a command id with the number of the view that carries it out; RegisterCommands makes a
// handler from each pair.
struct ViewCommand
{
    int id;
    int view;
};

// Several ids share one view: ID_STAT_TCP and ID_STAT_UDP both lead to VIEW_STATISTICS, which is
// then given the id itself and so can tell them apart.
constexpr ViewCommand kViewCommands[] = {
    {ID_CONN_ALL, VIEW_CONNECTIONS}, {ID_CONN_TCP, VIEW_CONNECTIONS}, {ID_CONN_UDP, VIEW_CONNECTIONS},
    {ID_STAT_ALL, VIEW_STATISTICS},  {ID_STAT_TCP, VIEW_STATISTICS},  {ID_STAT_UDP, VIEW_STATISTICS},
    {ID_STAT_IP, VIEW_STATISTICS},   {ID_STAT_ICMP, VIEW_STATISTICS}, {ID_SYS_ALL, VIEW_SYSTEM},
    {ID_SYS_NETWORK, VIEW_SYSTEM},   {ID_SYS_ADAPTERS, VIEW_SYSTEM},  {ID_SYS_INTERFACE, VIEW_SYSTEM},
    {ID_SYS_ROUTES, VIEW_SYSTEM},    {ID_SYS_ARP, VIEW_SYSTEM},       {ID_VIEW_PING, VIEW_PING},
    {ID_VIEW_TRACER, VIEW_TRACER},
};

// Accepts null, so callers can hand on GetCurrentView() without a test of their own.
bool IsToolView(const CViewEx* view)
{
    return view != nullptr && (view->ViewNumber() == VIEW_PING || view->ViewNumber() == VIEW_TRACER);
}

// Sets checkable even when on is false, so that the item still counts as a toggle, one that is
// off.
void Checked(CommandState& state, bool on)
{
    state.checkable = true;
    state.checked = on;
}

} // namespace

// Both functions run after the registering loop has moved on, so id and view are captured by
// value. The second is the enabling rule: the command is off while the view frame has no view of
// that number.
void CMainFrame::RegisterViewCommand(int id, int view)
{
    m_pCommands->SetHandler(
        id,
        [this, id, view] {
            CViewEx* target = m_pViewFrame->GetView(view);
            // The switch comes before the command, so ID_SYS_ARP, for instance, reaches the system
            // view when that is already the current one. The status bar comes last and is given
            // the view as the command left it.
            m_pViewFrame->SwitchView(view);
            target->OnCommand(id);
            UpdateStatusBar(target);
            // Tested first because ToggleMinimized flips the state: without the test, a frame that
            // is not minimized would change too.
            if (m_bMinimized)
                ToggleMinimized();
        },
        [this, view](CommandState& state) { state.enabled = m_pViewFrame->GetView(view) != nullptr; });
}

// m_pCommands must exist before this runs, as it is used at once. The view frame and the toolbar
// are read only when a handler or a rule runs, not during registration.
void CMainFrame::RegisterCommands()
{
    CommandTable& t = *m_pCommands;
    t.SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    t.SetHandler(ID_FILE_SAVE, [this] { OnFileSave(); });
    // The dialog works on the connections view's logger, so the command is off while there is no
    // such view.
    t.SetHandler(
        ID_LOGGING, [this] { OnLogging(); }, [this](CommandState& s) { s.enabled = ConnView() != nullptr; });
    // close() sends the frame a close event, so this exit takes the same path as the window's own
    // close button.
    t.SetHandler(ID_APP_EXIT, [this] { close(); });
    for (const ViewCommand& command : kViewCommands)
        RegisterViewCommand(command.id, command.view);

    // Uses isHidden() and not isVisible(): inside a hidden frame a toolbar is not visible although
    // it was never hidden itself, and the check mark would then be wrong. A hidden bar gives
    // setVisible(true), a shown one setVisible(false).
    t.SetHandler(
        ID_VIEW_TOOLBAR, [this] { m_pToolBar->setVisible(m_pToolBar->isHidden()); },
        [this](CommandState& s) { Checked(s, m_pToolBar != nullptr && !m_pToolBar->isHidden()); });
    t.SetHandler(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
        [this](CommandState& s) { Checked(s, !statusBar()->isHidden()); });
    t.SetHandler(
        ID_VIEW_VIEWBAR, [this] { ToggleViewBar(); },
        [this](CommandState& s) { Checked(s, m_bViewBarShown); });

    t.SetHandler(ID_REFRESH, [this] { OnRefresh(); });
    t.SetHandler(ID_TRAY_RESTORE, [this] { RestoreWindow(); });

    // The tool views' own commands; other views ignore them.
    const auto toToolView = [this](int id) {
        if (CViewEx* view = m_pViewFrame->GetCurrentView(); IsToolView(view))
            view->OnCommand(id);
    };
    // toToolView is copied into each handler because the local one ends with this function. The
    // rule asks the current view only if it is a tool view; otherwise it leaves the state as it
    // came.
    for (int id : {ID_TOOL_START, ID_TOOL_CLEAR}) {
        t.SetHandler(
            id, [toToolView, id] { toToolView(id); },
            [this, id](CommandState& s) {
                if (CViewEx* view = m_pViewFrame->GetCurrentView(); IsToolView(view))
                    view->OnUpdateCommand(id, s);
            });
    }
    // The reports: enabled by any list with rows, carried out by the tool views only.
    for (int id : {ID_SAVE_AS_TEXT, ID_SAVE_AS_HTML}) {
        t.SetHandler(
            id, [toToolView, id] { toToolView(id); },
            [this](CommandState& s) {
                const CViewEx* view = m_pViewFrame->GetCurrentView();
                s.enabled = view != nullptr && view->List()->GetItemCount() > 0;
            });
    }
    // Send To: the connections view gives the address, the tool view takes it.
    for (const auto& send :
         {std::pair{ID_SEND_TO_PING, VIEW_PING}, std::pair{ID_SEND_TO_TRACER, VIEW_TRACER}}) {
        // Plain variables: clang 14 cannot capture structured bindings.
        const auto id = send.first;
        const auto target = send.second;
        t.SetHandler(
            id, [this, id] { ConnView()->OnCommand(id); },
            [this, id, target](CommandState& s) {
                CConnView* conn = ConnView();
                // Two conditions must hold: the connections view answers for the command, and the
                // receiving view exists. The view's answer may have enabled the command already,
                // so a missing target has to switch it off again afterwards.
                const bool answered = conn != nullptr && conn->OnUpdateCommand(id, s);
                if (!answered || m_pViewFrame->GetView(target) == nullptr)
                    s.enabled = false;
            });
    }

    // Property: the dialog for the connections view's selection, shown or not.
    t.SetHandler(
        ID_CONN_PROPERTY,
        [this] {
            if (CConnView* conn = ConnView())
                ShowProperties(*conn, this);
        },
        [this](CommandState& s) {
            // The connections view decides the state itself; without that view, or when it does
            // not answer for the command, the command is off.
            CConnView* conn = ConnView();
            if (conn == nullptr || !conn->OnUpdateCommand(ID_CONN_PROPERTY, s))
                s.enabled = false;
        });

    // The managers, modal over the frame; their Show buttons run the system view's commands here.
    const SendCommand send = [this](int command) { m_pCommands->Execute(command); };
    // Each handler keeps its own copy of send, which the manager uses to run commands through the
    // same table as the menus.
    for (int id : {ID_MANAGE_IPCONFIG, ID_MANAGE_ARP, ID_MANAGE_ROUTE})
        t.SetHandler(id, [this, id, send] { OpenManager(id, m_ip, m_boxes, send, this); });

    // The topic is worked out at each call, so the page follows the view shown at that moment.
    t.SetHandler(ID_HELP_CONTENTS, [this] { OnHelp(HelpTopicOfShownView()); });
    t.SetHandler(ID_HELP_SUPPORT, [this] { OnHelp(kHelpCommandTopicBase + ID_HELP_SUPPORT); });
    t.SetHandler(ID_HELP_FAQ, [this] { OpenHelpPage(FaqTarget()); });
    t.SetHandler(ID_OPTIONS, [this] { OnOptions(); });
    t.SetHandler(ID_APP_ABOUT, [this] { OnAbout(); });

    // The idle update keeps the toolbar's buttons and the view bar's items in step with their rules.
    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setObjectName(QStringLiteral("idleTimer"));
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] {
        // A frame hidden in the notification area has no buttons on screen to keep current, so the
        // tick does nothing.
        if (isVisible()) {
            UpdateToolbarState();
            UpdateViewBarState();
        }
    });
    m_pIdleTimer->start(kToolbarUpdateMs);
}

// Reads the ids back from the toolbar's own actions, so a rebuilt toolbar needs no separate list.
// The idle timer may call this before there is a toolbar.
void CMainFrame::UpdateToolbarState()
{
    if (m_pToolBar == nullptr)
        return;
    std::vector<int> ids;
    for (QAction* action : m_pToolBar->actions()) {
        // A separator has no command id; toInt() would turn its empty data into 0.
        if (!action->isSeparator())
            ids.push_back(action->data().toInt());
    }
    m_pCommands->UpdateActions(ids);
}

void CMainFrame::OnRefresh()
{
    CViewEx* view = m_pViewFrame->GetCurrentView();
    if (view == nullptr)
        return;
    // The refresh comes first, so that the status bar is updated from the view's new state.
    view->OnCommand(ID_REFRESH);
    UpdateStatusBar(view);
}

void CMainFrame::OnFileOpen()
{
    const QString path = m_files.GetOpenFileName(this, tr(kRuleFileFilter));
    if (path.isEmpty())
        return;
    // The result is a system error number, 0 for success, which FormatSystemError turns into the
    // message's second part.
    if (const int err = ConnView()->OpenRuleFile(path.toStdString()); err != 0) {
        // Both texts go into one arg() call, which replaces the markers in a single pass: a file
        // named "a%2.monitor" keeps its name and does not swallow the error text.
        m_boxes.Critical(this, windowTitle(),
                         tr("Cannot open %1:\n%2").arg(path, QString::fromStdString(FormatSystemError(err))));
    }
}

void CMainFrame::OnFileSave()
{
    const QString path = m_files.GetSaveFileName(this, tr(kRuleFileFilter), QStringLiteral("monitor"),
                                                 QStringLiteral("ConSettings"));
    if (path.isEmpty())
        return;
    if (const int err = ConnView()->SaveRuleFile(path.toStdString()); err != 0) {
        m_boxes.Critical(this, windowTitle(),
                         tr("Cannot save %1:\n%2").arg(path, QString::fromStdString(FormatSystemError(err))));
    }
}

void CMainFrame::OnLogging()
{
    RunLoggingDialog(m_reg, ConnView()->Logger(), m_boxes, m_files, this);
}

uint32_t CMainFrame::HelpTopicOfShownView() const
{
    // Each view has a topic at its number above the base: view number 2 gives kHelpViewTopicBase +
    // 2.
    return kHelpViewTopicBase + static_cast<uint32_t>(m_pViewFrame->CurrentNumber());
}

void CMainFrame::OnHelp(uint32_t topic)
{
    OpenHelpPage(HelpTargetFor(topic));
}

void CMainFrame::OpenHelpPage(const HelpTarget& target)
{
    // A directory set in m_helpDir wins; otherwise the search starts from the program's own
    // directory, again at each call.
    const std::filesystem::path dir =
        !m_helpDir.empty() ? m_helpDir
                           : FindHelpDirectory(QCoreApplication::applicationDirPath().toStdString());
    if (dir.empty()) {
        m_boxes.Warning(this, windowTitle(), tr("The help pages are not installed."));
        return;
    }
    // fromLocalFile() takes the string as a plain path, so a '#' in it is encoded and not read as
    // an anchor. That is why the anchor is set separately, as the fragment.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString((dir / target.page).string()));
    if (!target.anchor.empty())
        url.setFragment(QString::fromStdString(target.anchor));
    m_pHelp->Open(url);
}

} // namespace corvale
