// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the system runs it, with an alarm sound on a device that does not behave: a close
// request ends it promptly whatever the device does, and ALSA keeps quiet on standard error.
#include "core/conn/RuleFile.h"
#include "core/shared/SettingsStore.h"
#include "gui/app/ChildProcess.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <alsa/asoundlib.h>
#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a close request may take, whatever the sound device does.
constexpr auto kExitLimit = 2s;

std::string Wave(uint32_t seconds)
{
    const uint32_t rate = 8000, bytes = rate * 2 * seconds;
    std::string s = "RIFF";
    auto put = [&s](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += char(v >> (8 * i));
    };
    put(36 + bytes, 4);
    s += "WAVEfmt ";
    put(16, 4);
    put(1, 2);        // PCM
    put(1, 2);        // mono
    put(rate, 4);     // samples per second
    put(rate * 2, 4); // bytes per second
    put(2, 2);        // block align
    put(16, 2);       // bits per sample
    s += "data";
    put(bytes, 4);
    return s + std::string(bytes, '\x40');
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

struct Device
{
    const char* name;
    // The default PCM's definition; %FILE% is where the device writes.
    const char* alsa;
    // What shows that the alarm has reached the device: the device's file exists, the sound server
    // was called, or ALSA read its configuration.
    enum Sign
    {
        FileMade,
        ServerCalled,
        ConfigRead
    } sign;
};

const Device kDevices[] = {
    {"blocks in open", "type corvale_rt  file \"%FILE%\"  open_stall_ms 600000", Device::FileMade},
    {"stops consuming at once", "type corvale_rt  file \"%FILE%\"  stall_ms 0", Device::FileMade},
    {"sound server stopped", "type pulse", Device::ServerCalled},
    {"no sound card", "", Device::ConfigRead},
};

void PrintTo(const Device& device, std::ostream* out)
{
    *out << device.name;
}

class Shutdown : public ::testing::TestWithParam<std::tuple<Device, int>>
{
protected:
    void SetUp() override
    {
        const Device& device = std::get<0>(GetParam());
        if (device.sign == Device::ServerCalled && std::string(CORVALE_PULSE_PCM).empty())
            GTEST_SKIP() << "ALSA's pulse plugin is not installed";
        ::mkdir((dir.Path() / "run").c_str(), 0700);
        ListenOnLoopback();
        WriteSettings();
        WriteAlsaConfig(device);
        if (device.sign == Device::ServerCalled)
            ListenAsSoundServer();
    }
    void TearDown() override
    {
        for (const int fd : {m_listener, m_server, m_watch})
            if (fd >= 0)
                ::close(fd);
    }

    // The connection the monitor rule matches: a listener of the test's own.
    void ListenOnLoopback()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(m_listener, 4), 0);
        socklen_t size = sizeof address;
        ASSERT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        m_port = address.sin_port;
    }

    // A monitor rule file loaded at start, with an alarm for the listener's port, and a long sound.
    void WriteSettings()
    {
        ConnRule rule;
        rule.protocol = RuleTcp;
        rule.useLocalPort = true;
        rule.localPort = m_port;
        rule.action = ActionAlarm;
        const std::string rules = (dir.Path() / "alarm.monitor").string();
        ASSERT_EQ(WriteRules(rules, {rule}, true), 0);
        const std::string sound = (dir.Path() / "long.wav").string();
        std::ofstream(sound, std::ios::binary) << Wave(10);

        Registry reg(dir.Path() / "registry.reg");
        const uint8_t on = 1;
        ASSERT_EQ(reg.SetValue(kRootKey, "Option.General.Init Monitor", REG_BINARY, &on, 1), 0);
        ASSERT_EQ(reg.SetValue(kRootKey, "Option.Monitor File", REG_SZ, rules.data(), uint32_t(rules.size())),
                  0);
        ASSERT_EQ(
            reg.SetValue(kConnectionsKey, "General.Sound File", REG_SZ, sound.data(), uint32_t(sound.size())),
            0);
    }

    void WriteAlsaConfig(const Device& device)
    {
        std::string pcm = device.alsa;
        const auto replace = [&pcm](const std::string& from, const std::string& to) {
            if (const size_t at = pcm.find(from); at != std::string::npos)
                pcm.replace(at, from.size(), to);
        };
        replace("%FILE%", Played().string());
        std::ofstream conf(AlsaConfig());
        if (device.sign == Device::ConfigRead) {
            // The system's own configuration on a machine whose card has gone.
            conf << "<" << snd_config_topdir() << "/alsa.conf>\ndefaults.pcm.card 31\ndefaults.ctl.card 31\n";
        } else {
            conf << "pcm_type.corvale_rt { lib \"" << CORVALE_RT_PCM << "\" }\n";
            if (!std::string(CORVALE_PULSE_PCM).empty())
                conf << "pcm_type.pulse { lib \"" << CORVALE_PULSE_PCM << "\" }\n";
            conf << "pcm.!default { " << pcm << " }\n";
        }
        conf.close();
        // Inotify on the configuration tells when ALSA reads it, at the alarm's first open.
        m_watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(m_watch, 0);
        ASSERT_GE(::inotify_add_watch(m_watch, AlsaConfig().c_str(), IN_CLOSE_NOWRITE), 0);
    }

    // A sound server that has stopped: the kernel takes the connection, nobody answers it.
    void ListenAsSoundServer()
    {
        m_server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_server, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir.Path() / "native").c_str());
        ASSERT_EQ(::bind(m_server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(m_server, 4), 0);
        std::ofstream(dir.Path() / "cookie") << std::string(256, 'c');
        std::ofstream(dir.Path() / "client.conf") << "autospawn = no\n";
    }

    std::map<std::string, std::string> Environment() const
    {
        const std::string d = dir.Path().string();
        return {{"CORVALE_REGISTRY", d + "/registry.reg"},
                {"XDG_RUNTIME_DIR", d + "/run"},
                {"XDG_CONFIG_HOME", d},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"ALSA_CONFIG_PATH", AlsaConfig().string()},
                {"PULSE_SERVER", "unix:" + d + "/native"},
                {"PULSE_COOKIE", d + "/cookie"},
                {"PULSE_CLIENTCONFIG", d + "/client.conf"},
                {"PULSE_RUNTIME_PATH", d},
                {"PULSE_STATE_PATH", d}};
    }

    // Until the alarm's sound has reached the device, at the first refresh.
    bool WaitForAlarm(test::ChildProcess& child)
    {
        const Device& device = std::get<0>(GetParam());
        for (auto waited = 0ms; waited < 30s && child.Running(); waited += 50ms) {
            switch (device.sign) {
            case Device::FileMade:
                if (fs::exists(Played()))
                    return true;
                break;
            case Device::ServerCalled:
                if (Readable(m_server))
                    return true;
                break;
            case Device::ConfigRead:
                // Read, then found to name no card: the failure follows at once.
                if (Readable(m_watch)) {
                    std::this_thread::sleep_for(300ms);
                    return true;
                }
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    fs::path Played() const { return dir.Path() / "played.raw"; }
    fs::path AlsaConfig() const { return dir.Path() / "asound.conf"; }

    test::TempDir dir;
    int m_listener = -1;
    int m_server = -1;
    int m_watch = -1;
    uint32_t m_port = 0;
};

// SIGTERM and SIGINT go through the frame's close request, as the close box and File > Exit do.
TEST_P(Shutdown, SignalEndsTheProgramPromptlyWhateverTheSoundDeviceDoes)
{
    const int signalNumber = std::get<1>(GetParam());
    test::ChildProcess child({CORVALE_BINARY}, Environment());
    ASSERT_TRUE(WaitForAlarm(child)) << "no alarm sound was started:\n" << child.Stderr();
    ASSERT_TRUE(child.Running()) << child.Stderr();

    ASSERT_EQ(::kill(child.Pid(), signalNumber), 0);
    const std::optional<int> status = child.Wait(kExitLimit);
    ASSERT_TRUE(status.has_value()) << "still running " << kExitLimit.count() << " s after the request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ":\n" << child.Stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("ALSA lib"), std::string::npos) << child.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Devices, Shutdown,
                         ::testing::Combine(::testing::ValuesIn(kDevices),
                                            ::testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + (std::get<1>(info.param) == SIGTERM ? "_SIGTERM" : "_SIGINT");
                         });

} // namespace
} // namespace corvale
