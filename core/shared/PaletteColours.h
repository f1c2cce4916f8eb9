// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"

namespace corvale {

// The two colours of the window system's palette that a list's rows are drawn against.
struct ListPalette
{
    COLORREF base = 0xFFFFFF; // the list's background
    COLORREF text = 0x000000; // its text
    bool operator==(const ListPalette&) const = default;
};

// The palette that the stored default colours were chosen for: black text on white.
inline constexpr ListPalette kReferencePalette{};
// WCAG's minimum contrast for body text.
inline constexpr double kReadableContrast = 4.5;

// WCAG relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(COLORREF colour);
// WCAG contrast ratio, 1 (equal luminance) to 21 (black on white).
double ContrastRatio(COLORREF a, COLORREF b);

// Hue, saturation and lightness, each 0 to 1.
struct Hsl
{
    double h = 0;
    double s = 0;
    double l = 0;
};
Hsl ToHsl(COLORREF colour);
COLORREF FromHsl(const Hsl& hsl);

// The colour unchanged when it reads against the partner; otherwise with its hue and saturation kept and
// its lightness moved away from the partner's, as little as it takes to reach the ratio. Where that side
// cannot reach it, the other side is taken.
COLORREF EnsureContrast(COLORREF colour, COLORREF partner, double ratio = kReadableContrast);

// The colour placed between the palette's text and base where it sat between black and white, hue and
// saturation kept: white becomes the base, black the text, and a pale tint of white a tint of the base.
COLORREF FollowPalette(COLORREF colour, const ListPalette& palette);

// Which of a row's two colours the user chose (a stored value that differs from its default).
struct RowColourChoice
{
    bool text = false;
    bool back = false;
};

// A row's stored colours as the list shows them under the palette. A chosen colour stays exactly as it
// is. A default background that is white becomes the palette's base; any other default background is
// kept when it reads against the text it is paired with (the palette's text, or the user's), else it
// follows the palette and is then made readable against that text. A default text colour that is black
// becomes the palette's text; any other is kept when it reads against the shown background, else it
// follows the palette; either way it is then made readable against the shown background. Under the
// reference palette every pair of readable defaults comes out unchanged.
ItemColors ResolveRowColours(ItemColors stored, RowColourChoice chosen, const ListPalette& palette);

} // namespace corvale
