// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/WavePlayer.h"

#include <memory>
#include <string>

namespace corvale {

// The connections view's alert sound: at most one player at a time, and never a second sound
// while one plays.
class AlarmSound
{
public:
    // Returns true when a sound was started.
    bool Play(const std::string& file, int32_t deviceId);
    bool Busy() const { return m_player && m_player->busy; }
    // Waits for the sound that plays, if any, to end.
    void Wait();
    // Why the last alarm's sound could not be played, for the user; empty while it plays or when
    // it played. A failure is told once: the next ones stay quiet until a sound has played again.
    std::string TakeFailure();

    // The file an alarm plays for the stored General.Sound File. The stored default names the
    // bundled sound of the program directory that was current when it was stored; when that file
    // has gone (the program moved or was upgraded), the bundled sound of programDir plays instead.
    static std::string ResolveFile(const std::string& stored, const std::string& programDir);

private:
    // Takes in the result of a player whose thread has ended.
    void Examine();
    void Fail(std::string text);

    std::unique_ptr<WavePlayer> m_player;
    std::string m_file;
    bool m_bExamined = true;
    bool m_bFailureTold = false;
    std::string m_strFailure; // not yet taken
};

} // namespace corvale
