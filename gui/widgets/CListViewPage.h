// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsTable.h"
#include "gui/widgets/CSheetPage.h"

#include <QStringList>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;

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
    };

    CListViewPage(Config config, std::vector<int32_t>& widths, bool& fullRow, bool& gridlines,
                  QWidget* parent = nullptr);
    // The page over a view's stored list values; "&Default" restores the widths of `defaults`.
    CListViewPage(QStringList columns, ListViewOptions& options, const ListViewOptions& defaults,
                  QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;

    // The page's working copy of the widths.
    const std::vector<int32_t>& Widths() const { return m_widths; }

private:
    void ShowSelectedWidth();
    void StoreSelectedWidth(int width);

    Config m_config;
    std::vector<int32_t>& m_liveWidths;
    bool& m_bLiveFullRow;
    bool& m_bLiveGridlines;
    std::vector<int32_t> m_widths;

    QComboBox* m_pColumns;
    CSpinEdit* m_pWidth;
    QCheckBox* m_pFullRow;
    QCheckBox* m_pGridlines;
};

} // namespace corvale
