#pragma once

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
// OutputDeviceNames(). Errors are negative errno values as ALSA gives them.
class AudioOutput
{
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    int Open(int deviceId, const PcmFormat& format);
    bool IsOpen() const { return m_pcm != nullptr; }
    // Queues the bytes; waits at most timeoutMs for the device to take them all.
    // Returns the bytes taken (fewer when the device stopped taking data) or a negative error.
    long Write(const void* data, size_t bytes, int timeoutMs);
    // Waits at most timeoutMs for what is queued to play out.
    void Drain(int timeoutMs);
    void Close();

private:
    void* m_pcm = nullptr; // snd_pcm_t*
    size_t m_frameBytes = 0;
};

// The ALSA PCM names of the output devices, in the order ALSA's hints give them.
struct AudioDevice
{
    std::string name;        // what snd_pcm_open takes
    std::string description; // what the user reads
};
std::vector<AudioDevice> OutputDevices();

} // namespace corvale
