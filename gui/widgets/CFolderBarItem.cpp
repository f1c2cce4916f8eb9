// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CFolderBarItem.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace corvale {

namespace {

// Draws one icon with a caption below it and turns keys into signals, while clicking itself is
// left to QAbstractButton. WidthFor holds the width rule shared by sizeHint and the bar's own
// measuring, so both agree on what fits. The mouse handlers keep m_bHover, and paintEvent derives
// the highlight from it together with the pressed and focus states.
constexpr int kPad = 6;  // around icon and caption, inside the highlight
constexpr int kGap = 4;  // between icon and caption
constexpr int kEdge = 2; // between the highlight and the widget's edge

} // namespace

CFolderBarItem::CFolderBarItem(const QIcon& icon, const QString& caption, int iconSize, QWidget* parent)
    : QAbstractButton(parent)
{
    setIcon(icon);
    setText(caption);
    setIconSize({iconSize, iconSize});
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(caption);
}

// The wider of icon and caption plus 8 pixels on each side: a 32-pixel icon with a caption of 50
// needs 66.
int CFolderBarItem::WidthFor(const QString& caption, int iconSize, const QFontMetrics& metrics)
{
    return std::max(iconSize, metrics.horizontalAdvance(caption)) + 2 * (kPad + kEdge);
}

QSize CFolderBarItem::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = WidthFor(text(), iconSize().width(), metrics);
    const int height = iconSize().height() + kGap + metrics.height() + 2 * (kPad + kEdge);
    return {width, height};
}

QSize CFolderBarItem::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Room for the icon alone, 48 pixels for an icon of 32; a caption that does not fit is elided
    // when painted.
    return {iconSize().width() + 2 * (kPad + kEdge), hint.height()};
}

void CFolderBarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);

    // The highlight hugs the icon and caption, centred in the width the bar gives.
    const int contentWidth =
        std::min(inner.width(), std::max(iconSize().width(), metrics.horizontalAdvance(text())) + 2 * kPad);
    // In a widget 100 wide, inner is 96; a caption of 50 makes the box 62 wide, starting at 2 + 17
    // = 19.
    const QRect box(inner.left() + (inner.width() - contentWidth) / 2, inner.top(), contentWidth,
                    inner.height());

    const QColor highlight = palette().color(QPalette::Highlight);
    if (isDown() || m_bHover || hasFocus()) {
        QColor fill = highlight;
        // Pressed outranks hover, and hover outranks focus, which gets the faintest fill but the
        // strongest edge.
        fill.setAlpha(isDown() ? 90 : m_bHover ? 45 : 25);
        QColor edge = highlight;
        edge.setAlpha(hasFocus() ? 220 : 120);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel pen on whole pixels; antialiasing would
        // otherwise blur the edge over two.
        path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, fill);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(path);
    }

    const QRect iconRect(box.left() + (box.width() - iconSize().width()) / 2, box.top() + kPad,
                         iconSize().width(), iconSize().height());
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : isDown() ? QIcon::Selected : QIcon::Normal;
    icon().paint(&painter, iconRect, Qt::AlignCenter, mode);

    // QRect's bottom() is the last row inside the icon, hence the + 1 before the gap.
    const QRect textRect(inner.left(), iconRect.bottom() + 1 + kGap, inner.width(), metrics.height());
    // The bar lays its items on the base colour.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, inner.width()));
}

void CFolderBarItem::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Up and Down stop here, because QAbstractButton would move the focus by its own rules and not
    // skip through the bar's items in order.
    case Qt::Key_Up:
        emit stepRequested(-1);
        return;
    case Qt::Key_Down:
        emit stepRequested(+1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shows the button pressed for a moment, so clicked() follows a little later and not
        // within this call.
        animateClick();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void CFolderBarItem::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    // Without a repaint request the highlight would not follow the flag.
    update();
    QAbstractButton::enterEvent(event);
}

void CFolderBarItem::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace corvale
