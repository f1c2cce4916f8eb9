// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

namespace corvale {

// One item of a folder bar: a large icon with its caption centred under it, highlighted under the mouse.
class CFolderBarItem : public QAbstractButton
{
    Q_OBJECT

public:
    CFolderBarItem(const QIcon& icon, const QString& caption, int iconSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width an item needs to show this caption whole.
    static int WidthFor(const QString& caption, int iconSize, const QFontMetrics& metrics);

signals:
    // Up (-1) or down (+1) pressed while focused: the bar moves the focus.
    void stepRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_bHover = false;
};

} // namespace corvale
