// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CMainFrame.h"

#include "core/app/MenuResources.h"
#include "core/app/WindowPlacement.h"
#include "core/shared/CommandIds.h"
#include "core/shared/TextCatalogs.h"
#include "core/shared/WavePlayer.h"
#include "gui/app/AppIcons.h"
#include "gui/app/CFrameSplitter.h"
#include "gui/app/CSysTray.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/DesktopNotifier.h"
#include "gui/app/HelpLauncher.h"
#include "gui/app/ShortcutFilter.h"
#include "gui/app/SignalNotifier.h"
#include "gui/conn/CConnView.h"
#include "gui/conn/CDlgLogging.h"
#include "gui/tools/CToolView.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/FontScale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace corvale {

namespace {

constexpr const char* kTitle = QT_TRANSLATE_NOOP("corvale::CMainFrame", "Corvale");
constexpr const char* kShowViewBarValue = "MainFrame.Show ViewBar";

// Right and bottom lie one past the last pixel: x 10 with width 100 gives right 110, where
// QRect::right() would say 109. ReadLayout relies on this when it takes right minus left as the
// width.
RectL ToRect(const QRect& r)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The size a new window gets before any stored layout applies: three quarters of the screen, grown
// with a larger font so that the toolbar still fits, and never past the screen's usable area.
QRect DefaultGeometry(const QFont& font)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect r(0, 0, std::min(ScaleToFont(area.width() * 3 / 4, font), area.width()),
            std::min(ScaleToFont(area.height() * 3 / 4, font), area.height()));
    r.moveCenter(area.center());
    return r;
}

// The stored rectangle may name a screen that is gone or a place that is now off every screen.
RectL OnVisibleScreen(const RectL& stored)
{
    std::vector<RectL> areas;
    size_t primary = 0;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen == QGuiApplication::primaryScreen())
            primary = areas.size();
        areas.push_back(ToRect(screen->availableGeometry()));
    }
    return RescueWindowRect(stored, areas, primary);
}

} // namespace

CMainFrame::CMainFrame(Registry& reg, IpHelper& ip, FileDialog& files, MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent), m_reg(reg), m_ip(ip), m_files(files), m_boxes(boxes)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(tr(kTitle));
    // The frame shows no menu of its own for the tool and status bars.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Queued when a failure comes from another thread; before the status bar exists the notice waits.
    m_reg.SetFailureHandler([this](const RegistryFailure& failure) {
        QMetaObject::invokeMethod(this, [this, failure] {
            if (const std::string text = m_settingsNotice.Take(failure); !text.empty())
                ShowNotice(QString::fromStdString(text));
        });
    });
}

// The registry outlives the frame and its handler holds this, so the handler goes first. The
// filter is null when Create has not run.
CMainFrame::~CMainFrame()
{
    m_reg.SetFailureHandler(nullptr);
    if (m_pShortcutFilter != nullptr)
        qApp->removeEventFilter(m_pShortcutFilter);
}

// Null until CreateClientArea has made the view frame, so callers check the result.
CConnView* CMainFrame::ConnView() const
{
    return m_pViewFrame != nullptr ? m_pViewFrame->ConnView() : nullptr;
}

bool CMainFrame::Create()
{
    setWindowIcon(AppIcon());
    const QRect initial = DefaultGeometry(font());
    setGeometry(initial);
    // Grown, it may reach the screen's edges: then it is the outer rectangle, decorations included,
    // set once they are known (a stored rectangle read below takes its place).
    if (FontScale(font()) > 1)
        m_pendingFrameRect = initial;
    m_pCommands = new CommandTable(this);
    m_pHelp = new HelpLauncher(this);
    CreateTray();
    CreateClientArea();
    ReadLayout();
    m_lock.Acquire(); // marks a running instance; nothing depends on the outcome
    ReadOptions();
    if (CConnView* conn = ConnView())
        StartLoggingAtStartup(m_reg, conn->Logger(), m_boxes, this);
    RegisterCommands();
    UpdateViewBarState();
    m_pCommands->FillMenuBar(menuBar());
    m_pTray->SetMenu(m_pCommands->Popup(kPopupTray));
    CreateToolbar();
    BuildToolbar();
    SizeToolbarBand();
    CreateStatusBar();

    m_pShortcutFilter = new ShortcutFilter(this, m_shortcuts, ID_HELP_CONTENTS,
                                           [this](int id) { return m_pCommands->Execute(id); });
    qApp->installEventFilter(m_pShortcutFilter);
    m_pSignals = new SignalNotifier(this);
    connect(m_pSignals, &SignalNotifier::terminationRequested, this, [this] { close(); });
    m_bCreated = true;
    return true;
}

