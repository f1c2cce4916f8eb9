// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/COptInterface.h"

#include "core/app/HelpTopics.h"
#include "core/shared/TextCatalogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Builds a sheet page whose boxes are each tied, through m_checks, to a field of the caller's
// options. The constructor creates and binds the boxes; the init, default and apply steps then
// just forward to the binding object, so a new box needs a Bind call and no change in those three.
// Apply is given no arguments, so the bindings keep referring to the options object, which has to
// outlive the page.
constexpr uint32_t kHelpTopic = 0x2008b;

QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

QCheckBox* NewCheck(SettingsText caption, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(Text(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A group of a label, a list and a button that the page keeps out of sight.
QGroupBox* HiddenChoice(SettingsText group, SettingsText label, SettingsText button, QWidget* parent)
{
    auto* box = new QGroupBox(Text(group), parent);
    auto* grid = new QGridLayout(box);
    // The label spans both columns of row 0; the list and the button share row 1 beneath it.
    grid->addWidget(new QLabel(Text(label), box), 0, 0, 1, 2);
    grid->addWidget(new QComboBox(box), 1, 0);
    auto* push = new QPushButton(Text(button), box);
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    push->setAutoDefault(false);
    grid->addWidget(push, 1, 1);
    // Disabling the group disables the list and button inside it as well. The explicit hide keeps
    // the group out of sight when the page itself is shown, and a hidden widget takes no room in
    // the layout.
    box->setEnabled(false);
    box->hide();
    return box;
}

} // namespace

COptInterface::COptInterface(AppOptions& options, QWidget* parent)
    : CSheetPage(Text(SettingsText::OptInterface), parent)
{
    auto* tray = new QGroupBox(Text(SettingsText::OptSystemTray), this);
    auto* trayLayout = new QVBoxLayout(tray);
    trayLayout->addWidget(
        m_checks.Bind(NewCheck(SettingsText::OptHideOnMinimize, "hide", tray), options.hide, true));
    trayLayout->addWidget(m_checks.Bind(NewCheck(SettingsText::OptEnableBlinking, "enableBlinking", tray),
                                        options.enableBlinking, true));

    auto* toolbar = new QGroupBox(Text(SettingsText::OptToolBar), this);
    auto* toolbarLayout = new QVBoxLayout(toolbar);
    toolbarLayout->addWidget(m_checks.Bind(NewCheck(SettingsText::OptTextOnButtons, "toolbarText", toolbar),
                                           options.toolbarText, true));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tray);
    layout->addWidget(toolbar);
    layout->addWidget(HiddenChoice(SettingsText::OptLanguage, SettingsText::OptSelectLanguage,
                                   SettingsText::OptDownload, this));
    layout->addWidget(HiddenChoice(SettingsText::OptFontGroup, SettingsText::OptSelectControl,
                                   SettingsText::OptFont, this));
    // The stretch takes the spare height, so the groups stay together at the top of the page.
    layout->addStretch(1);
}

void COptInterface::OnInitPage()
{
    m_checks.Init();
}

void COptInterface::OnDefault()
{
    m_checks.Default();
}

bool COptInterface::OnApply()
{
    m_checks.Apply();
    // Nothing on this page can be refused, so applying it never holds the sheet open.
    return true;
}

QString COptInterface::HelpTopic() const
{
    return QString::fromStdString(HelpTargetFor(kHelpTopic).anchor);
}

} // namespace corvale
