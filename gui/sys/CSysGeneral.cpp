// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/sys/CSysGeneral.h"

#include "core/shared/TextCatalogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Builds a page of seven check boxes, each tied to one bool member of SysSettings by its position
// in two parallel tables. kChecks gives a box its caption, object name and group, while kFlags
// names the member it stands for. Values go from the settings into the boxes when the page is
// initialised and come back only in OnApply, so ticks that are not applied leave the settings as
// they were.
struct CheckSpec
{
    SysText caption;
    const char* name;
    bool advanced; // in the "Advanced" group, else in "Button Options"
};

// In the order of kFlags.
constexpr CheckSpec kChecks[] = {
    {SysText::GeneralNetwork, "showNetwork", false},
    {SysText::GeneralAdapters, "showAdapter", false},
    {SysText::GeneralInterfaces, "showInterface", false},
    {SysText::GeneralRoutes, "showRoute", false},
    {SysText::GeneralArp, "showArp", false},
    {SysText::GeneralIfStat, "ifStat", true},
    {SysText::GeneralIpInfo, "ipInfo", true},
};

QString Text(SysText index)
{
    return QString::fromStdString(SysTexts()[index]);
}

} // namespace

// Paired with kChecks by index alone: entry 3 is the routes box there and showRoute here. Swapping
// two entries in one table still compiles, but then a box shows and writes another box's flag.
const CSysGeneral::Flags CSysGeneral::kFlags = {
    &SysSettings::showNetwork, &SysSettings::showAdapter, &SysSettings::showInterface,
    &SysSettings::showRoute,   &SysSettings::showArp,     &SysSettings::ifStat,
    &SysSettings::ipInfo,
};

CSysGeneral::CSysGeneral(SysSettings& settings, QWidget* parent)
    : CSheetPage(Text(SysText::GeneralTitle), parent), m_settings(settings)
{
    // Guards the length only, so that the loop below cannot read past kChecks; the order has to be
    // kept by hand.
    static_assert(std::size(kChecks) == kFlagCount);
    auto* sections = new QGroupBox(Text(SysText::GeneralButtonOptions), this);
    auto* advanced = new QGroupBox(Text(SysText::GeneralAdvanced), this);
    auto* sectionLayout = new QVBoxLayout(sections);
    auto* advancedLayout = new QVBoxLayout(advanced);
    for (size_t i = 0; i < kFlagCount; ++i) {
        QGroupBox* group = kChecks[i].advanced ? advanced : sections;
        m_pChecks[i] = new QCheckBox(Text(kChecks[i].caption), group);
        m_pChecks[i]->setObjectName(QString::fromLatin1(kChecks[i].name));
        (kChecks[i].advanced ? advancedLayout : sectionLayout)->addWidget(m_pChecks[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sections);
    layout->addWidget(advanced);
    layout->addStretch(1);
}

void CSysGeneral::Show(const SysSettings& settings)
{
    for (size_t i = 0; i < kFlagCount; ++i)
        m_pChecks[i]->setChecked(settings.*kFlags[i]);
}

void CSysGeneral::OnInitPage()
{
    Show(m_settings);
}

// The defaults are those of a newly made SysSettings. They reach the boxes alone; m_settings keeps
// its values until OnApply.
void CSysGeneral::OnDefault()
{
    Show(SysSettings());
}

// A tick cannot be out of range, so there is nothing to refuse and the result is true each time.
bool CSysGeneral::OnApply()
{
    for (size_t i = 0; i < kFlagCount; ++i)
        m_settings.*kFlags[i] = m_pChecks[i]->isChecked();
    return true;
}

} // namespace corvale