// Needs a successful Create, since the view frame is used unchecked.
void CMainFrame::InitialUpdateFrame()
{
    m_pViewFrame->InitialUpdate();
}

void CMainFrame::CreateTray()
{
    m_pTray = new CSysTray(this);
    m_pTray->Create(AppIcon(), tr(kTitle));
    for (const QIcon& icon : TrayBlinkIcons())
        m_pTray->AddBlinkIcon(icon);
    connect(m_pTray, &CSysTray::leftButtonDown, this, &CMainFrame::ToggleMinimized);
    m_pNotifier = new DesktopNotifier(this);
}

void CMainFrame::CreateClientArea()
{
    m_pSplitter = new CFrameSplitter(this);
    m_pViewFrame = new CViewFrame(m_pSplitter);
    m_pViewFrame->CreateViews(m_reg, m_ip, *this, m_boxes, m_files);
    m_pViewBar = new CFolderBarCtrl(m_pSplitter);
    m_pSplitter->SetColumns(m_pViewBar, m_pViewFrame);
    setCentralWidget(m_pSplitter);
    m_pCommands->SetViewLookup([this](int number) { return m_pViewFrame->GetView(number); });

    connect(m_pViewFrame, &CViewFrame::viewStatusChanged, this, &CMainFrame::UpdateStatusBar);
    connect(m_pViewFrame, &CViewFrame::contextMenuRequested, this, &CMainFrame::ShowContextMenu);
    if (CConnView* conn = ConnView()) {
        conn->SetFileDialog(&m_files);
        connect(conn, &CConnView::sendToRequested, this, &CMainFrame::OnSendTo);
        connect(conn, &CConnView::closeFailed, this, &CMainFrame::ShowNotice);
        connect(conn, &CConnView::alarmSoundFailed, this, &CMainFrame::ShowNotice);
        connect(conn, &CConnView::loggingFailed, this, &CMainFrame::ShowNotice);
        connect(conn, &CConnView::commandRequested, this, [this](int id) { m_pCommands->Execute(id); });
    }
    for (int number : {VIEW_PING, VIEW_TRACER}) {
        if (auto* tool = qobject_cast<CToolView*>(m_pViewFrame->GetView(number)))
            connect(tool, &CToolView::sendToRequested, this, &CMainFrame::OnSendTo);
    }
    CreateViewBar();
}

void CMainFrame::CreateViewBar()
{
    m_pViewBar->setObjectName(QStringLiteral("viewBar"));
    m_pViewBar->SetImageList(ViewBarImages());
    m_pViewBar->SetIconSize(32);
    for (const ViewBarFolder& folder : ViewBarFolders()) {
        const int index = m_pViewBar->AddFolder(QString::fromStdString(SettingsTexts()[folder.caption]));
        for (const ViewBarItem& item : folder.items)
            m_pViewBar->AddItem(index, QString::fromStdString(SettingsTexts()[item.caption]), item.image);
    }
    connect(m_pViewBar, &CFolderBarCtrl::itemClicked, this,
            [this](int, int item, int) { OnViewBarItemClicked(item); });
}

void CMainFrame::OnViewBarItemClicked(int item)
{
    // Item numbers start again in each folder, so the open folder is needed to find the command; 0
    // means the item has none.
    if (const int id = ViewBarCommand(m_pViewBar->GetOpenFolder(), item); id != 0)
        m_pCommands->Execute(id);
}

