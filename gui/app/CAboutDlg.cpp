// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CAboutDlg.h"

#include "core/shared/ProductInfo.h"
#include "gui/app/AppIcons.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/CLinkLabel.h"
#include "gui/widgets/ColorUtil.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Builds the about dialog in its constructor: the child widgets are created and named, arranged in
// a head, a links part and a button row, and then connected. The OK button closes the dialog,
// while a click on a link hands its text to the desktop as an address.
constexpr const char* kCaption = QT_TRANSLATE_NOOP("corvale::CAboutDlg", "About Corvale");
// The macro only marks the text for the translation tools; tr() in the constructor looks it up.
constexpr const char* kProduct = QT_TRANSLATE_NOOP("corvale::CAboutDlg", "Corvale");
// COLORREF keeps blue in the high byte, so this is blue 192 with no red or green.
constexpr COLORREF kTitleColor = 0xC00000; // dark blue
constexpr int kIconPixels = 32;

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_pTitle(new CCaptionBar(this)),
      m_pWeb(new CLinkLabel(QString::fromLatin1(kProductWebPage), this)),
      m_pMail(new CLinkLabel(QString::fromLatin1(kSupportAddress), this))
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(tr(kCaption));

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(kIconPixels, kIconPixels));

    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pTitle->SetText(tr(kProduct));
    // Adds OwnFont and clears Frame and Indent, leaving the other style bits as they were.
    m_pTitle->SetStyle((m_pTitle->Style() | CCaptionBar::OwnFont) &
                       ~(CCaptionBar::Frame | CCaptionBar::Indent));
    m_pTitle->SetTextColor(ToQColor(kTitleColor));
    // Starts from the caption's current font, so only the size changes.
    QFont titleFont = m_pTitle->CaptionFont();
    titleFont.setPixelSize(kTitleFontPixels);
    m_pTitle->SetCaptionFont(titleFont);

    auto* version = new QLabel(tr("version %1").arg(QStringLiteral(CORVALE_VERSION)), this);
    version->setObjectName(QStringLiteral("version"));
    m_pWeb->setObjectName(QStringLiteral("webLink"));
    m_pMail->setObjectName(QStringLiteral("mailLink"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Lets Enter close the box.
    ok->setDefault(true);

    auto* head = new QGridLayout;
    // The icon spans both rows, beside the title and the version.
    head->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    head->addWidget(m_pTitle, 0, 1);
    head->addWidget(version, 1, 1);
    head->setColumnStretch(1, 1);

    auto* links = new QGridLayout;
    links->addWidget(new QLabel(tr("Visit our website:"), this), 0, 0);
    links->addWidget(m_pWeb, 0, 1);
    links->addWidget(new QLabel(tr("Contact us:"), this), 1, 0);
    links->addWidget(m_pMail, 1, 1);
    links->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    // The stretch takes the spare width and pushes the button to the right.
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Separator(this));
    layout->addLayout(links);
    layout->addWidget(Separator(this));
    layout->addLayout(buttons);
    // Holds the dialog at its size hint, so the user cannot resize it and longer translated texts
    // still fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pWeb, &CLinkLabel::clicked, this, [this] { QDesktopServices::openUrl(QUrl(m_pWeb->text())); });
    // The label shows the bare address; the scheme that makes the desktop start a mail is added
    // only here.
    connect(m_pMail, &CLinkLabel::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + m_pMail->text())); });
}

} // namespace corvale
