// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/sys/CSysSheetPages.h"

#include "core/shared/TextCatalogs.h"

namespace corvale {

namespace {

// Supplies the data that turns two shared settings pages into those of the system view: the column
// headings for one, the colour bindings for the other. Both constructors build that data and hand
// it to their base class, adding no behaviour of their own.
QString Text(SysText index)
{
    return QString::fromStdString(SysTexts()[index]);
}

QStringList Headings()
{
    QStringList columns;
    for (SysText heading :
         {SysText::ColumnName, SysText::ColumnNumber, SysText::ColumnDescription, SysText::ColumnValue})
        columns << Text(heading);
    return columns;
}

// Each section's label and its text and background swatches, in the page's order.
struct SwatchSpec
{
    SysText label;
    int textId;
    int backId;
    COLORREF SysColors::*text;
    COLORREF SysColors::*back;
};

// The ids follow no single step: the first pair is 1188 and 1128, the next 1129 and 1130. They are
// therefore listed one by one and cannot be computed from the row.
constexpr SwatchSpec kSwatches[] = {
    {SysText::ColorNetwork, 1188, 1128, &SysColors::networkText, &SysColors::networkBack},
    {SysText::ColorInterface, 1129, 1130, &SysColors::interfaceText, &SysColors::interfaceBack},
    {SysText::ColorAdapter, 1131, 1132, &SysColors::adapterText, &SysColors::adapterBack},
    {SysText::ColorRoutes, 1133, 1134, &SysColors::routeText, &SysColors::routeBack},
    {SysText::ColorArp, 1135, 1136, &SysColors::arpText, &SysColors::arpBack},
};

// Each row adds one entry to both lists, so text[i] and back[i] belong to the same section; five
// rows give ten swatches.
CColorPage::Config ColorConfig(SysColors& colors)
{
    CColorPage::Config config;
    for (const SwatchSpec& spec : kSwatches) {
        const QString label = Text(spec.label);
        config.text.push_back(CColorPage::Bind(label, spec.textId, colors, spec.text));
        config.back.push_back(CColorPage::Bind(label, spec.backId, colors, spec.back));
    }
    return config;
}

} // namespace

CSysViewCtrl::CSysViewCtrl(SysViewOptions& options, QWidget* parent)
    : CListViewPage(Headings(), options, SysViewOptions(), parent)
{
}

CSysColor::CSysColor(SysColors& colors, QWidget* parent) : CColorPage(ColorConfig(colors), parent) {}

} // namespace corvale
