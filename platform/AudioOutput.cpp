#include "platform/AudioOutput.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>

namespace corvale {

namespace {

snd_pcm_t* Pcm(void* p)
{
    return static_cast<snd_pcm_t*>(p);
}

snd_pcm_format_t SampleFormat(uint16_t bits)
{
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

AudioOutput::~AudioOutput()
{
    Close();
}

int AudioOutput::Open(int deviceId, const PcmFormat& format)
{
    Close();
    std::string name = "default";
    if (deviceId >= 0) {
        const auto devices = OutputDevices();
        if (size_t(deviceId) >= devices.size())
            return -ENODEV;
        name = devices[size_t(deviceId)].name;
    }
    const snd_pcm_format_t sample = SampleFormat(format.bitsPerSample);
    if (sample == SND_PCM_FORMAT_UNKNOWN || format.channels == 0 || format.samplesPerSec == 0)
        return -EINVAL;

    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0)
        return rc;
    // Half a second of latency is plenty for an alarm and survives a busy machine.
    rc = snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samplesPerSec,
                            1, 500000);
    if (rc < 0) {
        snd_pcm_close(pcm);
        return rc;
    }
    m_pcm = pcm;
    m_frameBytes = size_t(snd_pcm_format_physical_width(sample) / 8) * format.channels;
    return 0;
}

long AudioOutput::Write(const void* data, size_t bytes, int timeoutMs)
{
    if (!m_pcm)
        return -EBADF;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* p = static_cast<const uint8_t*>(data);
    snd_pcm_uframes_t frames = bytes / m_frameBytes;
    size_t done = 0;
    while (frames > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(Pcm(m_pcm), p + done, frames);
        if (n > 0) {
            done += size_t(n) * m_frameBytes;
            frames -= snd_pcm_uframes_t(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            const int left = RemainingMs(deadline);
            if (left == 0)
                break;
            snd_pcm_wait(Pcm(m_pcm), left);
            continue;
        }
        if (snd_pcm_recover(Pcm(m_pcm), int(n), 1) < 0)
            return done > 0 ? long(done) : long(n);
    }
    return long(done);
}

void AudioOutput::Drain(int timeoutMs)
{
    if (!m_pcm)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Non-blocking drain answers EAGAIN and keeps the device draining until it has played out.
    if (snd_pcm_drain(Pcm(m_pcm)) != -EAGAIN)
        return;
    while (snd_pcm_state(Pcm(m_pcm)) == SND_PCM_STATE_DRAINING) {
        const int left = RemainingMs(deadline);
        if (left == 0)
            break;
        snd_pcm_wait(Pcm(m_pcm), left < 20 ? left : 20);
    }
}

void AudioOutput::Close()
{
    if (m_pcm) {
        snd_pcm_drop(Pcm(m_pcm));
        snd_pcm_close(Pcm(m_pcm));
        m_pcm = nullptr;
    }
}

std::vector<AudioDevice> OutputDevices()
{
    std::vector<AudioDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* ioid = snd_device_name_get_hint(*h, "IOID");
        // A hint without IOID serves both directions.
        const bool output = !ioid || std::string(ioid) == "Output";
        if (name && output) {
            std::string description = desc ? desc : name;
            for (char& c : description)
                if (c == '\n')
                    c = ' ';
            devices.push_back({name, description});
        }
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

} // namespace corvale
