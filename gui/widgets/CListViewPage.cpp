// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CListViewPage.h"

#include "core/shared/TextCatalogs.h"
#include "gui/widgets/CSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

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
    m_config.optionalDefaultWidths.resize(size_t(m_config.optionalColumns.size()), 0);
    m_pColumns->setObjectName(QStringLiteral("columnList"));
    m_pWidth->setObjectName(QStringLiteral("columnWidth"));
    m_pFullRow->setObjectName(QStringLiteral("fullRow"));
    m_pGridlines->setObjectName(QStringLiteral("gridlines"));
    ListColumns();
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
    m_pLayout = layout;

    connect(m_pColumns, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedWidth(); });
    connect(m_pWidth, &QSpinBox::valueChanged, this, [this](int width) { StoreSelectedWidth(width); });
}

CListViewPage::CListViewPage(QStringList columns, ListViewOptions& options, const ListViewOptions& defaults,
                             QWidget* parent)
    : CListViewPage(Config{std::move(columns), defaults.columnWidths, {}, {}, {}}, options.columnWidths,
                    options.fullRow, options.gridlines, parent)
{
}

void CListViewPage::BindOptionalColumns(uint32_t& shown, std::vector<int32_t>& widths)
{
    m_pLiveShown = &shown;
    m_pLiveOptionalWidths = &widths;
    BuildOptionalBoxes();
}

void CListViewPage::BuildOptionalBoxes()
{
    if (!m_optionalBoxes.empty() || m_config.optionalColumns.isEmpty())
        return;
    auto* group = new QGroupBox(m_config.optionalTitle, this);
    auto* boxes = new QVBoxLayout(group);
    for (int i = 0; i < m_config.optionalColumns.size(); ++i) {
        auto* box = new QCheckBox(m_config.optionalColumns[i], group);
        box->setObjectName(QStringLiteral("optionalColumn%1").arg(i));
        boxes->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { ListColumns(); });
        m_optionalBoxes.push_back(box);
    }
    // Below the columns' widths, above the list's styles.
    m_pLayout->insertWidget(1, group);
}

void CListViewPage::OnInitPage()
{
    m_widths = m_liveWidths;
    m_widths.resize(m_config.defaultWidths.size(), 0);
    if (m_pLiveOptionalWidths)
        m_optionalWidths = *m_pLiveOptionalWidths;
    m_optionalWidths.resize(m_config.optionalDefaultWidths.size(), 0);
    for (size_t i = 0; i < m_optionalBoxes.size(); ++i) {
        const QSignalBlocker quiet(m_optionalBoxes[i]);
        m_optionalBoxes[i]->setChecked(m_pLiveShown && (*m_pLiveShown >> i & 1) != 0);
    }
    m_pFullRow->setChecked(m_bLiveFullRow);
    m_pGridlines->setChecked(m_bLiveGridlines);
    ListColumns();
    m_pColumns->setCurrentIndex(0);
    ShowSelectedWidth();
}

void CListViewPage::OnDefault()
{
    m_pFullRow->setChecked(true);
    m_pGridlines->setChecked(true);
    m_widths = m_config.defaultWidths;
    m_optionalWidths = m_config.optionalDefaultWidths;
    for (QCheckBox* box : m_optionalBoxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    ListColumns();
    ShowSelectedWidth();
}

bool CListViewPage::OnApply()
{
    m_liveWidths = m_widths;
    m_bLiveFullRow = m_pFullRow->isChecked();
    m_bLiveGridlines = m_pGridlines->isChecked();
    if (m_pLiveShown && m_pLiveOptionalWidths) {
        uint32_t shown = 0;
        for (size_t i = 0; i < m_optionalBoxes.size(); ++i)
            shown |= m_optionalBoxes[i]->isChecked() ? 1u << i : 0;
        // Bits of columns this page does not know are the view's own.
        const uint32_t known =
            m_optionalBoxes.empty() ? 0 : uint32_t((uint64_t(1) << m_optionalBoxes.size()) - 1);
        *m_pLiveShown = (*m_pLiveShown & ~known) | shown;
        *m_pLiveOptionalWidths = m_optionalWidths;
    }
    return true;
}

void CListViewPage::ListColumns()
{
    const int current = m_pColumns->currentIndex();
    const int selected = current >= 0 && size_t(current) < m_listed.size() ? m_listed[size_t(current)] : 0;
    const int count = int(m_config.columns.size());
    QStringList texts = m_config.columns;
    m_listed.clear();
    for (int column = 0; column < count; ++column)
        m_listed.push_back(column);
    for (size_t i = 0; i < m_optionalBoxes.size(); ++i) {
        if (m_optionalBoxes[i]->isChecked()) {
            texts << m_config.optionalColumns[int(i)];
            m_listed.push_back(count + int(i));
        }
    }
    {
        const QSignalBlocker quiet(m_pColumns);
        m_pColumns->clear();
        m_pColumns->addItems(texts);
        const auto again = std::find(m_listed.begin(), m_listed.end(), selected);
        m_pColumns->setCurrentIndex(again == m_listed.end() ? 0 : int(again - m_listed.begin()));
    }
    ShowSelectedWidth();
}

int32_t* CListViewPage::SelectedWidth()
{
    const int entry = m_pColumns->currentIndex();
    if (entry < 0 || size_t(entry) >= m_listed.size())
        return nullptr;
    const size_t column = size_t(m_listed[size_t(entry)]);
    if (column < m_widths.size())
        return &m_widths[column];
    const size_t optional = column - size_t(m_config.columns.size());
    return optional < m_optionalWidths.size() ? &m_optionalWidths[optional] : nullptr;
}

void CListViewPage::ShowSelectedWidth()
{
    if (const int32_t* width = SelectedWidth())
        m_pWidth->setValue(*width);
}

// Every change of the number is the selected column's width at once.
void CListViewPage::StoreSelectedWidth(int width)
{
    if (int32_t* selected = SelectedWidth())
        *selected = width;
}

} // namespace corvale
