// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysTypes.h"
#include "gui/widgets/CSheetPage.h"

#include <array>

class QCheckBox;

namespace corvale {

// The General page of the system settings sheet: the sections that mode 5 shows, and the interface
// counters and route details. OK writes the boxes into `settings`. Check boxes by object name:
// "showNetwork", "showAdapter", "showInterface", "showRoute", "showArp", "ifStat", "ipInfo".
class CSysGeneral : public CSheetPage
{
    Q_OBJECT

public:
    explicit CSysGeneral(SysSettings& settings, QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;

private:
    static constexpr size_t kFlagCount = 7;
    using Flags = std::array<bool SysSettings::*, kFlagCount>;
    static const Flags kFlags;

    void Show(const SysSettings& settings);

    SysSettings& m_settings;
    std::array<QCheckBox*, kFlagCount> m_pChecks{};
};

} // namespace corvale
