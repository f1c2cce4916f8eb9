// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CColorPage.h"

#include "core/shared/TextCatalogs.h"
#include "gui/widgets/CColorCtrl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Lets the user edit two groups of colours on working copies, one entry per swatch, and writes
// them to the caller's variables only in OnApply. The constructor builds the entries and wires
// each swatch's click to Pick; OnInitPage reloads the copies from the variables and OnDefault
// fills them with the defaults. Those changes and Pick's go through Show, which keeps copy and
// swatch in step. Variables given by pointer must outlive their use by the page.
QString TextOr(const QString& given, SettingsText fallback)
{
    return given.isEmpty() ? QString::fromStdString(SettingsTexts()[fallback]) : given;
}

} // namespace

CColorPage::CColorPage(Config config, QWidget* parent)
    : CSheetPage(TextOr(config.title, SettingsText::ColorTitle), parent)
{
    auto* columns = new QHBoxLayout;
    const auto addGroup = [&](const QString& caption, const std::vector<Swatch>& swatches) {
        auto* group = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(group);
        for (const Swatch& swatch : swatches) {
            auto* ctrl = new CColorCtrl(group);
            ctrl->setObjectName(QStringLiteral("swatch%1").arg(swatch.id));
            auto* label = new QLabel(swatch.label, group);
            // A mnemonic in the label's text moves the keyboard focus to the swatch.
            label->setBuddy(ctrl);
            // An empty grid already counts one row, so three swatches take rows 1 to 3 and the
            // stretch below goes to row 4, holding them at the top.
            const int row = grid->rowCount();
            grid->addWidget(ctrl, row, 0);
            grid->addWidget(label, row, 1);
            m_entries.push_back(
                {swatch, ctrl, swatch.value != nullptr ? *swatch.value : swatch.defaultColor});
        }
        grid->setRowStretch(grid->rowCount(), 1);
        grid->setColumnStretch(1, 1);
        columns->addWidget(group);
    };
    addGroup(TextOr(config.textGroup, SettingsText::ColorText), config.text);
    addGroup(TextOr(config.backGroup, SettingsText::ColorBackground), config.back);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);

    // The entries are complete: their addresses stay put from here on.
    for (Entry& entry : m_entries) {
        entry.ctrl->SetColor(entry.copy);
        connect(entry.ctrl, &CColorCtrl::clicked, this, [this, &entry] { Pick(entry); });
    }
}

void CColorPage::OnInitPage()
{
    for (Entry& entry : m_entries) {
        // A swatch without a variable has nothing to reload and keeps its current copy.
        if (entry.swatch.value != nullptr)
            Show(entry, *entry.swatch.value);
    }
}

void CColorPage::OnDefault()
{
    for (Entry& entry : m_entries)
        Show(entry, entry.swatch.defaultColor);
}

bool CColorPage::OnApply()
{
    for (const Entry& entry : m_entries) {
        // Without a variable the choice stays in the copy, where Color(id) can read it.
        if (entry.swatch.value != nullptr)
            *entry.swatch.value = entry.copy;
    }
    return true;
}

COLORREF CColorPage::Color(int id) const
{
    // The first match wins if an id is repeated, text swatches before background ones. An unknown
    // id gives 0, which is also black.
    for (const Entry& entry : m_entries) {
        if (entry.swatch.id == id)
            return entry.copy;
    }
    return 0;
}

CColorCtrl* CColorPage::SwatchCtrl(int id) const
{
    for (const Entry& entry : m_entries) {
        if (entry.swatch.id == id)
            return entry.ctrl;
    }
    return nullptr;
}

void CColorPage::Pick(Entry& entry)
{
    // The dialog edits a local value, so cancelling leaves both the copy and the swatch as they
    // were.
    COLORREF colour = entry.copy;
    if (CColorCtrl::PickColor(this, colour))
        Show(entry, colour);
}

void CColorPage::Show(Entry& entry, COLORREF colour)
{
    entry.copy = colour;
    entry.ctrl->SetColor(colour);
}

} // namespace corvale
