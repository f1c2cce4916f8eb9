// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/PlayerFailureText.h"

#include "platform/SystemError.h"

#include <cerrno>

namespace corvale {

// Picks the message by the player's recorded error kind: errors of the file carry its name, a
// device error names the device instead, and success gives an empty string.
std::string PlayerFailureText(const WavePlayer& player, const std::string& file)
{
    switch (player.lastError) {
    case WavePlayer::ErrNone:
        return {};
    case WavePlayer::ErrFile:
        return file + ": " + FormatSystemError(player.systemError);
    case WavePlayer::ErrNotPcm:
        return file + ": Incorrect file format";
    case WavePlayer::ErrDevice: {
        const std::string name = AudioOutput::DeviceName(player.deviceId);
        const std::string device = name.empty() ? std::to_string(player.deviceId) : '"' + name + '"';
        return "audio device " + device + ": " + AudioErrorText(player.systemError);
    }
    default:
        // A systemError of 0 names no failure, so ENOMEM is formatted in its place.
        return FormatSystemError(player.systemError ? player.systemError : ENOMEM);
    }
}

} // namespace corvale
