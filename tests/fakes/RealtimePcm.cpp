// SPDX-License-Identifier: GPL-3.0-or-later
// An ALSA output device for tests that plays in real time, as a sound card does: it takes frames
// into a ring of the configured size, consumes them at the stream's rate once started, underruns
// when it runs dry, and forgets what it had not played when it is stopped. Every frame it has
// played is appended to a file, so a test can tell what a listener heard.
//
//   pcm_type.corvale_rt { lib "/path/to/this/module.so" }
//   pcm.!default { type corvale_rt  file "/tmp/played.raw"  stall_ms 100 }
//
// stall_ms (optional): the device stops consuming that long after it started, as a hung device does.
// open_stall_ms (optional): opening takes that long, as a plugin waiting for a sound server that has
// stopped does; the file exists before the wait begins.
// whole_periods (optional, 0 or 1): the position moves a whole period at a time, as a card's does
// when it reports its position at each period's interrupt.
#include <algorithm>
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

struct RealtimePcm
{
    snd_pcm_ioplug_t io{};
    std::string path;
    long stallMs = -1;
    long openStallMs = -1;
    bool wholePeriods = false;
    int out = -1;
    int timer = -1;
    size_t frameBytes = 0;
    std::vector<uint8_t> pending; // frames [flushed, written): taken but not yet written out
    uint64_t written = 0;         // frames taken since prepare
    uint64_t played = 0;          // frames consumed since prepare
    uint64_t flushed = 0;         // frames appended to the file since prepare
    bool running = false;
    uint64_t startPlayed = 0;
    timespec start{};
};

RealtimePcm* Self(snd_pcm_ioplug_t* io)
{
    return static_cast<RealtimePcm*>(io->private_data);
}

uint64_t ElapsedNs(const timespec& since)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec - since.tv_sec) * 1000000000u + uint64_t(now.tv_nsec) -
           uint64_t(since.tv_nsec);
}

// Writes what has been played to the file and drops it from the pending bytes.
void Flush(RealtimePcm& p)
{
    const size_t bytes = size_t(p.played - p.flushed) * p.frameBytes;
    size_t done = 0;
    while (p.out >= 0 && done < bytes) {
        const ssize_t n = ::write(p.out, p.pending.data() + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    p.pending.erase(p.pending.begin(), p.pending.begin() + std::ptrdiff_t(bytes));
    p.flushed = p.played;
}

void Advance(RealtimePcm& p)
{
    if (!p.running || p.io.rate == 0)
        return;
    uint64_t ns = ElapsedNs(p.start);
    if (p.stallMs >= 0)
        ns = std::min<uint64_t>(ns, uint64_t(p.stallMs) * 1000000u);
    uint64_t due = p.startPlayed + ns * p.io.rate / 1000000000u;
    if (p.wholePeriods && p.io.period_size > 0)
        due = p.startPlayed + (due - p.startPlayed) / p.io.period_size * p.io.period_size;
    p.played = std::min(std::max(p.played, due), p.written);
    Flush(p);
}

int Start(snd_pcm_ioplug_t* io)
{
    RealtimePcm& p = *Self(io);
    p.running = true;
    p.startPlayed = p.played;
    clock_gettime(CLOCK_MONOTONIC, &p.start);
    return 0;
}

int Stop(snd_pcm_ioplug_t* io)
{
    RealtimePcm& p = *Self(io);
    Advance(p);
    p.running = false;
    // What the device held but had not played is lost, as on a card.
    p.pending.clear();
    p.written = p.played;
    return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io)
{
    RealtimePcm& p = *Self(io);
    Advance(p);
    if (p.running && p.played == p.written)
        return -EPIPE; // ran dry: an underrun
    return snd_pcm_sframes_t(p.played);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                           snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    RealtimePcm& p = *Self(io);
    const auto* base =
        static_cast<const uint8_t*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
    p.pending.insert(p.pending.end(), base, base + size * p.frameBytes);
    p.written += size;
    return snd_pcm_sframes_t(size);
}

int Prepare(snd_pcm_ioplug_t* io)
{
    RealtimePcm& p = *Self(io);
    p.running = false;
    p.pending.clear();
    p.written = p.played = p.flushed = 0;
    return 0;
}

int HwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*)
{
    RealtimePcm& p = *Self(io);
    p.frameBytes = size_t(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
    return 0;
}

int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    RealtimePcm& p = *Self(io);
    uint64_t ticks = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN))
        (void)!::read(p.timer, &ticks, sizeof ticks);
    Advance(p);
    *revents = 0;
    if (io->state == SND_PCM_STATE_XRUN)
        *revents = POLLOUT | POLLERR;
    else if (io->buffer_size - (p.written - p.played) >= io->period_size)
        *revents = POLLOUT;
    return 0;
}

