// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"

#include <QWidget>

namespace corvale {

// A colour swatch: a rounded rectangle in the colour, outlined in black; clicking it emits clicked().
class CColorCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CColorCtrl(QWidget* parent = nullptr);

    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_color; }

    // Opens the colour dialog on `colour`; on OK stores the choice in `colour` and returns true.
    static bool PickColor(QWidget* parent, COLORREF& colour);
    // PickColor on this swatch's colour; on OK the swatch takes the choice.
    bool Pick();

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    COLORREF m_color = 0xFFFFFF;
};

} // namespace corvale
