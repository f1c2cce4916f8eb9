// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace corvale {

// A static text that looks and behaves like a hyperlink: underlined, blue, red while the mouse is
// over it, the hand cursor only over the text itself (not the rest of the label), and a click on the
// text sends clicked().
class CLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CLinkLabel(const QString& text, QWidget* parent = nullptr);

    bool IsHover() const { return m_bHover; }
    // The colour the text is drawn in now.
    QColor TextColor() const;
    // Where the text is drawn, in the label's coordinates.
    QRect TextRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont LinkFont() const;
    void SetHover(bool hover);
    void TrackCursor(const QPoint& pos);

    bool m_bHover = false;
    bool m_bPressed = false; // the left button went down over the text
};

} // namespace corvale
