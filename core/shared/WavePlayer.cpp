// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/WavePlayer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace corvale {

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Reads up to n bytes, retrying short reads; returns the bytes read.
size_t ReadFull(int fd, void* buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, static_cast<uint8_t*>(buffer) + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += size_t(r);
    }
    return done;
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, uint16_t(v));
    PutLe16(p + 2, uint16_t(v >> 16));
}

// The format record as the file stores it, so that a short format chunk replaces only its first bytes.
void StoreFormat(const PcmFormat& format, uint8_t (&fmt)[18])
{
    PutLe16(fmt, format.formatTag);
    PutLe16(fmt + 2, format.channels);
    PutLe32(fmt + 4, format.samplesPerSec);
    PutLe32(fmt + 8, format.avgBytesPerSec);
    PutLe16(fmt + 12, format.blockAlign);
    PutLe16(fmt + 14, format.bitsPerSample);
    PutLe16(fmt + 16, format.cbSize);
}

void LoadFormat(const uint8_t (&fmt)[18], PcmFormat& format)
{
    format.formatTag = Le16(fmt);
    format.channels = Le16(fmt + 2);
    format.samplesPerSec = Le32(fmt + 4);
    format.avgBytesPerSec = Le32(fmt + 8);
    format.blockAlign = Le16(fmt + 12);
    format.bitsPerSample = Le16(fmt + 14);
    format.cbSize = Le16(fmt + 16);
}

// Past the end of a file is fine: the reads after it find nothing. What cannot seek is read past.
void Skip(int fd, uint32_t n)
{
    if (n == 0 || ::lseek(fd, off_t(n), SEEK_CUR) != off_t(-1))
        return;
    uint8_t scrap[4096];
    while (n > 0) {
        const size_t want = n < sizeof scrap ? n : sizeof scrap;
        const size_t got = ReadFull(fd, scrap, want);
        if (got < want)
            return;
        n -= uint32_t(got);
    }
}

// A header comes from the file or from bytes in memory; both are read the same way.
struct FileBytes
{
    int fd;
    void Read(uint8_t* out, size_t n) const { ReadFull(fd, out, n); }
    void Pass(uint32_t n) const { Skip(fd, n); }
};

struct MemoryBytes
{
    std::span<const uint8_t> rest;
    void Read(uint8_t* out, size_t n)
    {
        n = n < rest.size() ? n : rest.size();
        if (n > 0)
            std::memcpy(out, rest.data(), n);
        rest = rest.subspan(n);
    }
    void Pass(uint32_t n) { rest = rest.subspan(n < rest.size() ? n : rest.size()); }
};

// Every step reads what the source still holds and goes on; the bytes a short read does not reach
// keep their values, so a file cut short opens with the initial format and data size in their
// place. False for a format tag other than PCM.
template <class Source> bool ReadWaveHeader(Source& in, PcmFormat& format, uint32_t& dataSize)
{
    uint8_t header[20] = {};
    in.Read(header, sizeof header);
    const uint32_t formatSize = Le32(header + 16);
    uint8_t fmt[18];
    StoreFormat(format, fmt);
    // A format chunk longer than the record is skipped past rather than read over it.
    const uint32_t taken = formatSize < sizeof fmt ? formatSize : uint32_t(sizeof fmt);
    in.Read(fmt, taken);
    in.Pass(formatSize - taken);
    in.Pass(4);
    LoadFormat(fmt, format);
    if (format.formatTag != 1)
        return false;
    uint8_t size[4];
    PutLe32(size, dataSize);
    in.Read(size, sizeof size);
    dataSize = Le32(size);
    return true;
}

} // namespace

// The longest wait for the device to take one buffer, whatever the format: a stalled device is
// given up after one such wait.
constexpr int kMaxBufferWaitMs = 3000;
// How long the destructor waits for a stopped thread to release the device before leaving it behind.
constexpr int kEndWaitMs = 500;

struct WavePlayer::Playback
{
    ~Playback() { Release(); }

    bool Prepare();
    void Stream();
    void Release();

    PcmFormat format;
    uint32_t bufferSize = 8192;
    uint32_t dataSize = 0;
    std::atomic<bool> busy{false};
    int32_t deviceId = -1;
    int32_t lastError = ErrNone;
    int systemError = 0;

    AudioOutput device;
    uint8_t* buffers[2] = {nullptr, nullptr};
    int file = -1;
    std::atomic<bool> stop{false};

    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
};

WavePlayer::WavePlayer() : WavePlayer(std::make_shared<Playback>()) {}

