// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/WavePlayer.h"

#include "core/conn/AlarmSound.h"

#include <alsa/asoundlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct WaveSpec
{
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t declaredData = 0;       // 0: the real length
    uint32_t claimedBytesPerSec = 0; // 0: what the format plays
};

void Put16(std::string& s, uint16_t v)
{
    s += char(v & 0xff);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, uint16_t(v));
    Put16(s, uint16_t(v >> 16));
}

std::string MakeWave(const WaveSpec& spec, const std::string& sound)
{
    const uint16_t align = uint16_t(spec.channels * spec.bits / 8);
    std::string s = "RIFF";
    Put32(s, uint32_t(36 + sound.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, spec.tag);
    Put16(s, spec.channels);
    Put32(s, spec.rate);
    Put32(s, spec.claimedBytesPerSec ? spec.claimedBytesPerSec : spec.rate * align);
    Put16(s, align);
    Put16(s, spec.bits);
    s += "data";
    Put32(s, spec.declaredData ? spec.declaredData : uint32_t(sound.size()));
    return s + sound;
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xff);
    return s;
}

template <class Predicate> bool WaitFor(Predicate done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Whether a descriptor of this process refers to the file.
bool OpenHere(const fs::path& file)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec))
        if (fs::read_symlink(fd.path(), ec) == file)
            return true;
    return false;
}

size_t ThreadCount()
{
    std::error_code ec;
    return size_t(std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator()));
}

// What fn writes to standard error.
template <class Fn> std::string CapturedStderr(Fn fn)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    fn();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += char(ch);
    std::fclose(file);
    return text;
}

