// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CSheet.h"

#include "gui/widgets/CSheetPage.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvale {

CSheet::CSheet(const QString& caption, QWidget* parent)
    : QDialog(parent), m_pTabs(new QTabWidget(this)), m_pDefault(new QPushButton(tr("&Default"), this)),
      m_pOk(new QPushButton(tr("&OK"), this)), m_pCancel(new QPushButton(tr("&Cancel"), this)),
      m_pHelp(new QPushButton(tr("&Help"), this))
{
    setWindowTitle(caption);
    m_pTabs->setObjectName(QStringLiteral("pages"));
    m_pDefault->setObjectName(QStringLiteral("defaultButton"));
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pHelp->setObjectName(QStringLiteral("helpButton"));
    m_pOk->setDefault(true);
    // A focused autoDefault button would take Enter over from OK, so Default and Help opt out.
    m_pDefault->setAutoDefault(false);
    m_pHelp->setAutoDefault(false);
    m_pHelp->setEnabled(false);

    // The buttons keep this order on every desktop: "&Default" stands just left of OK.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pDefault);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addWidget(m_pHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addLayout(buttons);

    connect(m_pDefault, &QPushButton::clicked, this, &CSheet::OnDefault);
    connect(m_pOk, &QPushButton::clicked, this, &CSheet::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CSheet::reject);
    connect(m_pHelp, &QPushButton::clicked, this, &CSheet::OnHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CSheet::OnHelp);
}

CSheet::~CSheet() = default;

void CSheet::AddPage(CSheetPage* page)
{
    if (page)
        m_pTabs->addTab(page, page->Title());
}

int CSheet::GetPageCount() const
{
    return m_pTabs->count();
}

CSheetPage* CSheet::GetPage(int index) const
{
    // An index outside the tabs gives a null widget, which the cast passes on, so GetActivePage is
    // null on a sheet without pages.
    return qobject_cast<CSheetPage*>(m_pTabs->widget(index));
}

void CSheet::SetActivePage(int index)
{
    if (index >= 0 && index < GetPageCount())
        m_pTabs->setCurrentIndex(index);
}

int CSheet::GetActiveIndex() const
{
    return m_pTabs->currentIndex();
}

CSheetPage* CSheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

void CSheet::SetHelpHandler(HelpHandler handler)
{
    m_help = std::move(handler);
    // An empty handler disables the button again.
    m_pHelp->setEnabled(bool(m_help));
}

int CSheet::DoModal(int startPage)
{
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->OnInitPage();
    // An index outside the pages is ignored and leaves the current tab showing.
    SetActivePage(startPage);
    return exec();
}

// Every page is checked before any takes its values, so a refused page leaves all settings as they were.
void CSheet::accept()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        // Returning without QDialog::accept keeps the dialog open on the first page that refuses;
        // later pages are not asked.
        if (!GetPage(i)->OnValidate()) {
            SetActivePage(i);
            return;
        }
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        // Pages apply in tab order, so when the second refuses, the first has already stored its
        // values. Checks that can fail on input therefore belong in OnValidate.
        if (!GetPage(i)->OnApply()) {
            SetActivePage(i);
            return;
        }
    }
    QDialog::accept();
}

void CSheet::OnDefault()
{
    if (CSheetPage* page = GetActivePage())
        page->OnDefault();
}

void CSheet::OnHelp()
{
    // The help shortcut gets here even while the Help button is disabled, so the handler is
    // checked again.
    if (!m_help)
        return;
    const CSheetPage* page = GetActivePage();
    m_help(page ? page->HelpTopic() : QString());
}

} // namespace corvale
