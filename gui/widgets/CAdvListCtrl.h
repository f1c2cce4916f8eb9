// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/widgets/CListRowModel.h"

#include <QPersistentModelIndex>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvale {

class CAdvListDelegate;

// A report list over a CListRowModel: rows painted in their own colours, headers that do not sort,
// movable columns, extended row selection and an item interface by index (InsertItem, SetItemText, ...).
// Item indices are the row model's rows whatever order its arranger shows them in.
class CAdvListCtrl : public QTableView
{
    Q_OBJECT

public:
    // modifiers at the click; pos in viewport() coordinates (indexAt(pos) is the row clicked;
    // viewport()->mapToGlobal(pos) the screen point).
    using RightClickCallback = std::function<void(Qt::KeyboardModifiers modifiers, const QPoint& pos)>;

    explicit CAdvListCtrl(QWidget* parent = nullptr);
    ~CAdvListCtrl() override;

    CListRowModel* RowModel() const { return m_pModel; }

    // Columns. An index outside 0..count appends; returns the new column's index.
    int InsertColumn(int index, const QString& heading, int width, Qt::Alignment alignment = Qt::AlignLeft);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // Rows. index -1 (or past the count) appends; returns the new row's index.
    int InsertItem(int index, const QStringList& texts, std::optional<ItemColors> colors = std::nullopt);
    int InsertItem(int index, const RowPayload& payload, std::optional<ItemColors> colors = std::nullopt);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;

    bool SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const; // empty past the count
    bool SetItemColors(int item, std::optional<ItemColors> colors);
    std::optional<ItemColors> GetItemColors(int item) const;
    bool SetItemPayload(int item, const RowPayload& payload);
    RowPayload GetItemPayload(int item) const;
    // Sets the row's background; a row without colours gets {the list's text colour, colour}.
    // Ignored past the count.
    void SetItemBackColor(int index, COLORREF colour);
    int FindItem(const QString& text, int column) const; // exact, case-sensitive; -1 when none
    void UpdateRow(int item);                            // repaint after the provider's texts changed

    void SetTextProvider(CListRowModel::TextProvider provider);
    void SetRedraw(bool redraw);

    // Grid lines, full-row highlight, then the widths of columns 0..count-1 (each taken as unsigned 16-bit).
    void SetListStyle(const uint32_t* widths, int count, bool gridlines, bool fullRow);
    void SetGridLines(bool on);
    bool GridLines() const;
    void SetFullRowSelect(bool on);
    bool FullRowSelect() const { return m_bFullRow; }
    COLORREF GetTextColor() const; // the list's current default text colour

    std::vector<int> GetSelectedRows() const; // ascending
    int GetSelectedCount() const;
    int GetSelectionMark() const; // the current row, -1 when none
    void SetSelectionMark(int item);
    void SelectItem(int item, bool select = true);

    void SetRightClickCallback(RightClickCallback callback);

    // Clickable headings with a sort indicator (headingClicked); the owner decides the order.
    void SetHeadingClicks(bool on);
    // column -1 shows no indicator.
    void SetSortIndicator(int column, Qt::SortOrder order);
    int SortIndicatorColumn() const;
    Qt::SortOrder SortIndicatorOrder() const;
    // The rows shown, in the order shown, as item indices.
    int GetShownCount() const;
    int ItemOfShown(int shown) const; // -1 outside

signals:
    // The user finished dragging a column border (sent once, at the mouse release).
    void columnResizeFinished(int column, int width);
    void rowDoubleClicked(int row);
    void headingClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyRowHeight();
    // Rows inserted or removed above the visible part leave the rows on screen where they are;
    // a list at its top stays at its top.
    void CaptureScrollAnchor();
    void RestoreScrollAnchor();
    // The keyboard's menu request: the right-click callback at the current row's bottom left.
    void OpenMenuAtCurrentRow(Qt::KeyboardModifiers modifiers);
    void OnSectionResized(int logical, int oldSize, int newSize);

    CListRowModel* m_pModel;
    CAdvListDelegate* m_pDelegate;
    RightClickCallback m_rightClick;
    bool m_bFullRow = true;
    bool m_bHeaderPressed = false;
    bool m_bPaintDeferred = false; // a paint came during a batch and is owed at its end
    int m_nResizedColumn = -1;     // the column whose border the pressed mouse moved

    // The rows on screen when a change began, top first, and each one's place in the viewport.
    std::vector<QPersistentModelIndex> m_anchorRows;
    std::vector<int> m_anchorTops;
    bool m_bAnchored = false; // a change is under way and the rows above may move
};

} // namespace corvale
