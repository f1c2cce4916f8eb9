// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/PaletteColours.h"

#include "TestNames.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

// A tinted dark palette (the base is not grey, the text not pure white), a plain one and an off-white
// light one.
constexpr ListPalette kTintedDark{RGB(35, 38, 41), RGB(252, 252, 252)};
// A neutral grey base with pure white text, so hue shifts seen under this palette cannot come from
// the palette itself.
constexpr ListPalette kPlainDark{RGB(42, 42, 42), RGB(255, 255, 255)};
constexpr ListPalette kOffWhite{RGB(250, 250, 250), RGB(35, 38, 41)};

// Hue runs round a circle from 0 to 1, so the distance is the shorter way round: hues 0.98 and
// 0.02 differ by 0.96, which gives 0.04. A grey has no meaningful hue, so callers check the
// saturation first.
double HueDistance(COLORREF a, COLORREF b)
{
    const double d = std::fabs(ToHsl(a).h - ToHsl(b).h);
    return std::min(d, 1 - d);
}

TEST(ContrastRatio, MatchesTheKnownRatios)
{
    // Black has luminance 0 and white 1, so the ratio is (1 + 0.05) / (0 + 0.05) = 21. The swapped
    // call below shows that the order of the arguments does not matter.
    EXPECT_DOUBLE_EQ(ContrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x777777, 0x777777), 1.0);
    // #767676 is the lightest grey that reads on white, #777777 just misses.
    EXPECT_GE(ContrastRatio(0x767676, 0xFFFFFF), kReadableContrast);
    // The two greys come to about 4.54 and 4.48 on white, so this pair of checks holds
    // kReadableContrast between those values.
    EXPECT_LT(ContrastRatio(0x777777, 0xFFFFFF), kReadableContrast);
    // COLORREF is 0x00BBGGRR: pure red is the low byte, and green weighs most.
    EXPECT_NEAR(RelativeLuminance(0x0000FF), 0.2126, 1e-4);
    // Green is the middle byte in either byte order, so it is the red check above that would
    // notice red and blue being swapped: blue weighs 0.0722.
    EXPECT_NEAR(RelativeLuminance(0x00FF00), 0.7152, 1e-4);
}

TEST(Hsl, RoundTripsEveryKindOfColour)
{
    // The comparison is exact, so losing one level in a single channel to rounding fails. Black,
    // white and the greys are edge cases, since they have no saturation and their hue carries
    // nothing.
    for (const COLORREF c : {0x000000u, 0xFFFFFFu, 0x808080u, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x702020u,
                             0xE1EDCBu, 0x8060F8u, 0xA0FFA5u, 0x30140Au, 0xF8F8F8u, 0x123456u})
        EXPECT_EQ(FromHsl(ToHsl(c)), c) << std::hex << c;
}

TEST(EnsureContrast, KeepsReadableColoursAndMovesOthersJustFarEnoughWithTheirHue)
{
    EXPECT_EQ(EnsureContrast(0x702020, 0xFFFFFF), 0x702020u) << "already readable";
    EXPECT_EQ(EnsureContrast(0x0000FF, 0x000000), 0x0000FFu) << "red reads on black";
    struct Case
    {
        COLORREF colour;
        COLORREF partner;
    };
    // Read as 0x00BBGGRR, 0x702020 is a dark blue that must grow lighter on dark grey, while
    // 0xE1EDCB must grow darker on white. Pure blue on black starts at (0.0722 + 0.05) / 0.05 =
    // 2.44, and 0x808080 against itself starts at 1.
    for (const Case c : {Case{0x702020, 0x2A2A2A}, Case{0xE1EDCB, 0xFFFFFF}, Case{0x8060F8, 0xFFFFFF},
                         Case{0xFF0000, 0x000000}, Case{0x808080, 0x808080}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " against " << c.partner);
        const COLORREF moved = EnsureContrast(c.colour, c.partner);
        EXPECT_GE(ContrastRatio(moved, c.partner), kReadableContrast);
        // A grey has no hue to keep, so 0x808080 skips this check.
        if (ToHsl(c.colour).s > 0) {
            EXPECT_LT(HueDistance(moved, c.colour), 0.02);
        }
        // One step of lightness back towards where it came from no longer reads: it moved no further.
        Hsl back = ToHsl(moved);
        // The sign points towards the original lightness and the step is three of 255 levels, so a
        // colour moved further than that past the threshold fails below.
        back.l += (ToHsl(c.colour).l > back.l ? 1.0 : -1.0) * 3 / 255;
        EXPECT_LT(ContrastRatio(FromHsl(back), c.partner), kReadableContrast);
    }
}

TEST(FollowPalette, WhiteAndBlackBecomeBaseAndTextAndTheReferenceChangesNothing)
{
    for (const ListPalette& palette : {kTintedDark, kPlainDark, kOffWhite}) {
        EXPECT_EQ(FollowPalette(0xFFFFFF, palette), palette.base);
        EXPECT_EQ(FollowPalette(0x000000, palette), palette.text);
    }
    for (const COLORREF c : {0x702020u, 0xE1EDCBu, 0xF8F8F8u})
        EXPECT_EQ(FollowPalette(c, kReferencePalette), c);
    // A pale tint of white stays a tint of the dark base: darker than its stored self, near the base.
    const COLORREF tint = FollowPalette(0xF8F8F8, kPlainDark);
    // White maps to the base and black to the lighter text, so a colour just under white must land
    // just above the base: between 0x2A2A2A and 0x505050 here.
    EXPECT_LT(RelativeLuminance(tint), RelativeLuminance(0x505050));
    EXPECT_GT(RelativeLuminance(tint), RelativeLuminance(kPlainDark.base));
}

