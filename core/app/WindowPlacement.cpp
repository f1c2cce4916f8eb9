// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/WindowPlacement.h"

#include <algorithm>

namespace corvale {

namespace {

// Keeps a restored window within the user's reach. A stored rectangle is returned unchanged if one
// screen alone shows enough of its top strip; otherwise its size is fitted to the primary screen
// and centred there. Sizes are computed in 64 bits and narrowed only for the result.
int64_t Width(const RectL& r)
{
    return int64_t{r.right} - r.left;
}

int64_t Height(const RectL& r)
{
    return int64_t{r.bottom} - r.top;
}

// 64-bit: a stored rectangle may hold any value, even one whose size overflows 32 bits.
bool TitleStripReachable(const RectL& window, const RectL& screen)
{
    const int64_t stripHeight = std::min<int64_t>(kTitleBarHeight, Height(window));
    const int64_t left = std::max<int64_t>(window.left, screen.left);
    const int64_t right = std::min<int64_t>(window.right, screen.right);
    const int64_t top = std::max<int64_t>(window.top, screen.top);
    const int64_t bottom = std::min<int64_t>(int64_t{window.top} + stripHeight, screen.bottom);
    // A window 80 wide needs all 80 visible, a wider one at least 100; the strip's full height
    // must show in either case.
    return right - left >= std::min<int64_t>(kMinGrabWidth, Width(window)) && bottom - top >= stripHeight;
}

} // namespace

RectL RescueWindowRect(const RectL& stored, std::span<const RectL> screens, size_t primary)
{
    if (screens.empty())
        return stored;
    if (Width(stored) > 0 && Height(stored) > 0 &&
        std::any_of(screens.begin(), screens.end(),
                    [&](const RectL& screen) { return TitleStripReachable(stored, screen); }))
        return stored;
    const RectL& area = screens[primary < screens.size() ? primary : 0];
    // The upper bound is raised to at least 1 because std::clamp requires low <= high. An empty or
    // inverted stored size becomes 1.
    const int64_t width = std::clamp<int64_t>(Width(stored), 1, std::max<int64_t>(Width(area), 1));
    const int64_t height = std::clamp<int64_t>(Height(stored), 1, std::max<int64_t>(Height(area), 1));
    // On an area from 0 to 1920, a width of 800 gives left 560.
    const int64_t left = area.left + (Width(area) - width) / 2;
    const int64_t top = area.top + (Height(area) - height) / 2;
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
            static_cast<int32_t>(top + height)};
}

} // namespace corvale
