// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CViewEx.h"

#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/FontScale.h"

#include <QEvent>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvale {

// Stacks a caption strip over a report list and passes most calls straight to those two children.
// The view's own work is deciding what the list shows for a stored value: row colours go through a
// resolver installed on the row model, and column widths go through ShownWidth, which enlarges a
// default width to suit the list's font. ShownWidth also records each enlarged width, so that a
// later font change can tell an untouched default column from one the user dragged. Defaults must
// be set before columns are inserted or options applied, because a width is compared with them at
// that moment.
CViewEx::CViewEx(int viewNumber, QWidget* parent)
    : QWidget(parent), m_nViewNumber(viewNumber), m_pCaption(new CCaptionBar(this)),
      m_pListCtrl(new CAdvListCtrl(this))
{
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pCaption);
    layout->addWidget(m_pListCtrl, 1);

    m_pCaption->setObjectName(QStringLiteral("caption"));
    m_pListCtrl->setObjectName(QStringLiteral("list"));
    // The lambda calls the virtual function, so a derived view's override receives the drag.
    connect(m_pListCtrl, &CAdvListCtrl::columnResizeFinished, this,
            [this](int column, int width) { OnColumnWidthChanged(column, width); });
    m_pListCtrl->RowModel()->SetColorResolver(
        [this](const ItemColors& stored) { return ShownColors(stored); });
}

CViewEx::~CViewEx()
{
    // The list outlives this object's members.
    m_pListCtrl->RowModel()->SetColorResolver({});
}

void CViewEx::SetStoredValues(const SettingsTable& table)
{
    m_colours.SetColours(StoredColours(table));
    SetDefaultWidths(0, table.DefaultWidths());
    // Only the rows are refreshed: columns already in place keep their present width.
    m_pListCtrl->viewport()->update();
}

// Overwrites the defaults from firstColumn on and leaves the others alone; the vector grows but
// never shrinks. With three defaults present, two widths at firstColumn 5 make it seven long, and
// columns 3 and 4 hold kNoDefaultWidth, so their stored widths are shown unchanged.
void CViewEx::SetDefaultWidths(int firstColumn, const std::vector<int32_t>& widths)
{
    const size_t first = size_t(std::max(firstColumn, 0));
    if (m_defaultWidths.size() < first + widths.size())
        m_defaultWidths.resize(first + widths.size(), kNoDefaultWidth);
    std::copy(widths.begin(), widths.end(), m_defaultWidths.begin() + std::ptrdiff_t(first));
}

void CViewEx::SetStoredColumnWidth(int column, int width)
{
    m_pListCtrl->SetColumnWidth(column, ShownWidth(column, width));
}

ItemColors CViewEx::ShownColors(const ItemColors& stored)
{
    // The palette is read again on each call, so a palette change needs no more than a repaint.
    // The Active group is used even while the window is inactive, which keeps row colours steady.
    const QPalette& palette = m_pListCtrl->palette();
    m_colours.SetPalette({ToColorRef(palette.color(QPalette::Active, QPalette::Base)),
                          ToColorRef(palette.color(QPalette::Active, QPalette::Text))});
    return m_colours.Resolve(stored);
}

// A default of 100 under an 18 pixel font scales to 150, or becomes 170 if the heading needs that
// much; a stored 120 comes back as 120 and clears the record. A width the user dragged to exactly
// the default still counts as a default.
int CViewEx::ShownWidth(int column, int width)
{
    // A negative column would turn into a huge index in the casts below.
    if (column < 0)
        return width;
    if (size_t(column) >= m_shownDefaults.size())
        m_shownDefaults.resize(size_t(column) + 1, -1);
    if (size_t(column) >= m_defaultWidths.size() || width != m_defaultWidths[size_t(column)]) {
        m_shownDefaults[size_t(column)] = -1;
        return width;
    }
    // The defaults were made for a narrower font than some desktops' usual one: no font cuts a heading.
    const int shown = std::max(ScaleToFont(width, m_pListCtrl->font()),
                               m_pListCtrl->horizontalHeader()->sectionSizeHint(column));
    m_shownDefaults[size_t(column)] = shown;
    return shown;
}