// Every default pair that a view gives its rows.
struct DefaultPair
{
    const char* name;
    ItemColors stored;
};

// Pairs are written text first, background second. gtest rejects duplicate test names within a
// suite, so a new row needs a name of its own.
const DefaultPair kDefaultPairs[] = {
    {"connections TCP", {0x000000, 0xFFFFFF}},
    {"connections UDP", {0x702020, 0xFFFFFF}},
    {"connections new TCP", {0x000000, 0xE1EDCB}},
    {"connections new UDP", {0x702020, 0xE1EDCB}},
    {"connections removed TCP", {0x000000, 0x8060F8}},
    {"connections removed UDP", {0x702020, 0x8060F8}},
    {"connections monitored", {0x000000, 0xA0FFA5}},
    {"statistics TCP", {0x202020, 0xFFFFFF}},
    {"statistics UDP", {0x30140A, 0xF8F8F8}},
    {"statistics IP", {0x30140A, 0xFCFCFC}},
    {"statistics ICMP", {0x300000, 0xFAFAFA}},
    {"system interface", {0x180000, 0xFFFFFF}},
    {"system adapter", {0x300000, 0xFFFFFF}},
    {"system failure", {0x000000, 0xA0A0E0}},
    {"tool request", {0x000000, 0xEBFFEB}},
    {"tool failure", {0x000000, 0xF5F6FF}},
};

class DefaultPairTest : public ::testing::TestWithParam<DefaultPair>
{
};

TEST_P(DefaultPairTest, ComesOutUnchangedUnderTheReferencePalette)
{
    // The empty choice marks neither colour as picked by the user, so both are free to move and
    // still must not.
    EXPECT_EQ(ResolveRowColours(GetParam().stored, {}, kReferencePalette), GetParam().stored);
}

TEST_P(DefaultPairTest, FollowsEachPaletteReadablyWithItsHue)
{
    const ItemColors stored = GetParam().stored;
    for (const ListPalette& palette : {kTintedDark, kPlainDark, kOffWhite}) {
        SCOPED_TRACE(::testing::Message() << "base " << std::hex << palette.base);
        const ItemColors shown = ResolveRowColours(stored, {}, palette);
        EXPECT_GE(ContrastRatio(shown.text, shown.back), kReadableContrast);
        // The background has to equal the base exactly, so where contrast falls short on a white
        // row it is the text that must give way.
        if (stored.back == 0xFFFFFF) {
            EXPECT_EQ(shown.back, palette.base);
        }
        // Black text has to equal the palette's text exactly, so behind it the highlight is what
        // gives way.
        if (stored.text == 0x000000) {
            EXPECT_EQ(shown.text, palette.text);
        }
        // At low saturation, rounding to whole bytes can swing the hue widely, so near-greys are
        // left out.
        if (ToHsl(stored.back).s > 0.1) {
            EXPECT_LT(HueDistance(shown.back, stored.back), 0.03);
        }
        if (ToHsl(stored.text).s > 0.1) {
            EXPECT_LT(HueDistance(shown.text, stored.text), 0.03);
        }
        // A white background becomes the base itself and would fail the inequality below; the
        // off-white palette has a light base, so its highlights need not darken.
        if (palette.base != kOffWhite.base && stored.back != 0xFFFFFF) {
            // A highlight under a dark base is a dark highlight, still told apart from the base.
            EXPECT_LT(RelativeLuminance(shown.back), RelativeLuminance(stored.back));
            EXPECT_NE(shown.back, palette.base);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryView, DefaultPairTest, ::testing::ValuesIn(kDefaultPairs),
                         [](const auto& info) { return test::TestNameOf(info.param.name); });

struct ChoiceCase
{
    const char* name;
    ItemColors stored;
    RowColourChoice chosen;
};

// The flags are text first, then background. In the red case black on red reads at 0.2626 / 0.05 =
// 5.25, but under kPlainDark black would follow to white, which gives 1.05 / 0.2626 = 4.0, so the
// text must be moved again.
const ChoiceCase kChoiceCases[] = {
    {"both chosen stay even unreadable", {0x202020, 0x303030}, {true, true}},
    {"chosen red back with default text", {0x000000, 0x0000FF}, {false, true}},
    {"chosen black text on the default white", {0x000000, 0xFFFFFF}, {true, false}},
    {"chosen dark blue text on a default highlight", {0x800000, 0xE1EDCB}, {true, false}},
    {"chosen white back with default blue text", {0x702020, 0xFFFFFF}, {false, true}},
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChoiceTest, KeepsTheUsersColourExactlyAndTheOtherReadable)
{
    const ChoiceCase& c = GetParam();
    for (const ListPalette& palette : {kReferencePalette, kTintedDark, kPlainDark}) {
        const ItemColors shown = ResolveRowColours(c.stored, c.chosen, palette);
        if (c.chosen.text) {
            EXPECT_EQ(shown.text, c.stored.text);
        }
        if (c.chosen.back) {
            EXPECT_EQ(shown.back, c.stored.back);
        }
        // With both colours chosen there is nothing left to adjust, and the user's pair stands
        // however badly it reads.
        if (!c.chosen.text || !c.chosen.back) {
            EXPECT_GE(ContrastRatio(shown.text, shown.back), kReadableContrast);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UserColours, ChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return test::TestNameOf(info.param.name); });

} // namespace
} // namespace corvale
