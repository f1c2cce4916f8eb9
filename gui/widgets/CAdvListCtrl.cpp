// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CAdvListCtrl.h"

#include "gui/widgets/CAdvListDelegate.h"
#include "gui/widgets/ColorUtil.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace corvale {

namespace {

// Narrow enough to hide a column almost fully, wide enough that its border can still be caught again.
constexpr int kMinColumnWidth = 6;

} // namespace

CAdvListCtrl::CAdvListCtrl(QWidget* parent)
    : QTableView(parent), m_pModel(new CListRowModel(this)), m_pDelegate(new CAdvListDelegate(this))
{
    setModel(m_pModel);
    setItemDelegate(m_pDelegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(true);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(kMinColumnWidth);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, &CAdvListCtrl::OnSectionResized);

    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(m_pModel->RowOfShown(index.row())); });
    connect(header, &QHeaderView::sectionClicked, this, &CAdvListCtrl::headingClicked);
    // After the view's own handlers, which the model's signals reach first.
    connect(m_pModel, &QAbstractItemModel::layoutAboutToBeChanged, this, &CAdvListCtrl::CaptureScrollAnchor);
    connect(m_pModel, &QAbstractItemModel::layoutChanged, this, &CAdvListCtrl::RestoreScrollAnchor);
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &CAdvListCtrl::CaptureScrollAnchor);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CAdvListCtrl::RestoreScrollAnchor);
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CAdvListCtrl::CaptureScrollAnchor);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &CAdvListCtrl::RestoreScrollAnchor);
    ApplyRowHeight();
}

void CAdvListCtrl::CaptureScrollAnchor()
{
    m_anchorRows.clear();
    m_anchorTops.clear();
    const QScrollBar* bar = verticalScrollBar();
    // At the top nothing is held: new rows at the top come into view there.
    m_bAnchored = bar->value() > bar->minimum();
    if (!m_bAnchored)
        return;
    const int first = rowAt(0);
    if (first < 0)
        return;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_pModel->rowCount() - 1;
    // Every row on screen, so that one survives when the top ones go.
    for (int row = first; row <= last; ++row) {
        m_anchorRows.emplace_back(m_pModel->index(row, 0));
        m_anchorTops.push_back(rowViewportPosition(row));
    }
}

void CAdvListCtrl::RestoreScrollAnchor()
{
    if (!m_bAnchored)
        return;
    m_bAnchored = false;
    size_t k = 0;
    while (k < m_anchorRows.size() && !m_anchorRows[k].isValid())
        ++k;
    const bool found = k < m_anchorRows.size();
    const int row = found ? m_anchorRows[k].row() : -1;
    const int top = found ? m_anchorTops[k] : 0;
    m_anchorRows.clear();
    m_anchorTops.clear();
    if (!found)
        return;
    const int value = verticalScrollMode() == ScrollPerItem
                          ? verticalHeader()->visualIndex(row) - static_cast<int>(k)
                          : verticalHeader()->sectionPosition(row) - top;
    // The scroll range learns the new row count only at the view's delayed layout, which also
    // narrows it again where the value lies past the end; laying out here doubled a refresh's cost.
    QScrollBar* bar = verticalScrollBar();
    if (value > bar->maximum())
        bar->setMaximum(value);
    bar->setValue(value);
}

CAdvListCtrl::~CAdvListCtrl() = default;

// The width goes to the index that the model returns, not to the one asked for: with 3 columns,
// index -1 appends and the width is set on column 3.
int CAdvListCtrl::InsertColumn(int index, const QString& heading, int width, Qt::Alignment alignment)
{
    const int column = m_pModel->InsertColumn(index, heading, alignment);
    setColumnWidth(column, std::max(width, 0));
    return column;
}

int CAdvListCtrl::GetColumnCount() const
{
    return m_pModel->GetColumnCount();
}

// Columns are counted by their logical index, which stays the same when the user moves a column.
// Outside the range the width is 0.
int CAdvListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? columnWidth(column) : 0;
}

void CAdvListCtrl::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < GetColumnCount())
        setColumnWidth(column, std::max(width, 0));
}

int CAdvListCtrl::InsertItem(int index, const QStringList& texts, std::optional<ItemColors> colors)
{
    return m_pModel->InsertRow(index, texts, colors);
}

int CAdvListCtrl::InsertItem(int index, const RowPayload& payload, std::optional<ItemColors> colors)
{
    return m_pModel->InsertRow(index, payload, colors);
}

bool CAdvListCtrl::DeleteItem(int index)
{
    return m_pModel->DeleteRow(index);
}

void CAdvListCtrl::DeleteAllItems()
{
    m_pModel->DeleteAllRows();
}

int CAdvListCtrl::GetItemCount() const
{
    return m_pModel->GetRowCount();
}

