// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/PaletteColours.h"

#include <algorithm>
#include <cmath>

namespace corvale {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr double kChannelMax = 255.0;
// WCAG's sRGB decoding and the flare term of its contrast ratio.
constexpr double kLinearLimit = 0.04045;
constexpr double kLinearSlope = 12.92;
constexpr double kGammaOffset = 0.055;
constexpr double kGamma = 2.4;
constexpr double kFlare = 0.05;
constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;
// Enough halvings of the lightness range to land within one step of a channel.
constexpr int kSearchSteps = 24;
constexpr double kLightnessStep = 1.0 / 512;

double Linear(uint8_t channel)
{
    const double c = channel / kChannelMax;
    return c <= kLinearLimit ? c / kLinearSlope : std::pow((c + kGammaOffset) / (1 + kGammaOffset), kGamma);
}

uint8_t Channel(double value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * kChannelMax));
}

double HueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// The lightest (or darkest) colour of the hue between `from` and the end of that side that still
// reaches the ratio, or nothing when even the end does not.
bool SearchSide(const Hsl& hsl, COLORREF partner, double ratio, bool lighter, COLORREF& found)
{
    Hsl probe = hsl;
    probe.l = lighter ? 1.0 : 0.0;
    if (ContrastRatio(FromHsl(probe), partner) < ratio)
        return false;
    double near = hsl.l;  // does not reach
    double far = probe.l; // reaches
    for (int i = 0; i < kSearchSteps; ++i) {
        probe.l = (near + far) / 2;
        (ContrastRatio(FromHsl(probe), partner) >= ratio ? far : near) = probe.l;
    }
    // Rounding to whole channels may land just short: step on towards the end that reaches.
    probe.l = far;
    while (ContrastRatio(FromHsl(probe), partner) < ratio)
        probe.l = lighter ? std::min(1.0, probe.l + kLightnessStep) : std::max(0.0, probe.l - kLightnessStep);
    found = FromHsl(probe);
    return true;
}

} // namespace

double RelativeLuminance(COLORREF colour)
{
    return kRedWeight * Linear(GetRValue(colour)) + kGreenWeight * Linear(GetGValue(colour)) +
           kBlueWeight * Linear(GetBValue(colour));
}

double ContrastRatio(COLORREF a, COLORREF b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + kFlare) / (std::min(la, lb) + kFlare);
}

Hsl ToHsl(COLORREF colour)
{
    const double r = GetRValue(colour) / kChannelMax;
    const double g = GetGValue(colour) / kChannelMax;
    const double b = GetBValue(colour) / kChannelMax;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Hsl hsl;
    hsl.l = (high + low) / 2;
    const double d = high - low;
    if (d == 0)
        return hsl;
    hsl.s = hsl.l > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
        hsl.h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        hsl.h = (b - r) / d + 2;
    else
        hsl.h = (r - g) / d + 4;
    hsl.h /= 6;
    return hsl;
}

COLORREF FromHsl(const Hsl& hsl)
{
    const double l = std::clamp(hsl.l, 0.0, 1.0);
    const double s = std::clamp(hsl.s, 0.0, 1.0);
    if (s == 0)
        return RGB(Channel(l), Channel(l), Channel(l));
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGB(Channel(HueChannel(p, q, hsl.h + 1.0 / 3)), Channel(HueChannel(p, q, hsl.h)),
               Channel(HueChannel(p, q, hsl.h - 1.0 / 3)));
}

COLORREF EnsureContrast(COLORREF colour, COLORREF partner, double ratio)
{
    if (ContrastRatio(colour, partner) >= ratio)
        return colour;
    const Hsl hsl = ToHsl(colour);
    const bool lighter = RelativeLuminance(colour) >= RelativeLuminance(partner);
    COLORREF found = colour;
    if (SearchSide(hsl, partner, ratio, lighter, found) || SearchSide(hsl, partner, ratio, !lighter, found))
        return found;
    // No lightness of the hue reaches it (a ratio above what black or white give): the better end.
    return ContrastRatio(kWhite, partner) >= ContrastRatio(kBlack, partner) ? kWhite : kBlack;
}

COLORREF FollowPalette(COLORREF colour, const ListPalette& palette)
{
    if (colour == kWhite)
        return palette.base;
    if (colour == kBlack)
        return palette.text;
    if (palette == kReferencePalette)
        return colour;
    Hsl hsl = ToHsl(colour);
    const double text = ToHsl(palette.text).l;
    hsl.l = text + hsl.l * (ToHsl(palette.base).l - text);
    return FromHsl(hsl);
}

ItemColors ResolveRowColours(ItemColors stored, RowColourChoice chosen, const ListPalette& palette)
{
    ItemColors shown = stored;
    if (!chosen.back) {
        const COLORREF partner = chosen.text ? stored.text : palette.text;
        if (stored.back == kWhite)
            shown.back = palette.base;
        else if (ContrastRatio(stored.back, partner) < kReadableContrast)
            shown.back = FollowPalette(stored.back, palette);
        // The palette's own base is left for the text to read against; a tint is made readable here.
        if (chosen.text || stored.back != kWhite)
            shown.back = EnsureContrast(shown.back, partner);
    }
    if (!chosen.text) {
        if (stored.text == kBlack || ContrastRatio(stored.text, shown.back) < kReadableContrast)
            shown.text = FollowPalette(stored.text, palette);
        shown.text = EnsureContrast(shown.text, shown.back);
    }
    return shown;
}

} // namespace corvale
