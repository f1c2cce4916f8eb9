// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/HelpLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace corvale {

namespace {
constexpr const char* kDesktopOpener = "xdg-open";
}

HelpLauncher::HelpLauncher(QWidget* owner) : QObject(owner), m_pOwner(owner)
{
    m_opener = [this](const QUrl& url, std::function<void()> failed) {
        OpenWithDesktop(url, std::move(failed));
    };
}

void HelpLauncher::Open(const QUrl& url)
{
    QPointer<HelpLauncher> self(this);
    m_opener(url, [self, url] {
        if (self != nullptr)
            self->ShowInOwnWindow(url);
    });
}

// The desktop's opener is run here rather than left detached, so that its failure (no browser, no
// handler for HTML) is seen; the URL is one argument, never parsed by a shell.
void HelpLauncher::OpenWithDesktop(const QUrl& url, std::function<void()> failed)
{
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(kDesktopOpener));
    if (tool.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed();
        return;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed();
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            failed();
        process->deleteLater();
    });
    process->start(tool, {QString::fromUtf8(url.toEncoded())});
}

void HelpLauncher::ShowInOwnWindow(const QUrl& url)
{
    if (m_pWindow == nullptr)
        m_pWindow = new CHelpWindow(m_pOwner);
    m_pWindow->ShowPage(url);
}

} // namespace corvale