bool CAdvListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    return m_pModel->SetText(item, subItem, text);
}

QString CAdvListCtrl::GetItemText(int item, int subItem) const
{
    return m_pModel->GetText(item, subItem);
}

bool CAdvListCtrl::SetItemColors(int item, std::optional<ItemColors> colors)
{
    return m_pModel->SetColors(item, colors);
}

std::optional<ItemColors> CAdvListCtrl::GetItemColors(int item) const
{
    return m_pModel->GetColors(item);
}

bool CAdvListCtrl::SetItemPayload(int item, const RowPayload& payload)
{
    return m_pModel->SetPayload(item, payload);
}

RowPayload CAdvListCtrl::GetItemPayload(int item) const
{
    return m_pModel->GetPayload(item);
}

// A row with colours of its own keeps its text colour. One without gets the list's present text
// colour stored with it, so a later palette change no longer alters that row's text.
void CAdvListCtrl::SetItemBackColor(int index, COLORREF colour)
{
    if (index < 0 || index >= GetItemCount())
        return;
    ItemColors colors = m_pModel->GetColors(index).value_or(ItemColors{GetTextColor(), colour});
    colors.back = colour;
    m_pModel->SetColors(index, colors);
}

int CAdvListCtrl::FindItem(const QString& text, int column) const
{
    return m_pModel->FindText(text, column);
}

void CAdvListCtrl::UpdateRow(int item)
{
    m_pModel->UpdateRow(item);
}

void CAdvListCtrl::SetTextProvider(CListRowModel::TextProvider provider)
{
    m_pModel->SetTextProvider(std::move(provider));
}

// Batches may still be open after this call. InBatch is tested first so that the noted paint is
// cleared only when the last batch has ended; clearing it earlier would leave the view without its
// repaint.
void CAdvListCtrl::SetRedraw(bool redraw)
{
    m_pModel->SetRedraw(redraw);
    // Only a paint that a batch held back is made up for: re-enabling updates would repaint the
    // whole list at every refresh even when nothing changed.
    if (!m_pModel->InBatch() && std::exchange(m_bPaintDeferred, false))
        viewport()->update();
}

void CAdvListCtrl::SetListStyle(const uint32_t* widths, int count, bool gridlines, bool fullRow)
{
    SetGridLines(gridlines);
    SetFullRowSelect(fullRow);
    // Null widths set the two flags alone. Only the low 16 bits count, so 0x10050 gives 80 pixels,
    // and entries past the last column are ignored by SetColumnWidth.
    for (int column = 0; widths && column < count; ++column)
        SetColumnWidth(column, uint16_t(widths[column]));
}

void CAdvListCtrl::SetGridLines(bool on)
{
    setShowGrid(on);
}

bool CAdvListCtrl::GridLines() const
{
    return showGrid();
}

void CAdvListCtrl::SetFullRowSelect(bool on)
{
    if (m_bFullRow == on)
        return;
    // The delegate keeps its own copy of the flag and paints by it, so both must change together.
    m_bFullRow = on;
    m_pDelegate->SetFullRow(on);
    viewport()->update();
}

COLORREF CAdvListCtrl::GetTextColor() const
{
    return ToColorRef(palette().color(QPalette::Text));
}

std::vector<int> CAdvListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const int item = m_pModel->RowOfShown(row); item >= 0)
                rows.push_back(item);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Counts through GetSelectedRows so that a row found in several ranges counts once; it builds the
// whole list at each call.
int CAdvListCtrl::GetSelectedCount() const
{
    return int(GetSelectedRows().size());
}

int CAdvListCtrl::GetSelectionMark() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_pModel->RowOfShown(current.row()) : -1;
}

