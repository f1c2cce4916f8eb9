// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "core/shared/RowColourResolver.h"
#include "core/shared/SettingsTable.h"
#include "gui/widgets/CommandState.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace corvale {

class CAdvListCtrl;
class CCaptionBar;

// The base of the five result views: a caption strip on top and a colour-aware report list below it.
class CViewEx : public QWidget
{
    Q_OBJECT

public:
    explicit CViewEx(int viewNumber, QWidget* parent = nullptr);
    ~CViewEx() override;

    int ViewNumber() const { return m_nViewNumber; }
    CAdvListCtrl* List() const { return m_pListCtrl; }
    CCaptionBar* Caption() const { return m_pCaption; }

    // Called once by the frame when the view is first shown; overrides call the base first.
    virtual void OnInitialUpdate();
    bool IsInitialized() const { return m_bInitialized; }

    // The view's stored values: its row colours that still hold their default follow the palette of
    // the list, and its column widths that still hold theirs grow with a larger font. The table's
    // variables must live as long as the list paints.
    void SetStoredValues(const SettingsTable& table);
    // The colours the list shows for a row that stores these.
    ItemColors ShownColors(const ItemColors& stored);

    int InsertColumn(int index, const QString& heading, int width, Qt::Alignment format = Qt::AlignLeft);
    bool SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const; // empty past the count
    bool DeleteItem(int index);
    void DeleteAllItems();
    void SetItemBackColor(int index, COLORREF colour);
    void SetListStyle(const uint32_t* widths, int count, bool gridlines, bool fullRow);
    // The view's stored list values applied: the first columnCount widths (0 for missing ones, a default
    // one grown with the font), styles.
    void ApplyListOptions(const ListViewOptions& options, int columnCount);
    // A finished column drag: the width of a column below columnCount, 0 or more, is kept in options
    // and the whole widths value written at once; any other report is ignored.
    void StoreColumnWidth(ListViewOptions& options, int columnCount, int column, int width,
                          const SettingsTable& table, Registry& reg);
    int FindItem(const QString& text, int column) const;
    int GetSelectedCount() const;
    int GetSelectionMark() const;

    void SetTitle(const QString& text);
    QString Title() const;

    // The user finished dragging a column border. Default: nothing.
    virtual void OnColumnWidthChanged(int column, int width);
    // Default: nothing. Views that report progress override it with StoreStatusText.
    virtual void SetStatusText(const QString& text, bool store);
    QString StatusText() const { return m_strStatus; }

    // Command routing from the frame. OnCommand: true when handled. OnUpdateCommand: true when this
    // view answers for the id (state filled in).
    virtual bool OnCommand(int id);
    virtual bool OnUpdateCommand(int id, CommandState& state);

signals:
    void statusChanged();
    // The frame pops up menu resource `menuResource` at globalPos.
    void contextMenuRequested(int menuResource, QPoint globalPos);

protected:
    void changeEvent(QEvent* event) override;
    // Keeps text as the status text when store is set, then tells the frame to refresh its status pane.
    void StoreStatusText(const QString& text, bool store);
    // For right-click callbacks: asks the frame for the menu at a point in the list's viewport.
    void RequestContextMenu(int menuResource, const QPoint& listPos);

    // Default widths of columns whose widths are kept apart from the table's, from firstColumn on;
    // columns at them follow the font as the table's do.
    void SetDefaultWidths(int firstColumn, const std::vector<int32_t>& widths);
    // Shows a column at a stored width, as InsertColumn and ApplyListOptions do.
    void SetStoredColumnWidth(int column, int width);

private:
    static constexpr int32_t kNoDefaultWidth = -1; // no stored width is negative

    // The width a column is shown at for a stored width: a default one grown with the list's font and
    // never narrower than its heading; any other as stored.
    int ShownWidth(int column, int width);

    const int m_nViewNumber;
    CCaptionBar* m_pCaption;
    CAdvListCtrl* m_pListCtrl;
    QString m_strStatus;
    bool m_bInitialized = false;
    RowColourResolver m_colours;
    std::vector<int32_t> m_defaultWidths;
    std::vector<int> m_shownDefaults; // by column: the width a default one was shown at, -1 for the user's
};

} // namespace corvale
