// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatTypes.h"
#include "gui/widgets/CSheetPage.h"

#include <array>

class QCheckBox;
class QLabel;

namespace corvale {

class CSpinEdit;
class MessageBoxes;

// The General page of the statistics settings sheet: the blocks that mode 4 shows, automatic refresh
// and its interval. The page edits its controls; OK checks the interval (100 to 120000 ms, told with
// the range message through `boxes`) and then writes the values into `settings`. Controls by object
// name: "showTcp", "showUdp", "showIp", "showIcmp", "autoRefresh", "ticks".
class CStatGeneral : public CSheetPage
{
    Q_OBJECT

public:
    CStatGeneral(StatSettings& settings, MessageBoxes& boxes, QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnValidate() override;
    bool OnApply() override;

private:
    // The interval and its up-down control are usable exactly while automatic refresh is ticked.
    void EnableInterval();

    StatSettings& m_settings;
    MessageBoxes& m_boxes;
    std::array<QCheckBox*, StatProtocolCount> m_pShow{};
    QCheckBox* m_pAutoRefresh;
    CSpinEdit* m_pTicks;
    QLabel* m_pUnit;
};

} // namespace corvale