// Items without a command keep the enabled state they have.
void CMainFrame::UpdateViewBarState()
{
    for (int folder = 0; folder < m_pViewBar->GetFolderCount(); ++folder) {
        for (int item = 0; item < m_pViewBar->GetItemCount(folder); ++item) {
            if (const int id = ViewBarCommand(folder, item); id != 0)
                m_pViewBar->SetItemEnabled(folder, item, m_pCommands->State(id).enabled);
        }
    }
}

void CMainFrame::ReadLayout()
{
    const RectL current = ToRect(frameGeometry());
    const WindowLayout layout = ReadWindowLayout(m_reg, current, width());
    const RectL r = OnVisibleScreen(layout.windowSize);
    // The rectangle the window already has needs no moving (and the decorations are not known yet).
    if (layout.applyWindowSize && !(r == current)) {
        const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (rect.width() > 0 && rect.height() > 0) {
            move(rect.topLeft());
            resize(rect.size());
            m_pendingFrameRect = rect;
        }
    }
    m_pSplitter->SetColumnWidths(layout.viewBarWidth, layout.windowWidth);
    m_pViewBar->SetOpenFolder(layout.folder);
    m_pViewFrame->SwitchView(layout.lastView);
}

void CMainFrame::ReadOptions()
{
    m_optionsTable.ReadGeneral(m_reg);
    if (CConnView* conn = ConnView())
        conn->LoadStartupRules(m_options.initFilter, m_options.filterFile, m_options.initMonitor,
                               m_options.monitorFile);
    m_optionsTable.ReadInterface(m_reg);
    m_pTray->SetBlinkEnabled(m_options.enableBlinking);
    m_bToolbarText = m_options.toolbarText;

    bool shown = true;
    const SettingEntry entry{kShowViewBarValue, REG_BINARY, &shown};
    ReadSettings(m_reg, kRootKey, std::span(&entry, 1));
    m_bViewBarShown = shown;
    // The splitter starts with column 0 shown, so just the hidden case needs a call.
    if (!m_bViewBarShown)
        m_pSplitter->HideColumn0();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setMinimumHeight(kStatusBarMinHeight);
    for (int i = 0; i < 2; ++i) {
        m_pPane[i] = new QLabel(bar);
        m_pPane[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
        // Long texts must not push the other pane: each keeps half the width.
        m_pPane[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_pPane[i]->setContentsMargins(3, 0, 3, 0);
        bar->addWidget(m_pPane[i], 1);
    }
    ShowPrompt(QString());
    connect(m_pCommands, &CommandTable::promptChanged, this, &CMainFrame::ShowPrompt);
    // Starting a command clears the notice of the one before.
    connect(m_pCommands, &CommandTable::aboutToExecute, this, [this] { ShowNotice(QString()); });
    // Status changes sent before the panes existed were dropped by UpdateStatusBar, so pane 1 is
    // filled here.
    UpdateStatusBar(m_pViewFrame->GetCurrentView());
}

// A number outside 0 and 1, or a pane not made yet, gives an empty text.
QString CMainFrame::StatusPaneText(int pane) const
{
    return pane >= 0 && pane < 2 && m_pPane[pane] != nullptr ? m_pPane[pane]->text() : QString();
}

void CMainFrame::ShowPrompt(const QString& prompt)
{
    // Kept even without a pane, since ShowNotice falls back to it. Pane 0 shows the prompt if
    // there is one, else the notice, else the idle text.
    m_prompt = prompt;
    if (m_pPane[0] == nullptr)
        return;
    if (!prompt.isEmpty())
        m_pPane[0]->setText(prompt);
    else
        m_pPane[0]->setText(m_notice.isEmpty() ? QString::fromLatin1(kIdleStatusText) : m_notice);
}

void CMainFrame::ShowNotice(const QString& notice)
{
    // Repeating the current notice does not push away a prompt that now covers it.
    if (notice == m_notice)
        return;
    m_notice = notice;
    // A new notice shows at once, even over the prompt of the button that was just clicked.
    if (!notice.isEmpty() && m_pPane[0] != nullptr)
        m_pPane[0]->setText(notice);
    else
        ShowPrompt(m_prompt);
}

void CMainFrame::UpdateStatusBar(CViewEx* view)
{
    // Views in the background may report changes too; their text must not replace that of the view
    // shown.
    if (view != nullptr && view == m_pViewFrame->GetCurrentView() && m_pPane[1] != nullptr)
        m_pPane[1]->setText(view->StatusText());
}

void CMainFrame::ShowContextMenu(int menuResource, const QPoint& globalPos)
{
    if (QMenu* menu = m_pCommands->Popup(menuResource))
        menu->popup(globalPos);
}

void CMainFrame::OnSendTo(int id, const QString& address)
{
    const bool toPing = id == ID_SEND_TO_PING || id == ID_TRACER_TO_PING;
    auto* target = qobject_cast<CToolView*>(m_pViewFrame->GetView(toPing ? VIEW_PING : VIEW_TRACER));
    if (target == nullptr)
        return;
    // The address is in the pane before the view shows.
    target->SetHost(address);
    m_pViewFrame->SwitchView(target->ViewNumber());
    UpdateStatusBar(target);
    if (m_bMinimized)
        ToggleMinimized();
}

void CMainFrame::RaiseAlarm(const ConnItem&)
{
    CConnView* conn = ConnView();
    // A leave time of 5 is passed to StartBlink as 5000; without a connection view it is 0.
    const uint32_t leaveTime = conn != nullptr ? conn->Model().Settings().leaveTime : 0;
    m_pTray->StartBlink(500, leaveTime * 1000);
    if (conn != nullptr)
        conn->PlayAlarmSound(m_options.enableSound, m_options.deviceId);
}

// Off unless the user switched it on; with it on it also stands in for the blinking where the
// desktop has no notification area.
void CMainFrame::NotifyAlarm(const ConnItem& item, const ConnRule& rule)
{
    CConnView* conn = ConnView();
    if (conn == nullptr || !conn->Model().Settings().notify)
        return;
    m_pNotifier->Alarm(AlarmNoticeFor(item.key, rule, conn->Model().Settings().convertPorts));
}

// ---- window state

bool CMainFrame::IsHideToTray() const
{
    // Asked each time: the notification area may come or go while the program runs.
    return m_options.hide && m_pTray->IsAvailable();
}

void CMainFrame::ToggleMinimized()
{
    if (m_bMinimized)
        ShowRestored(true);
    else if (IsHideToTray())
        HideToTray();
    else
        showMinimized();
}

// Straight to the tray, not through the minimised state: a window that the program itself minimised
// is held as iconic by the window system, which would then bring it back minimised from the tray.
void CMainFrame::HideToTray()
{
    // Both flags are set before hide(), so a state event arriving during it already sees the
    // window as hidden. The size type is updated by hand, because hiding does not change the
    // window state; it becomes 1.
    m_bHiddenToTray = true;
    m_bMinimized = true;
    hide();
    TrackSizeType();
}

void CMainFrame::ShowMinimizedAtStart()
{
    if (IsHideToTray()) {
        HideToTray();
        return;
    }
    show();
    showMinimized();
}

// A minimised window is brought back without asking for activation; one that is already out is
// raised and activated.
void CMainFrame::RestoreWindow()
{
    if (m_bMinimized) {
        ShowRestored(false);
        return;
    }
    raise();
    activateWindow();
}

void CMainFrame::ShowRestored(bool activate)
{
    // Cleared before the state changes, because changeEvent works out m_bMinimized from it.
    // Removing just the minimised bit lets a maximised window come back maximised.
    m_bHiddenToTray = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (activate) {
        raise();
        activateWindow();
    }
    // A window hidden straight to the tray may never have been minimised, so no state event would
    // clear the flag.
    m_bMinimized = isMinimized();
}

void CMainFrame::ToggleViewBar()
{
    if (m_bViewBarShown)
        m_pSplitter->HideColumn0();
    else
        m_pSplitter->ShowColumn0();
    m_bViewBarShown = !m_bViewBarShown;
}

void CMainFrame::TrackSizeType()
{
    if (!m_bCreated)
        return;
    // Minimised or hidden gives 1, maximised 2, normal 0. Minimised is tested first, so a
    // maximised window that is then minimised counts as 1. CCorvaleApp maximises at the start when
    // the stored value is 2.
    m_nSizeType = isMinimized() || m_bHiddenToTray ? 1 : isMaximized() ? 2 : 0;
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // A window hidden in the tray stays minimised whatever state the window system reports for it.
        m_bMinimized = isMinimized() || m_bHiddenToTray;
        TrackSizeType();
        if (!m_pendingFrameRect.isNull())
            QTimer::singleShot(0, this, &CMainFrame::ApplyPendingGeometry);
        // Without a notification area a hidden window could not be brought back: it stays minimised.
        if (isMinimized() && IsHideToTray()) {
            // Hiding waits until the state change has been handled; by then the window may be
            // restored, hence the second test.
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    HideToTray();
            });
        }
    }
    QMainWindow::changeEvent(event);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    TrackSizeType();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Several such calls may queue up. The first to succeed clears the rectangle and the rest
    // return at once.
    if (!m_pendingFrameRect.isNull())
        QTimer::singleShot(0, this, &CMainFrame::ApplyPendingGeometry);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The keys act on the shown list from the start: building the view bar and the toolbar moved
    // the focus on the way.
    if (!m_bShownOnce) {
        m_bShownOnce = true;
        if (CViewEx* view = m_pViewFrame->GetCurrentView())
            view->setFocus(Qt::OtherFocusReason);
    }
    if (!m_pendingFrameRect.isNull())
        QTimer::singleShot(0, this, &CMainFrame::ApplyPendingGeometry);
}