// Sets variables for the scope and puts back what was there before.
class ScopedEnv
{
public:
    explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> set)
    {
        for (auto& [name, value] : set) {
            const char* old = std::getenv(name.c_str());
            m_old.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_old)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

// Points ALSA at a private configuration whose default PCM writes what it receives to a file.
class WavePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("corvale-wave-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_out = m_dir / "device.raw";
        m_hinted = m_dir / "hinted.raw";
        std::ofstream conf(m_dir / "asound.conf");
        conf << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << m_out.string()
             << "\"\n  format \"raw\"\n}\n"
             << "pcm.null { type null }\n"
             << "pcm.corvaletest {\n  type file\n  slave.pcm \"null\"\n  file \"" << m_hinted.string()
             << "\"\n  format \"raw\"\n  hint { show on description \"Corvale test output\" }\n}\n";
        conf.close();
        m_oldConfig = std::getenv("ALSA_CONFIG_PATH") ? std::getenv("ALSA_CONFIG_PATH") : "";
        ::setenv("ALSA_CONFIG_PATH", (m_dir / "asound.conf").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldConfig.empty())
            ::unsetenv("ALSA_CONFIG_PATH");
        else
            ::setenv("ALSA_CONFIG_PATH", m_oldConfig.c_str(), 1);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The default PCM becomes a device that plays in real time and forgets, when it is stopped or
    // closed, what it had not played yet; the file then holds what a listener heard. The options
    // are the device's own (tests/fakes/RealtimePcm.cpp): "stall_ms 50" stops it consuming 50 ms
    // after it started, "open_stall_ms 3000" makes opening it take 3 s.
    void UseRealtimeDevice(const std::string& options = "")
    {
        const fs::path conf = m_dir / "realtime.conf";
        std::ofstream out(conf);
        out << "pcm_type.corvale_rt { lib \"" << CORVALE_RT_PCM << "\" }\n"
            << "pcm.!default {\n  type corvale_rt\n  file \"" << m_out.string() << "\"\n  " << options
            << "\n}\n";
        out.close();
        ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }

    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string DeviceBytes() const
    {
        std::ifstream in(m_out, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_dir;
    fs::path m_out;
    fs::path m_hinted;
    std::string m_oldConfig;
};

TEST_F(WavePlayerTest, PlaysSoundDataThroughDevice)
{
    struct Case
    {
        const char* name;
        size_t bytes;
        uint32_t declared;
        size_t expected;
    };
    const Case cases[] = {
        {"shorter than one buffer", 1000, 0, 1000},
        {"several buffers", 8192 * 3 + 500, 0, 8192 * 3 + 500},
        {"data shorter than declared", 5000, 9000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_out);
        const std::string sound = Pattern(c.bytes);
        WaveSpec spec;
        spec.declaredData = c.declared;
        const std::string path = WriteFile("sound.wav", MakeWave(spec, sound));
        WavePlayer player;
        ASSERT_TRUE(player.OpenFile(path));
        EXPECT_EQ(player.dataSize, c.declared ? c.declared : c.bytes);
        player.Start();
        player.Join();
        EXPECT_FALSE(player.busy);
        EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
        EXPECT_EQ(DeviceBytes(), sound.substr(0, c.expected));
    }
}

TEST_F(WavePlayerTest, OpenFileFailures)
{
    WavePlayer missing;
    EXPECT_FALSE(missing.OpenFile((m_dir / "absent.wav").string()));
    EXPECT_EQ(missing.lastError, WavePlayer::ErrFile);

    WaveSpec adpcm;
    adpcm.tag = 2;
    WavePlayer notPcm;
    EXPECT_FALSE(notPcm.OpenFile(WriteFile("adpcm.wav", MakeWave(adpcm, Pattern(100)))));
    EXPECT_EQ(notPcm.lastError, WavePlayer::ErrNotPcm);

    // Cut short, but with a format tag other than PCM where the tag stands.
    const std::string cutAdpcm = MakeWave(adpcm, Pattern(100)).substr(0, 24);
    WavePlayer cutNotPcm;
    EXPECT_FALSE(cutNotPcm.OpenFile(WriteFile("cut-adpcm.wav", cutAdpcm)));
    EXPECT_EQ(cutNotPcm.lastError, WavePlayer::ErrNotPcm);
}

// Each header step reads what is there and goes on: the bytes a file cut short does not hold keep
// their values, and such a file opens and plays nothing.
TEST_F(WavePlayerTest, FileCutShortOpensWithWhatItHolds)
{
    WaveSpec spec;
    spec.channels = 1;
    spec.rate = 11025;
    const std::string whole = MakeWave(spec, Pattern(100)); // format at 20, data size at 40
    const PcmFormat initial;
    struct Case
    {
        const char* name;
        size_t kept;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint32_t dataSize;
    };
    const Case cases[] = {
        {"empty", 0, initial.channels, initial.samplesPerSec, initial.bitsPerSample, 0},
        {"inside the header", 4, initial.channels, initial.samplesPerSec, initial.bitsPerSample, 0},
        {"inside the format chunk", 24, 1, initial.samplesPerSec, initial.bitsPerSample, 0},
        {"before the data size", 40, 1, 11025, 16, 0},
        {"inside the data size", 42, 1, 11025, 16, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_out);
        WavePlayer player;
        ASSERT_TRUE(player.OpenFile(WriteFile("cut.wav", whole.substr(0, c.kept))));
        EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
        EXPECT_EQ(player.format.formatTag, 1);
        EXPECT_EQ(player.format.channels, c.channels);
        EXPECT_EQ(player.format.samplesPerSec, c.rate);
        EXPECT_EQ(player.format.bitsPerSample, c.bits);
        EXPECT_EQ(player.dataSize, c.dataSize);
        player.Start();
        player.Join();
        EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
        EXPECT_EQ(DeviceBytes(), "");
    }
}

// A format chunk shorter than the record replaces only its first bytes; the rest keep their values.
TEST_F(WavePlayerTest, ShortFormatChunkKeepsTheRestOfTheFormat)
{
    std::string wave = "RIFF";
    Put32(wave, 0);
    wave += "WAVEfmt ";
    Put32(wave, 14); // no bits-per-sample field
    Put16(wave, 1);
    Put16(wave, 1);
    Put32(wave, 11025);
    Put32(wave, 11025);
    Put16(wave, 1);
    wave += "data";
    Put32(wave, 100);
    wave += Pattern(100);

    WavePlayer player;
    ASSERT_TRUE(player.OpenFile(WriteFile("short-fmt.wav", wave)));
    EXPECT_EQ(player.format.channels, 1);
    EXPECT_EQ(player.format.samplesPerSec, 11025u);
    EXPECT_EQ(player.format.avgBytesPerSec, 11025u);
    EXPECT_EQ(player.format.blockAlign, 1);
    EXPECT_EQ(player.format.bitsPerSample, 8); // the initial value
    EXPECT_EQ(player.format.cbSize, 0);
    EXPECT_EQ(player.dataSize, 100u);
}

TEST_F(WavePlayerTest, FormatTheDeviceCannotPlayFailsPrepare)
{
    WaveSpec odd;
    odd.bits = 12;
    WavePlayer player;
    ASSERT_TRUE(player.OpenFile(WriteFile("odd.wav", MakeWave(odd, Pattern(600)))));
    player.Start();
    player.Join();
    EXPECT_EQ(player.lastError, WavePlayer::ErrDevice);
    EXPECT_FALSE(player.busy);
    EXPECT_EQ(DeviceBytes(), "");
}

TEST_F(WavePlayerTest, DeviceIdsIndexOutputDevices)
{
    const auto devices = OutputDevices();
    int32_t hinted = -1;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == "corvaletest")
            hinted = int32_t(i);
    ASSERT_GE(hinted, 0) << "the hinted test PCM is not listed";
    EXPECT_EQ(devices[size_t(hinted)].description, "Corvale test output");

    const std::string sound = Pattern(3000);
    const std::string path = WriteFile("s.wav", MakeWave({}, sound));
    WavePlayer player;
    ASSERT_TRUE(player.OpenFile(path));
    player.deviceId = hinted;
    player.Start();
    player.Join();
    EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
    std::ifstream in(m_hinted, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sound);

    WavePlayer pastEnd;
    ASSERT_TRUE(pastEnd.OpenFile(path));
    pastEnd.deviceId = int32_t(devices.size());
    pastEnd.Start();
    pastEnd.Join();
    EXPECT_EQ(pastEnd.lastError, WavePlayer::ErrDevice);
}

// The default PCM hands the sound to a pipe whose reader starts late, so playing takes a while.
TEST_F(WavePlayerTest, AlarmWhilePlayingStartsNoSecondSound)
{
    {
        std::ofstream conf(m_dir / "asound.conf");
        conf << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"| sh -c 'sleep 0.5; cat >> "
             << m_out.string() << "'\"\n  format \"raw\"\n}\npcm.null { type null }\n";
    }
    const std::string sound = Pattern(200000); // more than a pipe holds
    const std::string path = WriteFile("alarm.wav", MakeWave({}, sound));

    AlarmSound alarm;
    EXPECT_TRUE(alarm.Play(path, -1));
    EXPECT_TRUE(alarm.Busy());
    EXPECT_FALSE(alarm.Play(path, -1)) << "a second alarm in the same refresh";
    alarm.Wait();
    EXPECT_FALSE(alarm.Busy());
    EXPECT_EQ(DeviceBytes(), sound);

    EXPECT_TRUE(alarm.Play(path, -1)) << "the next alarm after the sound ended";
    alarm.Wait();
    EXPECT_EQ(DeviceBytes(), sound + sound);

    EXPECT_FALSE(alarm.Play((m_dir / "missing.wav").string(), -1));
    EXPECT_FALSE(alarm.Busy());
}

// What the device still holds when the last buffer has been handed over is played before the
// device closes, including a sound too short to reach the start threshold; and a device that makes
// room a period at a time, as a card does, is not taken for one that stopped.
TEST_F(WavePlayerTest, EverySoundPlaysToItsEndOnARealTimeDevice)
{
    struct Case
    {
        const char* name;
        WaveSpec spec;
        size_t bytes;
    };
    const Case cases[] = {
        {"CD quality, 0.3 s, less than the device holds", {1, 2, 44100, 16, 0}, 44100 * 4 * 3 / 10},
        {"shorter than one buffer", {1, 1, 8000, 16, 0}, 1000},
        {"longer than the device holds", {1, 2, 22050, 16, 0}, 22050 * 4},
        {"CD quality, 1 s: a buffer plays in less than a period", {1, 2, 44100, 16, 0}, 44100 * 4},
        {"4 kHz 8-bit mono, 1.5 s: a buffer plays for longer than the device holds",
         {1, 1, 4000, 8, 0},
         6000},
    };
    for (const char* device : {"", "whole_periods 1"}) {
        SCOPED_TRACE(*device ? "position moves a period at a time" : "position moves with every frame");
        UseRealtimeDevice(device);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fs::remove(m_out);
            const std::string sound = Pattern(c.bytes);
            WavePlayer player;
            ASSERT_TRUE(player.OpenFile(WriteFile("sound.wav", MakeWave(c.spec, sound))));
            player.Start();
            player.Join();
            EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
            const std::string played = DeviceBytes();
            EXPECT_EQ(played.size(), sound.size());
            EXPECT_TRUE(played == sound) << "the played bytes differ from the sound";
        }
    }

    fs::remove(m_out);
    const fs::path beep = fs::path(CORVALE_BINARY).parent_path() / "beep.wav";
    std::ifstream in(beep, std::ios::binary);
    const std::string wave{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(wave.size(), 44u) << beep;
    WavePlayer shipped;
    ASSERT_TRUE(shipped.OpenFile(beep.string()));
    shipped.Start();
    shipped.Join();
    EXPECT_TRUE(DeviceBytes() == wave.substr(44)) << "the shipped alarm sound lost bytes";
}

// A device that stops consuming 50 ms after it started holds the player for one wait at most: the
// wait for it to play out has an end, a stalled write is not followed by one more for every buffer
// left, and no header's claim about its rate makes the wait longer.
TEST_F(WavePlayerTest, DeviceThatStallsHoldsThePlayerForOneWaitAtMost)
{
    UseRealtimeDevice("stall_ms 50");
    struct Case
    {
        const char* name;
        WaveSpec spec;
        size_t bytes;
    };
    const Case cases[] = {
        {"CD quality, 0.3 s, all of it taken by the device", {1, 2, 44100, 16, 0}, 44100 * 4 * 3 / 10},
        {"8 kHz 16-bit, 10 s: twenty buffers", {1, 1, 8000, 16, 0}, 8000 * 2 * 10},
        {"a header that claims 1 byte per second", {1, 1, 8000, 16, 0, 1}, 8000 * 2 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_out);
        const std::string sound = Pattern(c.bytes);
        WavePlayer player;
        ASSERT_TRUE(player.OpenFile(WriteFile("stall.wav", MakeWave(c.spec, sound))));
        player.Start();
        // One wait is at most 3 s; the waits the player gave up took 20 s and 16,384 s.
        EXPECT_TRUE(WaitFor([&] { return !player.busy; }, 5s)) << "the player still waits for the device";
        player.Stop();
        player.Join();
        const size_t first50ms = size_t(c.spec.rate) * c.spec.channels * c.spec.bits / 8 / 20;
        EXPECT_TRUE(DeviceBytes() == sound.substr(0, first50ms)) << "the device played its first 50 ms";
    }
}

// Opening a device can block where no interrupt reaches, as a plugin whose sound server has stopped
// does: destroying the player does not wait for it, and the thread it left behind closes the device
// and ends once the open returns.
TEST_F(WavePlayerTest, DestroyingAPlayerDoesNotWaitForADeviceThatBlocksInOpen)
{
    UseRealtimeDevice("open_stall_ms 3000");
    auto player = std::make_unique<WavePlayer>();
    ASSERT_TRUE(player->OpenFile(WriteFile("sound.wav", MakeWave({}, Pattern(8000 * 2)))));
    player->Start();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_out); }, 5s)) << "the device was not opened";
    EXPECT_TRUE(player->busy);

    auto destroyed = std::async(std::launch::async, [&] { player.reset(); });
    EXPECT_EQ(destroyed.wait_for(2s), std::future_status::ready) << "destruction waits for the open";
    destroyed.wait();
    EXPECT_TRUE(WaitFor([&] { return !OpenHere(m_out); }, 10s)) << "the device was never closed";
    EXPECT_EQ(DeviceBytes(), "") << "a sound stopped before the device opened played";
}

