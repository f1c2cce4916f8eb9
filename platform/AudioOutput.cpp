// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AudioOutput.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Rounded up, so that a deadline a fraction of a millisecond away is still waited for.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

std::chrono::steady_clock::time_point After(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Devices report their delay in whole periods or worse; the margin covers that and the last
// period's trip through the hardware.
constexpr int kDrainMarginMs = 200;
// How often Drain looks at the delay again.
constexpr int kDrainPollMs = 20;
// Whatever a device reports, Drain waits no longer than this.
constexpr int kMaxDrainMs = 2000;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failure to standard error on its own, several lines for each attempt to open a
// device that does not exist; our callers report the error they get back, once.
void QuietAlsa()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

} // namespace

AudioOutput::AudioOutput() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    QuietAlsa();
}

AudioOutput::~AudioOutput()
{
    Close();
    if (m_wake >= 0)
        ::close(m_wake);
}

std::string AudioOutput::DeviceName(int deviceId)
{
    if (deviceId < 0)
        return "default";
    const auto devices = OutputDevices();
    return size_t(deviceId) < devices.size() ? devices[size_t(deviceId)].name : std::string();
}

int AudioOutput::Open(int deviceId, const PcmFormat& format)
{
    Close();
    const std::string name = DeviceName(deviceId);
    if (name.empty())
        return -ENODEV;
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
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) < 0)
        periodFrames = 0;
    m_pcm = pcm;
    m_frameBytes = size_t(snd_pcm_format_physical_width(sample) / 8) * format.channels;
    m_rate = format.samplesPerSec;
    m_periodMs = int((uint64_t(periodFrames) * 1000 + m_rate - 1) / m_rate);
    return 0;
}

int AudioOutput::Write(const void* data, size_t bytes, int timeoutMs)
{
    if (!m_pcm)
        return -EBADF;
    const auto deadline = After(timeoutMs);
    const auto* p = static_cast<const uint8_t*>(data);
    snd_pcm_uframes_t frames = bytes / m_frameBytes;
    while (frames > 0) {
        if (m_interrupted)
            return -EINTR;
        const snd_pcm_sframes_t n = snd_pcm_writei(Pcm(m_pcm), p, frames);
        if (n > 0) {
            p += size_t(n) * m_frameBytes;
            frames -= snd_pcm_uframes_t(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            const int left = RemainingMs(deadline);
            if (left == 0)
                return -ETIMEDOUT;
            WaitWritable(left);
            continue;
        }
        if (const int rc = snd_pcm_recover(Pcm(m_pcm), int(n), 1); rc < 0)
            return rc;
    }
    return 0;
}

// Not snd_pcm_drain: opened non-blocking it returns at once and leaves the waiting to us, and a
// plugin that ignores the mode blocks in it without a limit. The delay is what the listener has
// yet to hear.
void AudioOutput::Drain()
{
    snd_pcm_t* pcm = Pcm(m_pcm);
    snd_pcm_sframes_t delay = 0;
    if (!pcm || m_rate == 0 || m_interrupted || snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
        return;
    // Less than the start threshold never starts the stream by itself.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm) < 0)
        return;
    const int64_t expectedMs = int64_t(delay) * 1000 / m_rate + kDrainMarginMs;
    const auto deadline = After(int(std::min<int64_t>(expectedMs, kMaxDrainMs)));
    for (;;) {
        // The delay first: some plugins bring their state up to date only then.
        if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
            return;
        const snd_pcm_state_t state = snd_pcm_state(pcm);
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_DRAINING)
            return; // an underrun: everything has left the buffer
        const int left = RemainingMs(deadline);
        if (left == 0)
            return;
        const int64_t playing = std::clamp<int64_t>(int64_t(delay) * 1000 / m_rate, 1, kDrainPollMs);
        if (!Sleep(std::min(int(playing), left)))
            return;
    }
}

void AudioOutput::Interrupt()
{
    m_interrupted = true;
    if (m_wake >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
}

bool AudioOutput::Sleep(int timeoutMs)
{
    if (m_wake < 0) {
        // Without the event, short naps keep an interrupt noticed soon enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 10)));
        return !m_interrupted;
    }
    pollfd wake{m_wake, POLLIN, 0};
    if (!m_interrupted)
        ::poll(&wake, 1, timeoutMs);
    return !m_interrupted;
}

void AudioOutput::WaitWritable(int timeoutMs)
{
    snd_pcm_t* pcm = Pcm(m_pcm);
    const int count = snd_pcm_poll_descriptors_count(pcm);
    std::vector<pollfd> fds(size_t(count > 0 ? count : 0) + 1);
    const int used = count > 0 ? snd_pcm_poll_descriptors(pcm, fds.data(), unsigned(count)) : -1;
    if (used < 0) {
        Sleep(std::min(timeoutMs, 10));
        return;
    }
    // The device's descriptors and the interrupt's in one poll, not snd_pcm_wait: that one polls
    // again and again, past any timeout, while a plugin's descriptor wakes without room.
    fds[size_t(used)] = {m_wake, POLLIN, 0};
    if (!m_interrupted && ::poll(fds.data(), nfds_t(used) + 1, timeoutMs) > 0) {
        // Plugins clear their descriptors here; left alone, the next poll would not wait.
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm, fds.data(), unsigned(used), &revents);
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

std::string AudioErrorText(int error)
{
    return snd_strerror(error);
}

std::vector<AudioDevice> OutputDevices()
{
    QuietAlsa();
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
