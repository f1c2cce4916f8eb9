// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace corvale {

// The program's own help viewer, for when no browser can be started: one window showing the help
// pages, following the links between them; links to other places go to the desktop. Escape closes it.
class CHelpWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 560;

    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows the page (a local file, with the anchor as its fragment) and brings the window up.
    void ShowPage(const QUrl& url);
    QTextBrowser* Browser() const { return m_pBrowser; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateTitle();

    QTextBrowser* m_pBrowser = nullptr;
};

} // namespace corvale
