// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvale {

// How much of a stored window must lie on one screen's usable area for it to stay where it was: a
// strip as tall as a title bar along its top edge, at least this wide, so that it can still be
// grabbed and dragged. Narrower windows need their whole width.
inline constexpr int32_t kTitleBarHeight = 24;
inline constexpr int32_t kMinGrabWidth = 100;

// The window rectangle to restore: the stored one when its title strip is reachable on one of the
// screens (their available areas, the task bars left out), else the stored size clamped to the
// primary screen and centred on it. Without screens the stored rectangle is kept.
RectL RescueWindowRect(const RectL& stored, std::span<const RectL> screens, size_t primary);

} // namespace corvale
