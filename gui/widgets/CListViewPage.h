// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"
#include "gui/widgets/CSheetPage.h"

#include <QStringList>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace corvale {

class CSpinEdit;

// The "View" page that every view's settings sheet has: the width of each list column, chosen one at
// a time from a drop-down list, and the full-row-select and gridline styles of the list.
//
// A view configures it with its column headings and default widths and binds it to the values it keeps:
//
//     CListViewPage::Config config;
//     config.columns = {"Name", "Description", "State"};   // the list's headings, in column order
//     config.defaultWidths = {50, 325, 200};                // what "&Default" restores
//     sheet.AddPage(new CListViewPage(config, options.columnWidths, options.fullRow, options.gridlines));
//
// or, over its ListViewOptions: new CListViewPage(headings, options, StatViewOptions()).
//
// A list whose further columns the user may show or hide names them in the config too; the page
// then has a check box for each (named "optionalColumn0", ...), hidden by its "&Default", and lists
// the checked ones after the others for their widths:
//
//     config.optionalTitle = "Optional columns";
//     config.optionalColumns = {"Owner", "Size"};
//     config.optionalDefaultWidths = {80, 60};
//     page->BindOptionalColumns(options.shownMask, options.optionalWidths); // bit i: optionalColumns[i]
//
// The page edits copies taken when the sheet opens (OnInitPage); OK (OnApply) writes them to the bound
// values and Cancel leaves those alone. Storing and applying them is the view's part after OK. The
// texts come from the settings catalog; the controls are named "columnList", "columnWidth", "fullRow"
// and "gridlines".
class CListViewPage : public CSheetPage
{
    Q_OBJECT

public:
    struct Config
    {
        QStringList columns;
        std::vector<int32_t> defaultWidths; // one per column
        QString optionalTitle;
        QStringList optionalColumns;                // shown after the columns above when checked
        std::vector<int32_t> optionalDefaultWidths; // one per optional column
    };

    CListViewPage(Config config, std::vector<int32_t>& widths, bool& fullRow, bool& gridlines,
                  QWidget* parent = nullptr);
    // The page over a view's stored list values; "&Default" restores the widths of `defaults`.
    CListViewPage(QStringList columns, ListViewOptions& options, const ListViewOptions& defaults,
                  QWidget* parent = nullptr);

    // The optional columns' live values: which are shown (bit i for optional column i) and their
    // widths. Without it the page has no check boxes.
    void BindOptionalColumns(uint32_t& shown, std::vector<int32_t>& widths);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;

    // The page's working copy of the widths.
    const std::vector<int32_t>& Widths() const { return m_widths; }
    const std::vector<int32_t>& OptionalWidths() const { return m_optionalWidths; }

private:
    void ShowSelectedWidth();
    void StoreSelectedWidth(int width);
    void BuildOptionalBoxes();
    // The drop-down list: the columns, then the checked optional ones; the selection stays.
    void ListColumns();
    int32_t* SelectedWidth();

    Config m_config;
    std::vector<int32_t>& m_liveWidths;
    bool& m_bLiveFullRow;
    bool& m_bLiveGridlines;
    std::vector<int32_t> m_widths;
    uint32_t* m_pLiveShown = nullptr;
    std::vector<int32_t>* m_pLiveOptionalWidths = nullptr;
    std::vector<int32_t> m_optionalWidths;
    std::vector<QCheckBox*> m_optionalBoxes;
    std::vector<int> m_listed; // per drop-down entry: a column, or count + optional index

    QComboBox* m_pColumns;
    CSpinEdit* m_pWidth;
    QCheckBox* m_pFullRow;
    QCheckBox* m_pGridlines;
    QVBoxLayout* m_pLayout = nullptr;
};

} // namespace corvale
