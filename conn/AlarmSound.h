#pragma once

#include "ui/WavePlayer.h"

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

private:
    std::unique_ptr<WavePlayer> m_player;
};

} // namespace corvale
