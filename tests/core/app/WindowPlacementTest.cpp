// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/WindowPlacement.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvale {

// Found by gtest beside RectL, so that a failing case prints its numbers.
static void PrintTo(const RectL& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// A 1920x1080 screen with a 40-pixel panel at the top, and a second one to its right.
constexpr RectL kLeftScreen{0, 40, 1920, 1080};
// Begins at x 1920, where the left screen ends, and has no panel, so its usable height starts at y
// 0.
constexpr RectL kRightScreen{1920, 0, 3200, 1024};

// A stored rectangle is kept when enough of its top strip lies on a screen. A left edge at 1820
// leaves 1920 - 1820 = 100 pixels and stays, while 1821 leaves 99 and is moved. A top at 1056
// leaves 24 rows above the bottom at 1080 and stays, while 1060 leaves 20 and is moved.
TEST(WindowPlacement, StoredRectangleStaysOnlyWhileItsTitleStripCanBeReached)
{
    struct Case
    {
        const char* what;
        RectL stored;
        std::vector<RectL> screens;
        // Index into screens. An index past the end, such as 7 in a list of one, falls back to the
        // first screen.
        size_t primary;
        // A moved rectangle keeps its size and is centred on the primary screen: 800 by 600 gives
        // x = (1920 - 800) / 2 = 560 and y = 40 + (1040 - 600) / 2 = 260. The size is held between
        // one pixel and the screen's size, so an empty or reversed rectangle ends as one pixel at
        // 959, 559.
        RectL expected;
    } cases[] = {
        {"inside the primary screen", {100, 100, 900, 700}, {kLeftScreen}, 0, {100, 100, 900, 700}},
        {"on the second screen",
         {2000, 100, 2800, 700},
         {kLeftScreen, kRightScreen},
         0,
         {2000, 100, 2800, 700}},
        {"the second screen is gone: centred on the primary one",
         {2000, 100, 2800, 700},
         {kLeftScreen},
         0,
         {560, 260, 1360, 860}},
        {"the primary screen is the second one in the list",
         {-3000, 100, -2200, 700},
         {kRightScreen, kLeftScreen},
         1,
         {560, 260, 1360, 860}},
        {"exactly the grab width left on the screen",
         {1820, 100, 2620, 700},
         {kLeftScreen},
         0,
         {1820, 100, 2620, 700}},
        {"a sliver on the right edge", {1821, 100, 2621, 700}, {kLeftScreen}, 0, {560, 260, 1360, 860}},
        {"a sliver on the left edge", {-701, 100, 99, 700}, {kLeftScreen}, 0, {560, 260, 1360, 860}},
        {"hanging off the left edge with the grab width left",
         {-700, 100, 100, 700},
         {kLeftScreen},
         0,
         {-700, 100, 100, 700}},
        {"title bar under the top panel", {100, 30, 900, 700}, {kLeftScreen}, 0, {560, 225, 1360, 895}},
        {"title bar just below the panel", {100, 40, 900, 700}, {kLeftScreen}, 0, {100, 40, 900, 700}},
        {"title bar only at the bottom edge",
         {100, 1060, 900, 1660},
         {kLeftScreen},
         0,
         {560, 260, 1360, 860}},
        {"a whole title bar at the bottom edge",
         {100, 1056, 900, 1656},
         {kLeftScreen},
         0,
         {100, 1056, 900, 1656}},
        {"a window narrower than the grab width needs its whole width",
         {1900, 100, 1950, 700},
         {kLeftScreen},
         0,
         {935, 260, 985, 860}},
        {"larger than the screen it lands on: clamped to it",
         {-5000, -5000, -1000, 0},
         {kLeftScreen},
         0,
         {0, 40, 1920, 1080}},
        {"an empty stored rectangle", {300, 300, 300, 300}, {kLeftScreen}, 0, {959, 559, 960, 560}},
        {"a reversed stored rectangle", {900, 700, 100, 100}, {kLeftScreen}, 0, {959, 559, 960, 560}},
        {"extreme values do not overflow",
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
         {kLeftScreen},
         0,
         {0, 40, 1920, 1080}},
        {"no screens: kept", {5000, 5000, 5800, 5600}, {}, 0, {5000, 5000, 5800, 5600}},
        {"a primary index out of range takes the first screen",
         {5000, 5000, 5800, 5600},
         {kLeftScreen},
         7,
         {560, 260, 1360, 860}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RescueWindowRect(c.stored, c.screens, c.primary), c.expected) << c.what;
}

} // namespace
} // namespace corvale
