// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "gui/widgets/CSheetPage.h"

#include <QString>
#include <vector>

namespace corvale {

class CColorCtrl;

// The "Colors" page that every view's settings sheet has: a group of text-colour swatches and a group
// of background swatches, each beside a label; clicking a swatch opens the colour dialog on its colour.
//
// A view configures it with one entry per swatch, bound to the colour it keeps:
//
//     CColorPage::Config config;
//     config.text = {{"TCP", 1198, &colors.tcpText, 0x202020}, ...}; // label, swatch id, value, default
//     config.back = {{"TCP", 1192, &colors.tcpBack, 0xFFFFFF}, ...};
//     sheet.AddPage(new CColorPage(config));
//
// The title and group captions default to the settings catalog's "Colors", "Text Color" and
// "Background Color"; a view whose sheet uses other catalog entries sets them. The page works on
// copies taken when the sheet opens (OnInitPage); OK (OnApply) writes them to the bound colours,
// Cancel leaves those alone. Swatch n is named "swatch<n>".
class CColorPage : public CSheetPage
{
    Q_OBJECT

public:
    struct Swatch
    {
        QString label;
        int id = 0;
        COLORREF* value = nullptr;
        COLORREF defaultColor = 0;
    };
    struct Config
    {
        QString title;     // empty: "Colors"
        QString textGroup; // empty: "Text Color"
        QString backGroup; // empty: "Background Color"
        std::vector<Swatch> text;
        std::vector<Swatch> back;
    };

    explicit CColorPage(Config config, QWidget* parent = nullptr);

    // A swatch bound to a member of a view's colour record; its default is that member of a
    // record as constructed.
    template <class Colors>
    static Swatch Bind(const QString& label, int id, Colors& colors, COLORREF Colors::*member)
    {
        return {label, id, &(colors.*member), Colors().*member};
    }

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;

    // The page's working copy of a swatch's colour; 0 for an id the page does not have.
    COLORREF Color(int id) const;
    CColorCtrl* SwatchCtrl(int id) const;

private:
    struct Entry
    {
        Swatch swatch;
        CColorCtrl* ctrl = nullptr;
        COLORREF copy = 0;
    };

    void Pick(Entry& entry);
    void Show(Entry& entry, COLORREF colour);

    std::vector<Entry> m_entries;
};

} // namespace corvale