// ALSA's pulse plugin, the usual default on a desktop, blocks in snd_pcm_open, non-blocking mode or
// not, while its server does not answer. A server that has stopped is a socket that the kernel
// still accepts connections on and nobody reads.
TEST_F(WavePlayerTest, DestroyingAPlayerDoesNotWaitForASoundServerThatHasStopped)
{
    if (std::string(CORVALE_PULSE_PCM).empty())
        GTEST_SKIP() << "ALSA's pulse plugin is not installed";
    const fs::path socketPath = m_dir / "native";
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    std::ofstream(m_dir / "pulse.conf") << "pcm_type.pulse { lib \"" << CORVALE_PULSE_PCM << "\" }\n"
                                        << "pcm.!default { type pulse }\n";
    ::setenv("ALSA_CONFIG_PATH", (m_dir / "pulse.conf").c_str(), 1);
    // The client library's files stay in the test's directory.
    const ScopedEnv env({{"PULSE_SERVER", "unix:" + socketPath.string()},
                         {"PULSE_COOKIE", (m_dir / "cookie").string()},
                         {"PULSE_CLIENTCONFIG", (m_dir / "client.conf").string()},
                         {"PULSE_RUNTIME_PATH", m_dir.string()},
                         {"PULSE_STATE_PATH", m_dir.string()},
                         {"XDG_CONFIG_HOME", m_dir.string()}});
    std::ofstream(m_dir / "cookie") << std::string(256, 'c');
    std::ofstream(m_dir / "client.conf") << "autospawn = no\n";
    const size_t threadsBefore = ThreadCount();

    auto player = std::make_unique<WavePlayer>();
    ASSERT_TRUE(player->OpenFile(WriteFile("sound.wav", MakeWave({}, Pattern(8000 * 2)))));
    player->Start();
    pollfd connecting{server, POLLIN, 0};
    ASSERT_EQ(::poll(&connecting, 1, 5000), 1) << "the plugin never called its server";
    std::this_thread::sleep_for(100ms); // into the wait for the server's answer
    EXPECT_TRUE(player->busy);

    auto destroyed = std::async(std::launch::async, [&] { player.reset(); });
    EXPECT_EQ(destroyed.wait_for(2s), std::future_status::ready) << "destruction waits for the server";
    destroyed.wait();
    // The server goes away: the plugin gives up, and the thread left behind ends.
    ::close(server);
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; }, 10s)) << "a thread still runs";
}

