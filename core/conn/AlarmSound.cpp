// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AlarmSound.h"

#include "core/conn/ConnSettingsTable.h"
#include "core/shared/PlayerFailureText.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace corvale {

namespace {

// Plays alarm sounds one at a time through a WavePlayer and holds a failure's text until the user
// interface fetches it. Play and TakeFailure both run Examine first, which takes in a finished
// player's result once. After a failure has been fetched, further ones are dropped until a player
// ends without an error.
const std::string kCannotPlay = "Alarm sound cannot be played: ";

std::string FailureText(const WavePlayer& player, const std::string& file)
{
    return kCannotPlay + PlayerFailureText(player, file);
}

} // namespace

bool AlarmSound::Play(const std::string& file, int32_t deviceId)
{
    if (m_player && m_player->busy)
        return false;
    // The last player's result must be taken in here, since the next line destroys that player.
    Examine();
    m_player = std::make_unique<WavePlayer>();
    m_file = file;
    m_player->busy = true;
    if (!m_player->OpenFile(file)) {
        m_player->busy = false;
        Fail(FailureText(*m_player, file));
        // m_bExamined is still true here, so Examine does not report this failed open a second
        // time.
        return false;
    }
    m_player->deviceId = deviceId;
    m_player->Start();
    m_bExamined = false;
    return true;
}

void AlarmSound::Wait()
{
    if (m_player)
        m_player->Join();
}

std::string AlarmSound::TakeFailure()
{
    Examine();
    if (m_strFailure.empty())
        return {};
    m_bFailureTold = true;
    return std::exchange(m_strFailure, {});
}

void AlarmSound::Examine()
{
    if (m_bExamined || !m_player || m_player->busy)
        return;
    m_bExamined = true;
    if (m_player->lastError == WavePlayer::ErrNone) {
        m_bFailureTold = false;
        m_strFailure.clear();
    } else {
        Fail(FailureText(*m_player, m_file));
    }
}

void AlarmSound::Fail(std::string text)
{
    if (!m_bFailureTold)
        m_strFailure = std::move(text);
}

std::string AlarmSound::ResolveFile(const std::string& stored, const std::string& programDir)
{
    namespace fs = std::filesystem;
    const std::string bundled = ConnSettingsTable::DefaultSoundFile(programDir);
    // A stored path with any other file name is returned as it is, without looking at the disk.
    if (stored == bundled || fs::path(stored).filename() != kDefaultSoundFileName)
        return stored;
    std::error_code ec;
    (void)fs::status(stored, ec);
    // Only a path that is certainly absent is replaced; another error, such as denied permission,
    // keeps the stored file.
    const bool gone = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    return gone ? bundled : stored;
}

} // namespace corvale