void CAdvListCtrl::SetSelectionMark(int item)
{
    const QModelIndex index = m_pModel->index(m_pModel->ShownRow(item), 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void CAdvListCtrl::SelectItem(int item, bool select)
{
    const QModelIndex index = m_pModel->index(m_pModel->ShownRow(item), 0);
    if (!index.isValid())
        return;
    selectionModel()->select(index, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
}

void CAdvListCtrl::SetHeadingClicks(bool on)
{
    horizontalHeader()->setSectionsClickable(on);
    horizontalHeader()->setSortIndicatorShown(on);
    if (!on)
        SetSortIndicator(-1, Qt::AscendingOrder);
}

void CAdvListCtrl::SetSortIndicator(int column, Qt::SortOrder order)
{
    // The header flips its own indicator at a click; the owner's order is the one that counts.
    horizontalHeader()->setSortIndicator(column, order);
}

int CAdvListCtrl::SortIndicatorColumn() const
{
    return horizontalHeader()->sortIndicatorSection();
}

Qt::SortOrder CAdvListCtrl::SortIndicatorOrder() const
{
    return horizontalHeader()->sortIndicatorOrder();
}

int CAdvListCtrl::GetShownCount() const
{
    return m_pModel->GetShownCount();
}

int CAdvListCtrl::ItemOfShown(int shown) const
{
    return m_pModel->RowOfShown(shown);
}

void CAdvListCtrl::SetRightClickCallback(RightClickCallback callback)
{
    m_rightClick = std::move(callback);
}

// The header reports every step of a border drag; the owner wants only where it ended, at the release.
bool CAdvListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a double click arrives as this event instead of a press, and a drag
        // can start from it too.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_bHeaderPressed = true;
                // Forgets any earlier column, so a plain click on the header reports nothing at
                // its release.
                m_nResizedColumn = -1;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_bHeaderPressed && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_bHeaderPressed = false;
                // The state is reset before the signal goes out, so a slot that sets widths is not
                // taken for part of the drag. A border dragged from 80 over 95 to 110 sends one
                // signal, with 110.
                const int column = std::exchange(m_nResizedColumn, -1);
                if (column >= 0)
                    emit columnResizeFinished(column, columnWidth(column));
            }
            break;
        default:
            break;
        }
    }
    // The events are only watched. Returning true here would keep them from the header, and no
    // border could be dragged.
    return QTableView::eventFilter(watched, event);
}

void CAdvListCtrl::OnSectionResized(int logical, int /*oldSize*/, int /*newSize*/)
{
    // Keeps the logical index, the kind that columnWidth expects at the release.
    if (m_bHeaderPressed)
        m_nResizedColumn = logical;
}

QModelIndex CAdvListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A list moves by rows: Home and End go to the first and last row, also before any row is
    // current. A table would only change the column, or go to the first cell.
    if ((action == MoveHome || action == MoveEnd) && m_pModel->rowCount() > 0) {
        const QModelIndex current = currentIndex();
        // With 50 rows End goes to row 49. An empty list is left to the base class, as there is no
        // row to name.
        const int row = action == MoveHome ? 0 : m_pModel->rowCount() - 1;
        return m_pModel->index(row, current.isValid() ? current.column() : 0);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CAdvListCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first so that the selection and the current row already match the click
    // when the callback runs.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && m_rightClick)
        m_rightClick(event->modifiers(), event->position().toPoint());
}

void CAdvListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_rightClick) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // A mouse right click was answered at the press; the menu key opens the menu at the current row.
    if (event->reason() == QContextMenuEvent::Keyboard)
        OpenMenuAtCurrentRow(event->modifiers());
    event->accept();
}

void CAdvListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the other menu key; the toolkit turns only the Menu key into a menu request.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier && m_rightClick) {
        OpenMenuAtCurrentRow(Qt::NoModifier);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CAdvListCtrl::OpenMenuAtCurrentRow(Qt::KeyboardModifiers modifiers)
{
    // At the row the keys act on, not where the mouse happens to be; scrolled into view first.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        scrollTo(current);
    const QRect rect = visualRect(current).intersected(viewport()->rect());
    m_rightClick(modifiers, rect.isEmpty() ? QPoint(0, 0) : rect.bottomLeft());
}

void CAdvListCtrl::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ApplyRowHeight();
}

void CAdvListCtrl::paintEvent(QPaintEvent* event)
{
    // Nothing is painted from rows the view has not been told about yet (a message box inside a batch).
    if (m_pModel->InBatch()) {
        m_bPaintDeferred = true;
        return;
    }
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || GetColumnCount() == 0)
        return;
    const QHeaderView* header = horizontalHeader();
    // Columns can be moved, so the outline starts at the column shown first: in the order 2, 0, 1
    // logicalIndex(0) is 2. The right end is found the same way from the last position.
    const int left = header->sectionViewportPosition(header->logicalIndex(0));
    const int last = header->logicalIndex(header->count() - 1);
    const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
    const QRect cell = visualRect(current);
    // Drawn whatever the style: some styles show focus only after Tab, but the current row is what
    // Ctrl+arrows move and Ctrl+Space selects.
    const bool selected = selectionModel()->isSelected(current);
    QPainter painter(viewport());
    painter.setPen(
        QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Highlight), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a 1 pixel pen reaches one pixel past the rectangle, and right is already one
    // past the last column. With right at 300 the line falls on pixel 299, and the lower line on
    // cell.bottom().
    painter.drawRect(QRect(QPoint(left, cell.top()), QPoint(right - 2, cell.bottom() - 1)));
}

void CAdvListCtrl::ApplyRowHeight()
{
    // A font height of 15 gives rows of 19 pixels. Rows are of fixed size, so the default section
    // size serves for them all.
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

} // namespace corvale
