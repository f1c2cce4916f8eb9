// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace corvale {

// The pixel size of the font that the fixed sizes of the widgets were made for: Qt's own default,
// 9 pt at 96 dpi.
inline constexpr int kReferenceFontPixels = 12;

// How much larger than the reference a font is; never below 1, so that a smaller font keeps the sizes.
double FontScale(const QFont& font);
// A size made for the reference font, grown for this one.
int ScaleToFont(int pixels, const QFont& font);

} // namespace corvale
