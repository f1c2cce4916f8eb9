/*
 * Plays a wave file on a fresh player, unless the last one is still busy.
 */
#include "conn/AlarmSound.h"

namespace corvale {

bool AlarmSound::Play(const std::string& file, int32_t deviceId)
{
    if (m_player && m_player->busy)
        return false;
    m_player = std::make_unique<WavePlayer>();
    m_player->busy = true;
    if (!m_player->OpenFile(file)) {
        // Left set, the flag would make every later Play return false.
        m_player->busy = false;
        return false;
    }
    m_player->deviceId = deviceId;
    m_player->Start();
    return true;
}

void AlarmSound::Wait()
{
    if (m_player)
        m_player->Join();
}

} // namespace corvale
