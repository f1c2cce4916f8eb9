// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

namespace corvale {

// Plays one PCM wave file once on a thread of its own, streaming it through two page-aligned
// buffers. Callers look only at busy. Destroying a player that still plays ends its sound.
//
// The fields are the playback's own, which the player's thread shares: a thread held inside the
// sound system (a plugin waiting for a sound server that has stopped, in calls no interrupt reaches)
// is left behind by the destructor after a short wait, and frees the playback when it gets out.
class WavePlayer
{
    struct Playback;

public:
    enum Error : int32_t
    {
        ErrNone = 0,
        ErrEvent = 1,
        ErrDevice = 2,
        ErrBuffer = 3,
        ErrFile = 4,
        ErrNotPcm = 5,
    };

    WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;
    ~WavePlayer();

    bool OpenFile(const std::string& path);
    // A wave file's header held in memory, read as OpenFile reads the file's: format and dataSize,
    // false with ErrNotPcm for a format other than PCM.
    bool ReadHeader(std::span<const uint8_t> bytes);
    // Starts the player's thread, which prepares the device, streams the sound and releases both.
    void Start();
    // Waits for the player's thread to end.
    void Join();
    // Ends the sound early: streaming stops and every wait for the device returns at once.
    // Any thread may call it; the player's thread still releases the device and clears busy.
    void Stop();

    PcmFormat& format;
    uint32_t& bufferSize; // initially 8192
    uint32_t& dataSize;
    std::atomic<bool>& busy;
    int32_t& deviceId; // -1, ALSA's default
    int32_t& lastError;
    // The system's code behind lastError: errno for ErrFile, ALSA's negative error for ErrDevice.
    int& systemError;

private:
    explicit WavePlayer(std::shared_ptr<Playback> playback);
    static void PlayThread(std::shared_ptr<Playback> playback);
    // Whether the thread has ended within timeoutMs.
    bool WaitEnded(int timeoutMs);

    std::shared_ptr<Playback> m_playback;
    std::thread m_thread;
};

} // namespace corvale