// Stopping a player, or destroying it, ends its sound: what was not played yet is not played.
TEST_F(WavePlayerTest, StopAndDestructionEndTheSound)
{
    UseRealtimeDevice();
    const std::string sound = Pattern(8000 * 2 * 3); // 3 s
    const std::string path = WriteFile("long.wav", MakeWave({}, sound));
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        fs::remove(m_out);
        auto player = std::make_unique<WavePlayer>();
        ASSERT_TRUE(player->OpenFile(path));
        player->Start();
        // Until the device has begun to play.
        for (int i = 0; i < 500 && DeviceBytes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(DeviceBytes().empty());
        if (destroy) {
            player.reset();
        } else {
            player->Stop();
            player->Join();
            EXPECT_FALSE(player->busy);
            EXPECT_EQ(player->lastError, WavePlayer::ErrNone);
        }
        const std::string played = DeviceBytes();
        EXPECT_LT(played.size(), sound.size());
        EXPECT_TRUE(played == sound.substr(0, played.size()));
    }

    fs::remove(m_out);
    WavePlayer stoppedFirst;
    ASSERT_TRUE(stoppedFirst.OpenFile(path));
    stoppedFirst.Stop();
    stoppedFirst.Start();
    stoppedFirst.Join();
    EXPECT_FALSE(stoppedFirst.busy);
    EXPECT_EQ(DeviceBytes(), "");
}

