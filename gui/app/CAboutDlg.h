// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace corvale {

class CCaptionBar;
class CLinkLabel;

// The about box: the product's name, its version and two links, one to the product's web page and
// one that starts a mail to its makers; both are opened by the desktop. Controls by object name:
// "title", "version", "webLink", "mailLink", "okButton".
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTitleFontPixels = 16;

    explicit CAboutDlg(QWidget* parent = nullptr);

    CCaptionBar* Title() const { return m_pTitle; }
    CLinkLabel* WebLink() const { return m_pWeb; }
    CLinkLabel* MailLink() const { return m_pMail; }

private:
    CCaptionBar* m_pTitle;
    CLinkLabel* m_pWeb;
    CLinkLabel* m_pMail;
};

} // namespace corvale