WavePlayer::WavePlayer(std::shared_ptr<Playback> playback)
    : format(playback->format), bufferSize(playback->bufferSize), dataSize(playback->dataSize),
      busy(playback->busy), deviceId(playback->deviceId), lastError(playback->lastError),
      systemError(playback->systemError), m_playback(std::move(playback))
{
}

WavePlayer::~WavePlayer()
{
    Stop();
    if (!m_thread.joinable())
        return;
    // Some plugins block in calls that nothing interrupts (opening one whose sound server has
    // stopped): the thread then keeps the playback alive and ends on its own, and the program
    // does not wait for it.
    if (WaitEnded(kEndWaitMs))
        m_thread.join();
    else
        m_thread.detach();
}

// Only a file that cannot be opened and a format tag other than PCM fail.
bool WavePlayer::OpenFile(const std::string& path)
{
    int& file = m_playback->file;
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        systemError = errno;
        lastError = ErrFile;
        return false;
    }
    FileBytes in{file};
    if (!ReadWaveHeader(in, format, dataSize)) {
        ::close(file);
        file = -1;
        lastError = ErrNotPcm;
        return false;
    }
    return true;
}

bool WavePlayer::ReadHeader(std::span<const uint8_t> bytes)
{
    MemoryBytes in{bytes};
    if (ReadWaveHeader(in, format, dataSize))
        return true;
    lastError = ErrNotPcm;
    return false;
}

bool WavePlayer::Playback::Prepare()
{
    if (format.avgBytesPerSec == 0)
        format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    const int rc = format.avgBytesPerSec == 0 ? -EINVAL : device.Open(deviceId, format);
    if (rc != 0) {
        systemError = rc;
        lastError = ErrDevice;
        return false;
    }
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    const size_t bytes = (size_t(bufferSize) + size_t(page) - 1) / size_t(page) * size_t(page);
    for (auto& buffer : buffers) {
        void* memory = nullptr;
        if (bytes == 0 || posix_memalign(&memory, size_t(page), bytes) != 0) {
            systemError = ENOMEM;
            lastError = ErrBuffer;
            return false;
        }
        buffer = static_cast<uint8_t*>(memory);
    }
    return true;
}

void WavePlayer::Playback::Stream()
{
    // Twice a full buffer's playing time at the rate the device plays, not at the rate the header
    // claims, and a period more: room for data comes a period at a time.
    const uint64_t twiceMs = uint64_t(bufferSize) * 2000 / std::max<uint64_t>(device.BytesPerSecond(), 1);
    const int waitMs = int(std::min<uint64_t>(twiceMs + uint64_t(device.PeriodMs()) + 1, kMaxBufferWaitMs));
    uint32_t position = 0;
    unsigned n = 0;
    while (position < dataSize && !stop) {
        uint8_t* buffer = buffers[n % 2];
        if (dataSize - position < bufferSize)
            bufferSize = dataSize - position;
        const size_t got = ReadFull(file, buffer, bufferSize);
        if (got == 0)
            break; // the file is shorter than it says: nothing more to play
        // A device that took nothing for a whole wait has stopped: the rest of the sound would
        // wait as long again for every buffer, and what it holds will not play out either.
        if (device.Write(buffer, got, waitMs) != 0)
            return;
        position += bufferSize;
        ++n;
    }
    // The device holds far more than the last buffer: wait until it has played what it holds,
    // not for one buffer's time, or closing it would cut the sound's end off.
    device.Drain();
}

void WavePlayer::Playback::Release()
{
    for (auto& buffer : buffers) {
        std::free(buffer);
        buffer = nullptr;
    }
    device.Close();
    if (file >= 0) {
        ::close(file);
        file = -1;
    }
}

void WavePlayer::PlayThread(std::shared_ptr<Playback> playback)
{
    playback->busy = true;
    if (!playback->stop && playback->Prepare())
        playback->Stream();
    playback->Release();
    playback->busy = false;
    {
        std::lock_guard lock(playback->mutex);
        playback->ended = true;
    }
    playback->endedChanged.notify_all();
}

void WavePlayer::Start()
{
    Join();
    busy = true;
    {
        std::lock_guard lock(m_playback->mutex);
        m_playback->ended = false;
    }
    m_thread = std::thread(&WavePlayer::PlayThread, m_playback);
}

void WavePlayer::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool WavePlayer::WaitEnded(int timeoutMs)
{
    std::unique_lock lock(m_playback->mutex);
    return m_playback->endedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [this] { return m_playback->ended; });
}

void WavePlayer::Stop()
{
    m_playback->stop = true;
    m_playback->device.Interrupt();
}

} // namespace corvale
