// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CColorCtrl.h"

#include "gui/widgets/ColorUtil.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvale {

// Shows one colour and reports a left click, Space, Return or Enter through clicked(), without
// opening the dialog itself. The owner answers the signal, either with Pick, which updates the
// swatch, or with the static PickColor, which changes only the caller's variable.
CColorCtrl::CColorCtrl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CColorCtrl::SetColor(COLORREF colour)
{
    // Keeps the low 24 bits: 0xFF123456 is stored as 0x123456.
    m_color = colour & 0xFFFFFF;
    update();
}

bool CColorCtrl::PickColor(QWidget* parent, COLORREF& colour)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(colour), parent);
    // A cancelled dialog returns an invalid colour; the caller's value is then left untouched.
    if (!chosen.isValid())
        return false;
    colour = ToColorRef(chosen);
    return true;
}

bool CColorCtrl::Pick()
{
    COLORREF colour = m_color;
    if (!PickColor(this, colour))
        return false;
    SetColor(colour);
    return true;
}

QSize CColorCtrl::sizeHint() const
{
    return {40, 20};
}

void CColorCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(m_color));
    // Corner ellipse 4 by 4: radius 2.
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 2, 2);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // Sits inside the outline: on a 40 by 20 swatch the dotted line runs from 2 to 37 across,
        // two pixels in from either side.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void CColorCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // A press on the swatch still delivers its release here when the mouse has moved off it, so
    // dragging away before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void CColorCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        // Returning without the base handler keeps the key accepted, so it does not travel on to
        // the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvale
