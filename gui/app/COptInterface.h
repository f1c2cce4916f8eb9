// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/AppOptions.h"
#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/CheckBoxBindings.h"

namespace corvale {

// The Interface page of the Options sheet: hiding from the taskbar, tray blinking and the toolbar's
// captions. OK writes the boxes into `options`. Controls by object name: "hide", "enableBlinking",
// "toolbarText". The language and font groups are there, hidden and disabled: the program offers no
// choice of either.
class COptInterface : public CSheetPage
{
    Q_OBJECT

public:
    explicit COptInterface(AppOptions& options, QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;
    QString HelpTopic() const override;

private:
    CheckBoxBindings m_checks;
};

} // namespace corvale
