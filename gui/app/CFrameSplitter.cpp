// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CFrameSplitter.h"

namespace corvale {

// Keeps two columns side by side and remembers their widths while the first is hidden. SetColumns
// must add the widgets before hiding or showing has an effect.
CFrameSplitter::CFrameSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("frameSplitter"));
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(false);
    setContentsMargins(0, kTopInset, 0, 0);
}

void CFrameSplitter::SetColumns(QWidget* column0, QWidget* column1)
{
    addWidget(column0);
    addWidget(column1);
    // A wider window widens the views, not the bar.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

void CFrameSplitter::SetColumnWidths(int width0, int width1)
{
    m_requestedSizes = {width0, width1};
    // With column 0 hidden, the widths are only kept for ShowColumn0 to apply.
    if (m_bColumn0Shown)
        setSizes(m_requestedSizes);
    else
        m_savedSizes = m_requestedSizes;
}

QList<int> CFrameSplitter::CurrentSizes() const
{
    // Until the splitter is first laid out its widgets still have their initial sizes.
    return isVisible() || m_requestedSizes.isEmpty() ? sizes() : m_requestedSizes;
}

std::pair<int, int> CFrameSplitter::ColumnWidths() const
{
    const QList<int> widths = m_bColumn0Shown ? CurrentSizes() : m_savedSizes;
    return {widths.value(0), widths.value(1)};
}

void CFrameSplitter::HideColumn0()
{
    if (!m_bColumn0Shown || count() < 2)
        return;
    // Read before hiding, since QSplitter reports a hidden widget's size as 0.
    m_savedSizes = CurrentSizes();
    m_bColumn0Shown = false;
    widget(0)->hide();
}

void CFrameSplitter::ShowColumn0()
{
    if (m_bColumn0Shown || count() < 2)
        return;
    m_bColumn0Shown = true;
    widget(0)->show();
    const int width0 = m_savedSizes.value(0);
    const int total = width() - handleWidth();
    // Column 0 regains its old width and column 1 takes the rest: at width 804 with a saved 150,
    // 804 - 4 - 150 gives 650. If nothing would be left, column 1's saved width is used.
    setSizes({width0, total > width0 ? total - width0 : m_savedSizes.value(1)});
}

} // namespace corvale
