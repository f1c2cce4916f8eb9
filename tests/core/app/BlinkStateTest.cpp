// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/BlinkState.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvale {
namespace {

// Runs ticks until the blink stops (at most limit) and returns the icon each tick showed.
std::vector<int> RunToEnd(BlinkState& blink, size_t icons, int limit = 100)
{
    std::vector<int> shown;
    // The limit keeps a blink that never stops from hanging the test; the overlong result then
    // fails the comparison.
    for (int i = 0; i < limit; ++i) {
        const BlinkState::Tick tick = blink.OnTick(icons);
        // Recorded before the stop check, so the icon of the stopping tick is in the result too.
        shown.push_back(tick.shown);
        if (tick.stop)
            break;
    }
    return shown;
}

TEST(BlinkState, NormalIconReturnsOnTickDurationOverIntervalPlusOne)
{
    struct Case
    {
        uint32_t duration;
        std::vector<int> shown;
    } cases[] = {
        {0, {0}},
        {499, {0}},
        {500, {0, 1}},
        {3000, {0, 1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        BlinkState blink;
        EXPECT_TRUE(blink.Start(500, c.duration));
        EXPECT_EQ(RunToEnd(blink, 2), c.shown) << c.duration;
    }
}

TEST(BlinkState, NewBlinkRestartsTheTimeButKeepsThePosition)
{
    BlinkState blink;
    blink.Start(500, 3000);
    blink.OnTick(2); // showed icon 0
    blink.Start(500, 500);
    // One icon was shown before the restart, so the sequence goes on with icon 1. The time starts
    // over: 500 / 500 + 1 gives two ticks.
    EXPECT_EQ(RunToEnd(blink, 2), (std::vector<int>{1, 0}));
    // The remainder is signed and runs below zero: 500, then 0 after the first tick, then -500
    // after the one that stops.
    EXPECT_EQ(blink.Remaining(), -500);
}

TEST(BlinkState, DisabledBlinkingOnlyRecordsIntervalAndDuration)
{
    BlinkState blink;
    blink.SetEnabled(false);
    // False tells the caller that no blinking began, although both numbers are kept.
    EXPECT_FALSE(blink.Start(250, 4000));
    EXPECT_EQ(blink.Interval(), 250u);
    EXPECT_EQ(blink.Remaining(), 4000);
}

TEST(BlinkState, WithoutBlinkIconsTicksShowNothingAndStillEnd)
{
    BlinkState blink;
    blink.Start(500, 500);
    EXPECT_EQ(RunToEnd(blink, 0), (std::vector<int>{BlinkState::kNormalIcon, BlinkState::kNormalIcon}));
}

} // namespace
} // namespace corvale