// An alarm whose sound cannot play says why, once; after a sound has played, the next failure is
// told again.
TEST_F(WavePlayerTest, AlarmTellsOnceWhySoundCannotPlay)
{
    const std::string good = WriteFile("good.wav", MakeWave({}, Pattern(500)));
    const std::string missing = (m_dir / "gone.wav").string();
    WaveSpec adpcm;
    adpcm.tag = 2;
    const std::string notPcm = WriteFile("adpcm.wav", MakeWave(adpcm, Pattern(100)));
    const std::string prefix = "Alarm sound cannot be played: ";
    struct Step
    {
        const char* name;
        const std::string& file;
        int32_t device;
        std::string told; // what TakeFailure gives once the sound has ended
    };
    const Step steps[] = {
        {"missing file", missing, -1, prefix + missing + ": No such file or directory"},
        {"missing again: already told", missing, -1, ""},
        {"not PCM right after: still quiet", notPcm, -1, ""},
        {"a sound that plays", good, -1, ""},
        {"not PCM", notPcm, -1, prefix + notPcm + ": Incorrect file format"},
        {"a sound that plays", good, -1, ""},
        {"no such device", good, 99, prefix + "audio device 99: No such device"},
    };
    AlarmSound alarm;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        alarm.Play(step.file, step.device);
        std::string told = alarm.TakeFailure(); // the device's verdict may still be on its way
        alarm.Wait();
        told += alarm.TakeFailure();
        EXPECT_EQ(told, step.told);
        EXPECT_EQ(alarm.TakeFailure(), "");
    }

    // Without any default PCM: the machine has no sound card.
    std::ofstream(m_dir / "empty.conf").close();
    ::setenv("ALSA_CONFIG_PATH", (m_dir / "empty.conf").c_str(), 1);
    AlarmSound silent;
    EXPECT_TRUE(silent.Play(good, -1));
    silent.Wait();
    EXPECT_EQ(silent.TakeFailure(), prefix + "audio device \"default\": No such file or directory");
}

