// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/AppOptions.h"
#include "core/app/HelpTopics.h"
#include "core/app/ShortcutTable.h"
#include "core/conn/ConnRowSink.h"
#include "platform/InstanceLock.h"

#include <QMainWindow>
#include <QRect>
#include <memory>

class QLabel;
class QTimer;
class QToolBar;

namespace corvale {

class CConnView;
class CFolderBarCtrl;
class CFrameSplitter;
class CSysTray;
class DesktopNotifier;
class CViewEx;
class CViewFrame;
class CommandTable;
class FileDialog;
class HelpLauncher;
class IpHelper;
class MessageBoxes;
class Registry;
class ShortcutFilter;
class SignalNotifier;
class WavePlayer;

// The program's one top-level window: toolbar, view bar and views, status bar, tray icon. It makes
// everything when it is created, routes every command, and saves its layout when it closes.
class CMainFrame : public QMainWindow, public ConnAlertSink
{
    Q_OBJECT

public:
    static constexpr int kToolbarUpdateMs = 250;
    static constexpr int kStatusBarMinHeight = 20;

    // `files` answers the rule file commands' dialogs; `boxes` shows the frame's and the views' messages.
    CMainFrame(Registry& reg, IpHelper& ip, FileDialog& files, MessageBoxes& boxes,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Frame creation; false when the frame cannot be made.
    bool Create();
    // The views' first-showing start-up, after creation and before the window is shown.
    void InitialUpdateFrame();

    Registry& Settings() { return m_reg; }
    CViewFrame* ViewFrame() const { return m_pViewFrame; }
    CConnView* ConnView() const;
    CFrameSplitter* Splitter() const { return m_pSplitter; }
    CFolderBarCtrl* ViewBar() const { return m_pViewBar; }
    CSysTray* Tray() const { return m_pTray; }
    DesktopNotifier* Notifier() const { return m_pNotifier; }
    CommandTable* Commands() const { return m_pCommands; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    AppOptions& Options() { return m_options; }
    const AppOptionsTable& OptionsTable() const { return m_optionsTable; }
    CShortcutTable& Shortcuts() { return m_shortcuts; }
    const InstanceLock& Lock() const { return m_lock; }
    // Where the help pages are; by default found beside the program.
    void SetHelpDirectory(const std::filesystem::path& dir) { m_helpDir = dir; }
    // Opens the help pages in a browser, or in the program's own window.
    HelpLauncher* Help() const { return m_pHelp; }

    int SizeType() const { return m_nSizeType; }
    bool IsMinimizedFlag() const { return m_bMinimized; }
    bool IsViewBarShown() const { return m_bViewBarShown; }
    bool ToolbarTextShown() const { return m_bToolbarText; }
    QString StatusPaneText(int pane) const;

    // Puts the view's status text into status pane 1 when that view is the one shown.
    void UpdateStatusBar(CViewEx* view);
    // The start-up's minimise: straight to the tray when minimising goes there.
    void ShowMinimizedAtStart();
    void ToggleMinimized();
    void RestoreWindow();
    void ToggleViewBar();
    // Deletes the toolbar's buttons and builds them again with or without captions.
    void BuildToolbar();
    void SizeToolbarBand();
    // For the Options sheet: takes the caption option and rebuilds the toolbar when it changed.
    void ApplyToolbarText(bool on);
    // A view-bar item of the open folder was clicked.
    void OnViewBarItemClicked(int item);
    // Enables the view bar's items as their commands' rules say, as the toolbar's buttons are.
    void UpdateViewBarState();

    // ConnAlertSink
    void RaiseAlarm(const ConnItem& item) override;
    // The desktop notification, when the connections view's option asks for it.
    void NotifyAlarm(const ConnItem& item, const ConnRule& rule) override;

signals:
    // The close request has been carried out (layout written, tray icon removed).
    void closed();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateTray();
    void CreateClientArea();
    void CreateViewBar();
    void ReadLayout();
    void ReadOptions();
    void CreateToolbar();
    void CreateStatusBar();
    void WriteLayout();
    void ShowPrompt(const QString& prompt);
    // A message that pane 0 shows instead of the idle text until the next command; the prompts of
    // menus and toolbar still show over it while the mouse is on them.
    void ShowNotice(const QString& notice);
    void TrackSizeType();
    // Minimising hides the window: the option is on and there is an icon to bring it back.
    bool IsHideToTray() const;
    void HideToTray();
    void ShowRestored(bool activate);
    void ApplyPendingGeometry();
    void ShowContextMenu(int menuResource, const QPoint& globalPos);
    void OnSendTo(int id, const QString& address);

    // Commands (MainFrameCommands.cpp).
    void RegisterCommands();
    void RegisterViewCommand(int id, int view);
    void UpdateToolbarState();
    void OnFileOpen();
    void OnFileSave();
    void OnLogging();
    void OnRefresh();
    // The Options sheet and the about box (MainFrameOptions.cpp).
    void OnOptions();
    void ApplyOptions();
    void ApplyRunAtLogon();
    void OnAbout();
    void OnHelp(uint32_t topic);
    void OpenHelpPage(const HelpTarget& target);
    uint32_t HelpTopicOfShownView() const;

    Registry& m_reg;
    IpHelper& m_ip;
    FileDialog& m_files;
    MessageBoxes& m_boxes;
    AppOptions m_options;
    AppOptionsTable m_optionsTable{m_options};
    SettingsFailureNotice m_settingsNotice; // settings that cannot be read or saved are told once
    CShortcutTable m_shortcuts;
    InstanceLock m_lock;

    CSysTray* m_pTray = nullptr;
    DesktopNotifier* m_pNotifier = nullptr;
    CFrameSplitter* m_pSplitter = nullptr;
    CFolderBarCtrl* m_pViewBar = nullptr;
    CViewFrame* m_pViewFrame = nullptr;
    CommandTable* m_pCommands = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pPane[2] = {nullptr, nullptr};
    QTimer* m_pIdleTimer = nullptr;
    ShortcutFilter* m_pShortcutFilter = nullptr;
    SignalNotifier* m_pSignals = nullptr;
    HelpLauncher* m_pHelp = nullptr;

    int m_nSizeType = 0;
    bool m_bMinimized = false;
    bool m_bHiddenToTray = false;
    bool m_bViewBarShown = true;
    bool m_bToolbarText = true;
    bool m_bCreated = false;
    bool m_bClosing = false;
    bool m_bShownOnce = false;
    QString m_prompt;         // the menu or toolbar prompt under the mouse, empty when none
    QString m_notice;         // shown in pane 0 while no prompt is, until the next command
    QRect m_pendingFrameRect; // a stored rectangle to apply once the window's decorations are known
    std::filesystem::path m_helpDir;
    std::unique_ptr<WavePlayer> m_pTestPlayer; // the Options sheet's Test sound, played to its end
};

} // namespace corvale
