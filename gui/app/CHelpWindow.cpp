// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CHelpWindow.h"

#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace corvale {

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setObjectName(QStringLiteral("helpBrowser"));
    // Pages of the help folder open here; the web page and mail links go to the desktop.
    m_pBrowser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pBrowser);
    resize(kDefaultWidth, kDefaultHeight);

    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateTitle);
    UpdateTitle();
}

void CHelpWindow::ShowPage(const QUrl& url)
{
    m_pBrowser->setSource(url);
    show();
    raise();
    activateWindow();
}

// The browser leaves Escape to its window.
void CHelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHelpWindow::UpdateTitle()
{
    const QString page = m_pBrowser->documentTitle();
    setWindowTitle(page.isEmpty() ? tr("Corvale Help") : tr("%1 - Corvale Help").arg(page));
}

} // namespace corvale