// ALSA prints its own lines for every failed open unless told not to; the alarm tells its failure
// once, in its own words, and nothing reaches standard error.
TEST_F(WavePlayerTest, NoSoundCardLeavesStandardErrorQuiet)
{
    const std::string prefix = "Alarm sound cannot be played: audio device \"default\": ";
    struct Case
    {
        const char* name;
        std::string config;
    };
    const Case cases[] = {
        {"the system's configuration, its card gone",
         "<" + std::string(snd_config_topdir()) +
             "/alsa.conf>\ndefaults.pcm.card 31\ndefaults.ctl.card 31\n"},
        {"no configuration at all", ""},
    };
    const std::string good = WriteFile("good.wav", MakeWave({}, Pattern(500)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(m_dir / "alsa.conf") << c.config;
        ::setenv("ALSA_CONFIG_PATH", (m_dir / "alsa.conf").c_str(), 1);
        std::string told;
        const std::string printed = CapturedStderr([&] {
            AlarmSound alarm;
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(alarm.Play(good, -1));
                alarm.Wait();
                told += alarm.TakeFailure();
            }
            (void)OutputDevices();
        });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(told, prefix + "No such file or directory");
    }
}

TEST_F(WavePlayerTest, StoredDefaultOfAProgramDirectoryThatHasGoneBecomesTheBundledSound)
{
    const fs::path programDir = fs::path(CORVALE_BINARY).parent_path();
    const std::string bundled = (programDir / "beep.wav").string();
    ASSERT_TRUE(fs::exists(bundled));
    const std::string otherBeep = WriteFile("beep.wav", MakeWave({}, Pattern(100)));
    struct Case
    {
        const char* name;
        std::string stored;
        std::string played;
    };
    const Case cases[] = {
        {"the bundled sound itself", bundled, bundled},
        {"the default of a moved build tree", "/no/such/build/beep.wav", bundled},
        {"a default whose directory is a file now", bundled + "/beep.wav", bundled},
        {"another directory's default, still there", otherBeep, otherBeep},
        {"the user's own sound, gone", "/no/such/dir/alarm.wav", "/no/such/dir/alarm.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlarmSound::ResolveFile(c.stored, programDir.string()), c.played) << c.name;
}

TEST_F(WavePlayerTest, ShippedAlarmSoundPlays)
{
    const fs::path beep = fs::path(CORVALE_BINARY).parent_path() / "beep.wav";
    WavePlayer player;
    ASSERT_TRUE(player.OpenFile(beep.string())) << beep;
    EXPECT_GT(player.dataSize, 8192u);
    player.Start();
    player.Join();
    EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
    EXPECT_EQ(DeviceBytes().size(), player.dataSize);
}

} // namespace
} // namespace corvale
