/*
 * Plays generated WAV files through ALSA and compares what reaches the device with the sound that
 * went in. The fixture writes a private ALSA configuration whose PCMs store their input in files,
 * so no sound card is needed. A typical test builds bytes with Pattern and MakeWave, saves them
 * with WriteFile, calls OpenFile, Start and Join on a player, and then reads lastError and
 * DeviceBytes. The alarm test starts its sounds through AlarmSound instead and checks when a new
 * one is refused.
 */
#include "ui/WavePlayer.h"

#include "conn/AlarmSound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace corvale {
namespace {

namespace fs = std::filesystem;

struct WaveSpec
{
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t declaredData = 0; // 0: the real length
};

void Put16(std::string& s, uint16_t v)
{
    // WAV numbers are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. Put32
    // relies on the same order for its halves.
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
    // Bytes per sample frame: one channel of 16 bits gives 2, and 12 bits gives 1, as the division
    // drops the rest.
    const uint16_t align = uint16_t(spec.channels * spec.bits / 8);
    std::string s = "RIFF";
    // 36 is what lies between this field and the sound: 4 for WAVE, 8 + 16 for the format chunk
    // and 8 for the data header.
    Put32(s, uint32_t(36 + sound.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, spec.tag);
    Put16(s, spec.channels);
    Put32(s, spec.rate);
    Put32(s, spec.rate * align);
    Put16(s, align);
    Put16(s, spec.bits);
    s += "data";
    Put32(s, spec.declaredData ? spec.declaredData : uint32_t(sound.size()));
    return s + sound;
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    // i * 7 alone would repeat every 256 bytes. The i / 251 term shifts it, so byte 256 is 1 and
    // byte 8192 is 32 where both would otherwise be 0, and a repeated or swapped buffer shows up
    // in the comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xff);
    return s;
}

// Points ALSA at a private configuration whose default PCM writes what it receives to a file.
class WavePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs out of each other's files.
        m_dir = fs::temp_directory_path() / ("corvale-wave-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_out = m_dir / "device.raw";
        m_hinted = m_dir / "hinted.raw";
        std::ofstream conf(m_dir / "asound.conf");
        // ALSA_CONFIG_PATH replaces ALSA's usual configuration, so the null PCM has to be defined
        // here as well. The hint block makes corvaletest appear among the named devices.
        conf << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << m_out.string()
             << "\"\n  format \"raw\"\n}\n"
             << "pcm.null { type null }\n"
             << "pcm.corvaletest {\n  type file\n  slave.pcm \"null\"\n  file \"" << m_hinted.string()
             << "\"\n  format \"raw\"\n  hint { show on description \"Corvale test output\" }\n}\n";
        conf.close();
        // Copied before setenv, which may invalidate the pointer from getenv.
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

    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string DeviceBytes() const
    {
        // If the device never created the file, this gives an empty string.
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
    // The third case declares 9000 bytes but holds 5000: dataSize keeps the 9000, while the device
    // gets just the 5000.
    const Case cases[] = {
        {"shorter than one buffer", 1000, 0, 1000},
        {"several buffers", 8192 * 3 + 500, 0, 8192 * 3 + 500},
        {"data shorter than declared", 5000, 9000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Output from the case before must not be counted in this one.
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

    WavePlayer truncated;
    EXPECT_FALSE(truncated.OpenFile(WriteFile("short.wav", "RIFF")));
    EXPECT_EQ(truncated.lastError, WavePlayer::ErrFile);
}

// A format chunk shorter than the record replaces only its first bytes; the rest keep their values.
TEST_F(WavePlayerTest, ShortFormatChunkKeepsTheRestOfTheFormat)
{
    std::string wave = "RIFF";
    // The RIFF size is 0 here, and OpenFile is still expected to succeed.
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
    // OpenFile accepts 12-bit PCM; the error appears only after Start, and no sound is written.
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
    // The id is the position in OutputDevices, so this sound is expected in m_hinted.
    player.deviceId = hinted;
    player.Start();
    player.Join();
    EXPECT_EQ(player.lastError, WavePlayer::ErrNone);
    std::ifstream in(m_hinted, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sound);

    WavePlayer pastEnd;
    ASSERT_TRUE(pastEnd.OpenFile(path));
    // The first position past the end: with 3 devices, ids 0 to 2 exist and 3 fails.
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
    // The reader sleeps for half a second and a Linux pipe holds 64 KiB by default, so the writer
    // blocks and the first sound is still playing at the second Play.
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
    // The reader appends with >>, so the two sounds add up to 400000 bytes.
    EXPECT_EQ(DeviceBytes(), sound + sound);

    EXPECT_FALSE(alarm.Play((m_dir / "missing.wav").string(), -1));
    EXPECT_FALSE(alarm.Busy());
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
    // Equal sizes also mean that the header declares no more sound than the file holds.
    EXPECT_EQ(DeviceBytes().size(), player.dataSize);
}

} // namespace
} // namespace corvale