void CViewEx::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
        // The rows' shown colours are the palette's: all of them change.
        m_pListCtrl->viewport()->update();
        break;
    case QEvent::FontChange:
        // Columns still at the default width they were shown at follow the font; the user's stay.
        for (int column = 0; column < m_pListCtrl->GetColumnCount(); ++column) {
            // Both vectors are indexed by column, so once one of them ends, no later column has a
            // record either.
            if (size_t(column) >= m_shownDefaults.size() || size_t(column) >= m_defaultWidths.size())
                break;
            // A column shown at 150 and since dragged to 180 no longer matches its record and is
            // skipped. For a match, ShownWidth renews the record, ready for the next font change.
            const int shown = m_shownDefaults[size_t(column)];
            if (shown >= 0 && m_pListCtrl->GetColumnWidth(column) == shown)
                m_pListCtrl->SetColumnWidth(column, ShownWidth(column, m_defaultWidths[size_t(column)]));
        }
        break;
    default:
        break;
    }
}

void CViewEx::OnInitialUpdate()
{
    m_bInitialized = true;
    m_pCaption->SetStyle(CCaptionBar::kDefaultStyle);
    m_pListCtrl->SetFullRowSelect(true);
    // From here on, focus given to the view lands in the list.
    setFocusProxy(m_pListCtrl);
    m_pListCtrl->setFocus(Qt::OtherFocusReason);
}

int CViewEx::InsertColumn(int index, const QString& heading, int width, Qt::Alignment format)
{
    // The column is inserted before it is sized, because ShownWidth asks the header for that
    // section's size hint. The index the list returns is the one used from then on.
    const int column = m_pListCtrl->InsertColumn(index, heading, width, format);
    if (const int shown = ShownWidth(column, width); shown != width)
        m_pListCtrl->SetColumnWidth(column, shown);
    return column;
}

bool CViewEx::SetItemText(int item, int subItem, const QString& text)
{
    return m_pListCtrl->SetItemText(item, subItem, text);
}

QString CViewEx::GetItemText(int item, int subItem) const
{
    return m_pListCtrl->GetItemText(item, subItem);
}

bool CViewEx::DeleteItem(int index)
{
    return m_pListCtrl->DeleteItem(index);
}

void CViewEx::DeleteAllItems()
{
    m_pListCtrl->DeleteAllItems();
}

void CViewEx::SetItemBackColor(int index, COLORREF colour)
{
    m_pListCtrl->SetItemBackColor(index, colour);
}

void CViewEx::SetListStyle(const uint32_t* widths, int count, bool gridlines, bool fullRow)
{
    m_pListCtrl->SetListStyle(widths, count, gridlines, fullRow);
}

void CViewEx::ApplyListOptions(const ListViewOptions& options, int columnCount)
{
    // Works on a copy, so widths enlarged for the font never get into the stored options.
    std::vector<uint32_t> widths(options.columnWidths.begin(), options.columnWidths.end());
    widths.resize(size_t(columnCount), 0);
    for (int column = 0; column < columnCount; ++column)
        widths[size_t(column)] = uint32_t(ShownWidth(column, int32_t(widths[size_t(column)])));
    SetListStyle(widths.data(), columnCount, options.gridlines, options.fullRow);
}

void CViewEx::StoreColumnWidth(ListViewOptions& options, int columnCount, int column, int width,
                               const SettingsTable& table, Registry& reg)
{
    if (column < 0 || column >= columnCount || width < 0)
        return;
    // Pads with 0 or cuts to columnCount, so the index below is always valid.
    options.columnWidths.resize(size_t(columnCount), 0);
    options.columnWidths[size_t(column)] = width;
    table.Write(reg, kColumnWidthValue);
}

int CViewEx::FindItem(const QString& text, int column) const
{
    return m_pListCtrl->FindItem(text, column);
}

int CViewEx::GetSelectedCount() const
{
    return m_pListCtrl->GetSelectedCount();
}

int CViewEx::GetSelectionMark() const
{
    return m_pListCtrl->GetSelectionMark();
}

void CViewEx::SetTitle(const QString& text)
{
    m_pCaption->SetText(text);
}

QString CViewEx::Title() const
{
    return m_pCaption->Text();
}

void CViewEx::OnColumnWidthChanged(int, int) {}

void CViewEx::SetStatusText(const QString&, bool) {}

bool CViewEx::OnCommand(int)
{
    return false;
}

bool CViewEx::OnUpdateCommand(int, CommandState&)
{
    return false;
}

// With store false the text is dropped but the signal still goes out, so a listener that reads
// StatusText() gets the text kept earlier.
void CViewEx::StoreStatusText(const QString& text, bool store)
{
    if (store)
        m_strStatus = text;
    emit statusChanged();
}

void CViewEx::RequestContextMenu(int menuResource, const QPoint& listPos)
{
    emit contextMenuRequested(menuResource, m_pListCtrl->viewport()->mapToGlobal(listPos));
}

} // namespace corvale
