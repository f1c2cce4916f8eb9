// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CSheetPage.h"

namespace corvale {

CSheetPage::CSheetPage(const QString& title, QWidget* parent) : QWidget(parent), m_strTitle(title) {}

void CSheetPage::OnInitPage() {}

void CSheetPage::OnDefault() {}

bool CSheetPage::OnValidate()
{
    return true;
}

bool CSheetPage::OnApply()
{
    return true;
}

QString CSheetPage::HelpTopic() const
{
    return {};
}

} // namespace corvale
