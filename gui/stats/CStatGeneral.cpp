// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/stats/CStatGeneral.h"

#include "core/shared/TextCatalogs.h"
#include "core/stats/StatRows.h"
#include "gui/widgets/CSpinEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvale {

namespace {

// In StatProtocol order: the constructor uses one index for this table, StatBlockName and m_pShow,
// so a changed order would give a box another block's name.
constexpr const char* kShowNames[StatProtocolCount] = {"showTcp", "showUdp", "showIp", "showIcmp"};

QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

} // namespace

CStatGeneral::CStatGeneral(StatSettings& settings, MessageBoxes& boxes, QWidget* parent)
    : CSheetPage(Text(SettingsText::StatGeneral), parent), m_settings(settings), m_boxes(boxes),
      m_pAutoRefresh(new QCheckBox(Text(SettingsText::StatAutoUpdate), this)),
      m_pTicks(new CSpinEdit(kStatTicksStep, kStatMinTicks, this)),
      m_pUnit(new QLabel(Text(SettingsText::StatMilliseconds), this))
{
    auto* blocks = new QGroupBox(Text(SettingsText::StatButtonOptions), this);
    auto* blockLayout = new QVBoxLayout(blocks);
    for (int p = 0; p < StatProtocolCount; ++p) {
        m_pShow[size_t(p)] = new QCheckBox(QString::fromLatin1(StatBlockName(StatProtocol(p))), blocks);
        m_pShow[size_t(p)]->setObjectName(QString::fromLatin1(kShowNames[p]));
        blockLayout->addWidget(m_pShow[size_t(p)]);
    }

    m_pAutoRefresh->setObjectName(QStringLiteral("autoRefresh"));
    m_pTicks->setObjectName(QStringLiteral("ticks"));
    m_pUnit->setBuddy(m_pTicks);
    auto* update = new QGroupBox(Text(SettingsText::StatUpdate), this);
    auto* updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(m_pAutoRefresh);
    auto* interval = new QHBoxLayout;
    interval->addWidget(m_pTicks);
    interval->addWidget(m_pUnit);
    interval->addStretch(1);
    updateLayout->addLayout(interval);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(blocks);
    layout->addWidget(update);
    layout->addStretch(1);

    connect(m_pAutoRefresh, &QCheckBox::toggled, this, [this] { EnableInterval(); });
}

void CStatGeneral::OnInitPage()
{
    for (int p = 0; p < StatProtocolCount; ++p)
        m_pShow[size_t(p)]->setChecked(m_settings.show[size_t(p)]);
    m_pAutoRefresh->setChecked(m_settings.autoRefresh);
    m_pTicks->setValue(m_settings.ticks);
    // toggled is emitted only when the tick changes. A new box starts unticked, so a stored
    // autoRefresh of false emits nothing and the interval would stay enabled without this call.
    EnableInterval();
}

void CStatGeneral::OnDefault()
{
    // The defaults go into the controls alone; m_settings keeps its values until OnApply.
    const StatSettings defaults;
    for (int p = 0; p < StatProtocolCount; ++p)
        m_pShow[size_t(p)]->setChecked(defaults.show[size_t(p)]);
    m_pAutoRefresh->setChecked(defaults.autoRefresh);
    m_pTicks->setValue(defaults.ticks);
    EnableInterval();
}

bool CStatGeneral::OnValidate()
{
    // The interval is checked even while automatic refresh is unticked, because OnApply stores it
    // in either case.
    return m_pTicks->CheckRange(m_boxes, kStatMinTicks, kStatMaxTicks);
}

bool CStatGeneral::OnApply()
{
    for (int p = 0; p < StatProtocolCount; ++p)
        m_settings.show[size_t(p)] = m_pShow[size_t(p)]->isChecked();
    m_settings.autoRefresh = m_pAutoRefresh->isChecked();
    m_settings.ticks = m_pTicks->value();
    return true;
}

void CStatGeneral::EnableInterval()
{
    m_pTicks->setEnabled(m_pAutoRefresh->isChecked());
}

} // namespace corvale
