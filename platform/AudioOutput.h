// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The PCM format record of a wave file's format chunk.
struct PcmFormat
{
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 44100;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 8;
    uint16_t cbSize = 0;
};

// An audio output device in playback order. deviceId -1 is ALSA's "default"; other ids index
// OutputDevices(). Errors are negative errno values as ALSA gives them.
class AudioOutput
{
public:
    AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    int Open(int deviceId, const PcmFormat& format);
    bool IsOpen() const { return m_pcm != nullptr; }
    // What the open device plays each second, at the rate and frame size it was opened with.
    uint64_t BytesPerSecond() const { return uint64_t(m_rate) * m_frameBytes; }
    // How long the device takes to play one period: room for more data comes a period at a time.
    int PeriodMs() const { return m_periodMs; }
    // Queues the whole frames of the bytes; waits at most timeoutMs for the device to take them all.
    // 0 when it took them, -ETIMEDOUT when it had not by then, -EINTR when interrupted, or ALSA's
    // negative error.
    int Write(const void* data, size_t bytes, int timeoutMs);
    // Waits until what is queued has been played: starts a stream that holds less than the start
    // threshold, then follows the device's own delay. Bounded by that delay at the start plus a
    // margin, and by 2 s whatever the device says, so a device that stalls cannot hold the caller.
    void Drain();
    // Drops what is still queued and closes the device.
    void Close();
    // Makes every wait of Write and Drain, now and later, return at once. Any thread may call it.
    void Interrupt();

    // The ALSA name of a device id, "default" for -1; empty when there is no such device.
    static std::string DeviceName(int deviceId);

private:
    // Waits at most timeoutMs for the device to have room, or for Interrupt.
    void WaitWritable(int timeoutMs);
    // Sleeps at most timeoutMs; false when interrupted.
    bool Sleep(int timeoutMs);

    void* m_pcm = nullptr; // snd_pcm_t*
    size_t m_frameBytes = 0;
    unsigned m_rate = 0;
    int m_periodMs = 0;
    int m_wake = -1; // eventfd that Interrupt signals
    std::atomic<bool> m_interrupted{false};
};

// ALSA's text for a negative error that it returned.
std::string AudioErrorText(int error);

// The ALSA PCM names of the output devices, in the order ALSA's hints give them.
struct AudioDevice
{
    std::string name;        // what snd_pcm_open takes
    std::string description; // what the user reads
};
std::vector<AudioDevice> OutputDevices();

} // namespace corvale
