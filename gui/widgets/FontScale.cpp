// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/FontScale.h"

#include <QFontInfo>
#include <algorithm>
#include <cmath>

namespace corvale {

// Derives a factor from the font's resolved pixel size: 18 pixels give 1.5, so 101 becomes 152.
double FontScale(const QFont& font)
{
    return std::max(1.0, double(QFontInfo(font).pixelSize()) / kReferenceFontPixels);
}

int ScaleToFont(int pixels, const QFont& font)
{
    return int(std::lround(pixels * FontScale(font)));
}

} // namespace corvale
