// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>

namespace corvale {

// The program's icons from its resources.
QIcon AppIcon();
// The tray's two blink icons, in their order.
QList<QIcon> TrayBlinkIcons();
// The toolbar's images and the view bar's, by image index.
QList<QIcon> ToolbarImages();
QList<QIcon> ViewBarImages();

} // namespace corvale
