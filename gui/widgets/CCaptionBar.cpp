// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CCaptionBar.h"

#include "gui/widgets/FontScale.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace corvale {

namespace {

// Draws a one-line title, shortened with an ellipsis when too long, over a band that is filled and
// outlined only while the Frame bit is set. Font, colours and height are worked out on demand from
// the style bits, the widget's font, its palette and its enabled state; only the height is then
// stored, as the widget's fixed height. A change of style or font therefore has to go through
// FitHeight as well as a repaint, while text, colour and alignment need just the repaint.
QFont CaptionStripFont()
{
    QFont font;
    // The face the strip was drawn with first, then whatever sans-serif face the system has.
    font.setFamilies({QStringLiteral("Vernada"), QStringLiteral("Sans Serif"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

CCaptionBar::CCaptionBar(QWidget* parent) : QWidget(parent), m_font(CaptionStripFont())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FitHeight();
}

QFont CCaptionBar::ShownFont() const
{
    if (!(m_dwStyle & OwnFont))
        return font();
    // Scales a copy, so m_font keeps its unscaled size and repeated calls do not compound the
    // growth. A font sized in points reports a pixel size of -1 and is scaled through its point
    // size instead.
    QFont shown = m_font;
    if (m_font.pixelSize() > 0)
        shown.setPixelSize(ScaleToFont(m_font.pixelSize(), font()));
    else
        shown.setPointSizeF(m_font.pointSizeF() * FontScale(font()));
    return shown;
}

int CCaptionBar::StripHeight() const
{
    // At the reference font, text 22 px high needs 22 + 2 * 2 = 26 and wins over 24; text 15 px
    // high needs 19, so the strip stays at 24.
    return std::max(ScaleToFont(kHeight, font()), QFontMetrics(ShownFont()).height() + 2 * kTextMargin);
}

void CCaptionBar::FitHeight()
{
    setFixedHeight(StripHeight());
}

void CCaptionBar::SetText(const QString& text)
{
    if (m_strText == text)
        return;
    m_strText = text;
    setAccessibleName(text);
    update();
}

void CCaptionBar::SetStyle(uint32_t style)
{
    m_dwStyle = style;
    FitHeight();
    update();
}

void CCaptionBar::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void CCaptionBar::SetEdge(bool edge)
{
    // The default 0x17 becomes 0x13 here.
    if (edge)
        SetStyle(m_dwStyle & ~uint32_t(0x04 | 0x08));
}

QColor CCaptionBar::FillColor() const
{
    // The Active group is named outright, so the band keeps its colour when the window loses focus
    // or the strip is disabled.
    return palette().color(QPalette::Active, QPalette::Dark);
}

QColor CCaptionBar::FrameColor() const
{
    return isEnabled() ? palette().color(QPalette::Active, QPalette::Midlight) : DisabledColor();
}

QColor CCaptionBar::TextColorUsed() const
{
    return isEnabled() ? m_textColor : DisabledColor();
}

void CCaptionBar::SetTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void CCaptionBar::SetCaptionFont(const QFont& font)
{
    m_font = font;
    FitHeight();
    updateGeometry();
    update();
}

QColor CCaptionBar::DisabledColor() const
{
    return palette().color(QPalette::Active, QPalette::Midlight);
}

QSize CCaptionBar::sizeHint() const
{
    const QFontMetrics metrics(ShownFont());
    return {metrics.horizontalAdvance(m_strText) + 2 * kIndent, StripHeight()};
}

QSize CCaptionBar::minimumSizeHint() const
{
    return {0, StripHeight()};
}

void CCaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    if (m_dwStyle & Frame) {
        painter.setPen(QPen(FrameColor(), 1));
        painter.setBrush(FillColor());
        // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so a 100 by
        // 24 strip passes 99 by 23 to keep the right and bottom edges visible.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }

    Qt::Alignment align = Qt::AlignVCenter;
    if (m_alignment & Qt::AlignRight)
        align |= Qt::AlignRight;
    else if (m_alignment & Qt::AlignHCenter)
        align |= Qt::AlignHCenter;
    else
        align |= Qt::AlignLeft;
    if (m_dwStyle & Indent) {
        if (align & Qt::AlignRight)
            area.setRight(area.right() - kIndent);
        else
            area.setLeft(area.left() + kIndent);
    }

    painter.setFont(ShownFont());
    painter.setPen((m_dwStyle & TextColor) ? TextColorUsed() : palette().color(QPalette::WindowText));
    // Measured after setFont and after the indent has narrowed the area, so the cut matches what
    // is drawn.
    const QString text = painter.fontMetrics().elidedText(m_strText, Qt::ElideRight, area.width());
    painter.drawText(area, int(align | Qt::TextSingleLine), text);
}

void CCaptionBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        FitHeight();
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
        update();
        break;
    default:
        break;
    }
}

} // namespace corvale
