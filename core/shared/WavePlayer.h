#pragma once

#include "platform/AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

namespace corvale {

// Plays one PCM wave file once on a thread of its own, streaming it through two page-aligned
// buffers. Callers look only at busy. Destroying a player that still plays ends its sound.
class WavePlayer
{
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

    WavePlayer() = default;
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;
    ~WavePlayer();

    bool OpenFile(const std::string& path);
    // A wave file's header held in memory, read as OpenFile reads the file's: format and dataSize,
    // false with ErrNotPcm for a format other than PCM.
    bool ReadHeader(std::span<const uint8_t> bytes);
    bool Prepare();
    void Stream();
    void Release();
    static void PlayThread(WavePlayer* player);
    // Starts PlayThread on the player's own thread.
    void Start();
    // Waits for the player's thread to end.
    void Join();
    // Ends the sound early: streaming stops and every wait for the device returns at once.
    // Any thread may call it; the player's thread still releases the device and clears busy.
    void Stop();

    PcmFormat format;
    uint32_t bufferSize = 8192;
    uint32_t dataSize = 0;
    std::atomic<bool> busy{false};
    int32_t deviceId = -1;
    int32_t lastError = ErrNone;
    // The system's code behind lastError: errno for ErrFile, ALSA's negative error for ErrDevice.
    int systemError = 0;

private:
    AudioOutput m_device;
    uint8_t* m_buffers[2] = {nullptr, nullptr};
    int m_file = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace corvale
