// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/WavePlayer.h"

#include <string>

namespace corvale {

// Why the player did not play file, in the user's words and with the system's text for the cause:
// "<file>: Incorrect file format", "audio device \"default\": <ALSA's text>", ...; empty when it did.
std::string PlayerFailureText(const WavePlayer& player, const std::string& file);

} // namespace corvale
