// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CListViewPage.h"

#include "core/shared/TextCatalogs.h"
#include "gui/widgets/CSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace corvale {

namespace {

// The list takes each width as an unsigned 16-bit pixel count.
constexpr int kMaxColumnWidth = 0xFFFF;

QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

} // namespace

CListViewPage::CListViewPage(Config config, std::vector<int32_t>& widths, bool& fullRow, bool& gridlines,
                             QWidget* parent)
    : CSheetPage(Text(SettingsText::ViewTitle), parent), m_config(std::move(config)), m_liveWidths(widths),
      m_bLiveFullRow(fullRow), m_bLiveGridlines(gridlines), m_pColumns(new QComboBox(this)),
      m_pWidth(new CSpinEdit(1, 0, this, false)),
      m_pFullRow(new QCheckBox(Text(SettingsText::ViewFullRow), this)),
      m_pGridlines(new QCheckBox(Text(SettingsText::ViewGridlines), this))
{
    m_config.defaultWidths.resize(size_t(m_config.columns.size()), 0);
    m_pColumns->setObjectName(QStringLiteral("columnList"));
    m_pWidth->setObjectName(QStringLiteral("columnWidth"));
    m_pFullRow->setObjectName(QStringLiteral("fullRow"));
    m_pGridlines->setObjectName(QStringLiteral("gridlines"));
    m_pColumns->addItems(m_config.columns);
    m_pWidth->setMaximum(kMaxColumnWidth);

    auto* columns = new QGroupBox(Text(SettingsText::ViewColumns), this);
    auto* columnForm = new QFormLayout(columns);
    columnForm->addRow(Text(SettingsText::ViewSelectedColumn), m_pColumns);
    columnForm->addRow(Text(SettingsText::ViewColumnWidth), m_pWidth);

    auto* listView = new QGroupBox(Text(SettingsText::ViewListView), this);
    auto* listLayout = new QVBoxLayout(listView);
    listLayout->addWidget(m_pFullRow);
    listLayout->addWidget(m_pGridlines);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(columns);
    layout->addWidget(listView);
    layout->addStretch(1);

    connect(m_pColumns, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedWidth(); });
    connect(m_pWidth, &QSpinBox::valueChanged, this, [this](int width) { StoreSelectedWidth(width); });
}

CListViewPage::CListViewPage(QStringList columns, ListViewOptions& options, const ListViewOptions& defaults,
                             QWidget* parent)
    : CListViewPage(Config{std::move(columns), defaults.columnWidths}, options.columnWidths, options.fullRow,
                    options.gridlines, parent)
{
}

void CListViewPage::OnInitPage()
{
    m_widths = m_liveWidths;
    m_widths.resize(m_config.defaultWidths.size(), 0);
    m_pFullRow->setChecked(m_bLiveFullRow);
    m_pGridlines->setChecked(m_bLiveGridlines);
    m_pColumns->setCurrentIndex(0);
    ShowSelectedWidth();
}

void CListViewPage::OnDefault()
{
    m_pFullRow->setChecked(true);
    m_pGridlines->setChecked(true);
    m_widths = m_config.defaultWidths;
    ShowSelectedWidth();
}

bool CListViewPage::OnApply()
{
    m_liveWidths = m_widths;
    m_bLiveFullRow = m_pFullRow->isChecked();
    m_bLiveGridlines = m_pGridlines->isChecked();
    return true;
}

void CListViewPage::ShowSelectedWidth()
{
    const int column = m_pColumns->currentIndex();
    if (column >= 0 && size_t(column) < m_widths.size())
        m_pWidth->setValue(m_widths[size_t(column)]);
}

// Every change of the number is the selected column's width at once.
void CListViewPage::StoreSelectedWidth(int width)
{
    const int column = m_pColumns->currentIndex();
    if (column >= 0 && size_t(column) < m_widths.size())
        m_widths[size_t(column)] = width;
}

} // namespace corvale
