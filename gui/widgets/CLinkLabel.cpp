// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CLinkLabel.h"

#include "gui/widgets/ColorUtil.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace corvale {

namespace {

// Paints its text itself and reacts to the mouse on that text. TextRect is the common ground:
// painting, the cursor shape and the click test all use it, so the clickable area matches what is
// drawn. A click needs a left press and a left release, both inside that rectangle.
constexpr COLORREF kLinkColor = 0xFF0000;  // blue
// A COLORREF keeps red in its lowest byte, the reverse of the usual RRGGBB order.
constexpr COLORREF kHoverColor = 0x0000FF; // red

} // namespace

CLinkLabel::CLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Without tracking, moves arrive only while a button is down and the cursor could not change
    // over the text.
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
}

QColor CLinkLabel::TextColor() const
{
    return ToQColor(m_bHover ? kHoverColor : kLinkColor);
}

QFont CLinkLabel::LinkFont() const
{
    QFont f = font();
    f.setUnderline(true);
    return f;
}

QRect CLinkLabel::TextRect() const
{
    const QSize size = QFontMetrics(LinkFont()).size(Qt::TextSingleLine, text());
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(LinkFont());
    painter.setPen(TextColor());
    painter.drawText(TextRect(), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), text());
}

void CLinkLabel::SetHover(bool hover)
{
    // Each mouse move calls this, so an unchanged state must not cause a repaint.
    if (hover == m_bHover)
        return;
    m_bHover = hover;
    update();
}

void CLinkLabel::TrackCursor(const QPoint& pos)
{
    setCursor(TextRect().contains(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CLinkLabel::enterEvent(QEnterEvent* event)
{
    SetHover(true);
    TrackCursor(event->position().toPoint());
    QLabel::enterEvent(event);
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    SetHover(false);
    setCursor(Qt::ArrowCursor);
    m_bPressed = false;
    QLabel::leaveEvent(event);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    // A move can come without an enter first (a label shown under the mouse).
    SetHover(true);
    TrackCursor(event->position().toPoint());
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = event->button() == Qt::LeftButton && TextRect().contains(event->position().toPoint());
    QLabel::mousePressEvent(event);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared; the signal goes out last, after the base class has
    // finished with the event.
    const bool click =
        m_bPressed && event->button() == Qt::LeftButton && TextRect().contains(event->position().toPoint());
    m_bPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

} // namespace corvale
