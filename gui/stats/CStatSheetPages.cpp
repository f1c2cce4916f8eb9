// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/stats/CStatSheetPages.h"

#include "core/shared/TextCatalogs.h"
#include "core/stats/StatRows.h"

namespace corvale {

namespace {

// The swatch ids of each block's text and background colour.
constexpr int kTextSwatch[StatProtocolCount] = {1198, 1189, 1190, 1191};
// Indexed by protocol like kTextSwatch. The ids are tabled because the text ids have no fixed
// step: block 0 pairs 1198 with 1192, block 1 pairs 1189 with 1193.
constexpr int kBackSwatch[StatProtocolCount] = {1192, 1193, 1194, 1195};

QStringList Headings()
{
    QStringList columns;
    for (StatText heading : {StatText::ColumnName, StatText::ColumnDescription, StatText::ColumnState})
        columns << QString::fromStdString(StatTexts()[heading]);
    return columns;
}

CColorPage::Config ColorConfig(StatColors& colors)
{
    const StatColors defaults;
    CColorPage::Config config;
    for (int p = 0; p < StatProtocolCount; ++p) {
        const QString label = QString::fromLatin1(StatBlockName(StatProtocol(p)));
        config.text.push_back({label, kTextSwatch[p], &colors.text[size_t(p)], defaults.text[size_t(p)]});
        config.back.push_back({label, kBackSwatch[p], &colors.back[size_t(p)], defaults.back[size_t(p)]});
    }
    return config;
}

} // namespace

CStatViewCtrl::CStatViewCtrl(StatViewOptions& options, QWidget* parent)
    : CListViewPage(Headings(), options, StatViewOptions(), parent)
{
}

CStatColor::CStatColor(StatColors& colors, QWidget* parent) : CColorPage(ColorConfig(colors), parent) {}

} // namespace corvale
