// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"

#include <QColor>

namespace corvale {

// Converts between COLORREF and QColor channel by channel; alpha is dropped one way and opaque the
// other.
inline QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline COLORREF ToColorRef(const QColor& c)
{
    return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

} // namespace corvale
