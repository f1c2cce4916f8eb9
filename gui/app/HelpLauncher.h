// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/app/CHelpWindow.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QWidget;

namespace corvale {

// Shows help pages in the desktop's browser, and in the program's own help window when no browser
// can be started: the launcher is missing, cannot start or reports a failure.
class HelpLauncher : public QObject
{
    Q_OBJECT

public:
    // Starts a browser on the URL; calls failed, now or later, when that did not work.
    using Opener = std::function<void(const QUrl& url, std::function<void()> failed)>;

    // The help window is a window of its own that stays with owner.
    explicit HelpLauncher(QWidget* owner);

    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    void Open(const QUrl& url);
    // The help window, null until the first page that needed it.
    CHelpWindow* Window() const { return m_pWindow; }

private:
    void OpenWithDesktop(const QUrl& url, std::function<void()> failed);
    void ShowInOwnWindow(const QUrl& url);

    QWidget* m_pOwner;
    Opener m_opener;
    QPointer<CHelpWindow> m_pWindow;
};

} // namespace corvale