void CMainFrame::ApplyPendingGeometry()
{
    // The stored rectangle includes the window's decorations, which are known only once it is shown
    // in its normal state (a window started minimised gets it when it is first restored). A window
    // manager frames the window a moment after mapping it: until the decorations show, the rectangle
    // stays pending for the next move (the framing). Without decorations the window already has it.
    const QRect rect = m_pendingFrameRect;
    if (rect.isNull() || !isVisible() || isMinimized() || isMaximized())
        return;
    const QSize decorations = frameGeometry().size() - size();
    if (decorations.isNull())
        return;
    // Cleared before resize() and move(), whose own move event would otherwise schedule another
    // round.
    m_pendingFrameRect = QRect();
    // A stored 800 by 600 with decorations of 10 by 40 leaves 790 by 560 for the inside, while
    // move() places the outer corner.
    resize(rect.size() - decorations);
    move(rect.topLeft());
}

bool CMainFrame::event(QEvent* event)
{
    // QMainWindow would show the tip as a temporary status bar message, which hides the panes, so
    // the event ends here.
    if (event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close event must not write the layout again, but closed() is still emitted.
    // CCorvaleApp connects it to quit through the queue, so this handler returns first.
    if (!m_bClosing) {
        m_bClosing = true;
        m_lock.Release();
        WriteLayout();
        m_pTray->Remove();
        if (m_pIdleTimer != nullptr)
            m_pIdleTimer->stop();
    }
    event->accept();
    emit closed();
}

void CMainFrame::WriteLayout()
{
    WindowLayout layout;
    layout.lastView = m_pViewFrame->CurrentNumber();
    // With the view bar hidden these are the widths from before hiding, so a zero bar width is not
    // stored for it.
    const auto [barWidth, viewWidth] = m_pSplitter->ColumnWidths();
    layout.viewBarWidth = barWidth;
    layout.windowWidth = viewWidth;
    layout.folder = m_pViewBar->GetOpenFolder();
    // Taken with decorations, which is the form ApplyPendingGeometry expects at the next start.
    layout.windowSize = ToRect(frameGeometry());
    layout.sizeType = m_nSizeType;
    WriteWindowLayout(m_reg, layout, m_bViewBarShown);
}

} // namespace corvale