int Close(snd_pcm_ioplug_t* io)
{
    RealtimePcm* p = Self(io);
    Advance(*p);
    if (p->out >= 0)
        ::close(p->out);
    if (p->timer >= 0)
        ::close(p->timer);
    delete p;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = Start;
    c.stop = Stop;
    c.pointer = Pointer;
    c.transfer = Transfer;
    c.close = Close;
    c.hw_params = HwParams;
    c.prepare = Prepare;
    c.poll_revents = PollRevents;
    return c;
}();

int Constrain(snd_pcm_ioplug_t* io)
{
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
                                           SND_PCM_FORMAT_S32_LE};
    int rc = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 4000, 192000);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    if (rc >= 0)
        rc = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 8 << 20);
    return rc;
}

} // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(corvale_rt)
{
    (void)root;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;
    auto* p = new RealtimePcm;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0)
            continue;
        const std::string key = id;
        if (key == "comment" || key == "type" || key == "hint")
            continue;
        const char* text = nullptr;
        long number = 0;
        if (key == "file" && snd_config_get_string(entry, &text) >= 0) {
            p->path = text;
        } else if (key == "stall_ms" && snd_config_get_integer(entry, &number) >= 0) {
            p->stallMs = number;
        } else if (key == "open_stall_ms" && snd_config_get_integer(entry, &number) >= 0) {
            p->openStallMs = number;
        } else if (key == "whole_periods" && snd_config_get_integer(entry, &number) >= 0) {
            p->wholePeriods = number != 0;
        } else {
            SNDERR("corvale_rt: unknown field %s", id);
            delete p;
            return -EINVAL;
        }
    }
    p->out = ::open(p->path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A tick every 2 ms lets a waiting writer look again; space itself is judged in PollRevents.
    p->timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const itimerspec tick{{0, 2000000}, {0, 2000000}};
    if (p->out < 0 || p->timer < 0 || timerfd_settime(p->timer, 0, &tick, nullptr) < 0) {
        const int rc = -errno;
        if (p->out >= 0)
            ::close(p->out);
        if (p->timer >= 0)
            ::close(p->timer);
        delete p;
        return rc;
    }
    if (p->openStallMs > 0) {
        // Not interrupted by signals: a plugin that waits for its server does not give up either.
        timespec left{p->openStallMs / 1000, p->openStallMs % 1000 * 1000000};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Corvale real-time test output";
    p->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA | SND_PCM_IOPLUG_FLAG_MONOTONIC;
    p->io.poll_fd = p->timer;
    p->io.poll_events = POLLIN;
    p->io.callback = &kCallbacks;
    p->io.private_data = p;
    int rc = snd_pcm_ioplug_create(&p->io, name, stream, mode);
    if (rc < 0) {
        ::close(p->out);
        ::close(p->timer);
        delete p;
        return rc;
    }
    // ioplug leaves this off whatever the open mode; a card opened non-blocking does not block in
    // drain either.
    p->io.nonblock = (mode & SND_PCM_NONBLOCK) != 0;
    rc = Constrain(&p->io);
    if (rc < 0) {
        snd_pcm_ioplug_delete(&p->io); // runs Close
        return rc;
    }
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(corvale_rt)
}
