// SPDX-License-Identifier: GPL-3.0-or-later
// The program under elevated privileges. File capabilities lend CAP_NET_ADMIN to anyone who may run
// the file, and the toolkit loads plugins from wherever that person's environment points: the window
// refuses them and says why, the command line (no toolkit) runs as usual. A capability granted to one
// run as an ambient one is the supported way; the window keeps it and passes none on.
#include "platform/TempDir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kCouldNotDropRoot = 126;

struct Identity
{
    uid_t uid;
    gid_t gid;
};

Identity Nobody()
{
    if (const passwd* pw = ::getpwnam("nobody"))
        return {pw->pw_uid, pw->pw_gid};
    return {65534, 65534};
}

// A program run as an ordinary user with nothing of root's left (no groups, no capabilities), or,
// with `ambientNetAdmin`, with CAP_NET_ADMIN granted the way `setpriv --ambient-caps` grants it.
// Standard output and error are read through pipes; killed and reaped when the test lets go of it.
class UserProcess
{
public:
    UserProcess(Identity who, bool ambientNetAdmin, const std::vector<std::string>& argv,
                const std::vector<std::string>& env)
    {
        // Everything the child needs is made before the fork.
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        __user_cap_header_struct capHeader{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        caps[CAP_TO_INDEX(CAP_NET_ADMIN)].effective = CAP_TO_MASK(CAP_NET_ADMIN);
        caps[CAP_TO_INDEX(CAP_NET_ADMIN)].permitted = CAP_TO_MASK(CAP_NET_ADMIN);
        caps[CAP_TO_INDEX(CAP_NET_ADMIN)].inheritable = CAP_TO_MASK(CAP_NET_ADMIN);

        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            // Permitted capabilities survive the change of user only when asked to; the ambient
            // set needs them permitted and inheritable.
            if (ambientNetAdmin && ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0)
                ::_exit(kCouldNotDropRoot);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(who.gid, who.gid, who.gid) != 0 ||
                ::setresuid(who.uid, who.uid, who.uid) != 0)
                ::_exit(kCouldNotDropRoot);
            if (ambientNetAdmin && (::syscall(SYS_capset, &capHeader, caps) != 0 ||
                                    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_ADMIN, 0, 0) != 0))
                ::_exit(kCouldNotDropRoot);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
        ::fcntl(m_err, F_SETFL, O_NONBLOCK);
    }
    ~UserProcess()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }
    UserProcess(const UserProcess&) = delete;
    UserProcess& operator=(const UserProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running()
    {
        Drain();
        if (m_pid <= 0 || m_status)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return !m_status;
    }
    // The wait status once it has ended within the time, else nothing.
    std::optional<int> Wait(std::chrono::milliseconds limit)
    {
        for (auto waited = 0ms; Running() && waited < limit; waited += 20ms)
            std::this_thread::sleep_for(20ms);
        Drain();
        return m_status;
    }
    const std::string& Out() { return Drain(), m_outText; }
    const std::string& Err() { return Drain(), m_errText; }

private:
    void Drain()
    {
        char buffer[4096];
        ssize_t n;
        while (m_out >= 0 && (n = ::read(m_out, buffer, sizeof buffer)) > 0)
            m_outText.append(buffer, size_t(n));
        while (m_err >= 0 && (n = ::read(m_err, buffer, sizeof buffer)) > 0)
            m_errText.append(buffer, size_t(n));
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::optional<int> m_status;
    std::string m_outText, m_errText;
};

// The first number of one "Name:\t..." line of /proc/<pid>/status: hexadecimal masks, decimal ids.
std::optional<unsigned long long> StatusField(pid_t pid, const std::string& name, int base = 16)
{
    const std::string status = test::ReadBytes("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\n" + name + ":\t");
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(status.c_str() + at + name.size() + 3, nullptr, base);
}

// A report row "TCP, 127.0.0.1, <port>, N/A, N/A, LISTEN", whatever the columns' padding.
bool ListsListener(const std::string& report, const std::string& port)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field.substr(std::min(field.find_first_not_of(' '), field.size())));
        if (fields == std::vector<std::string>{"TCP", "127.0.0.1", port, "N/A", "N/A", "LISTEN"})
            return true;
    }
    return false;
}

std::string ExitText(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == kCouldNotDropRoot)
        return "the child could not become the ordinary user";
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

// A copy of the program and its window module where an ordinary user may run them, with a home and
// a runtime directory of that user's own.
class ElevatedStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: it sets file capabilities and runs the program as another user";
        ASSERT_FALSE(dir.Path().empty());
        const fs::path built = CORVALE_BINARY;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        fs::copy_file(built, program);
        fs::copy_file(built.parent_path() / "corvale-window.so", dir.Path() / "corvale-window.so");
        for (const fs::path& own : {home, run}) {
            ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(::chown(own.c_str(), user.uid, user.gid), 0);
        }
    }

    // False when the file system keeps no file capabilities (the test is then skipped).
    bool GrantFileCapability()
    {
        std::string setcap;
        for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin"})
            if (fs::exists(fs::path(folder) / "setcap"))
                setcap = (fs::path(folder) / "setcap").string();
        if (setcap.empty()) {
            ADD_FAILURE() << "setcap is missing (Debian's libcap2-bin)";
            return false;
        }
        const fs::path errors = dir.Path() / "setcap.err";
        const std::string command =
            setcap + " cap_net_admin+ep '" + program.string() + "' 2>'" + errors.string() + "'";
        if (std::system(command.c_str()) != 0) {
            const std::string why = test::ReadBytes(errors);
            if (why.find("Operation not supported") == std::string::npos)
                ADD_FAILURE() << command << ": " << why;
            return false;
        }
        if (::getxattr(program.c_str(), "security.capability", nullptr, 0) <= 0) {
            ADD_FAILURE() << "setcap succeeded but the file carries no capability";
            return false;
        }
        return true;
    }

    // The user's own environment, with a plugin path of the user's choosing and a platform that
    // needs no display, so that nothing but the privilege check keeps the window from starting.
    std::vector<std::string> UserEnvironment() const
    {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + home.string(),
            "XDG_RUNTIME_DIR=" + run.string(),
            "CORVALE_REGISTRY=" + registry.string(),
            "QT_QPA_PLATFORM=offscreen",
            "QT_PLUGIN_PATH=" + (home / "plugins").string(),
        };
        // A sanitizer build's settings hold for the copy too.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.starts_with("ASAN_") || entry.starts_with("UBSAN_") || entry.starts_with("LSAN_"))
                env.push_back(entry);
        }
        return env;
    }

    bool WaitUntilRunning(UserProcess& child)
    {
        // The connections view stores its settings once the frame exists.
        for (auto waited = 0ms; waited < 30s && child.Running(); waited += 50ms) {
            if (test::ReadBytes(registry).find("\"General.Sound File\"") != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    test::TempDir dir;
    const Identity user = Nobody();
    const fs::path program = dir.Path() / "corvale";
    const fs::path home = dir.Path() / "home";
    const fs::path run = dir.Path() / "run";
    const fs::path registry = home / "registry.reg";
};

TEST_F(ElevatedStart, WithFileCapabilitiesTheWindowSaysWhyInOneLineAndDoesNotStart)
{
    if (!GrantFileCapability())
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no file capabilities";
    UserProcess child(user, false, {program.string()}, UserEnvironment());
    const std::optional<int> status = child.Wait(30s);
    ASSERT_TRUE(status.has_value()) << "the window started:\n" << child.Err();
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << ExitText(*status) << "\n" << child.Err();
    EXPECT_EQ(child.Err(), "corvale: cannot open the window: the program runs with file capabilities or "
                           "set-user-ID, which the toolkit would lend to plugins that the caller's "
                           "environment names; 'corvale --report connections' prints the connections "
                           "without it\n");
    EXPECT_EQ(child.Out(), "");
    EXPECT_FALSE(fs::exists(registry)) << "the window was started";
}

TEST_F(ElevatedStart, WithFileCapabilitiesTheReportRunsAsUsual)
{
    if (!GrantFileCapability())
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no file capabilities";
    // A listener of the test's own that the report must list.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    UserProcess child(user, false, {program.string(), "--report", "connections", "--tcp"}, UserEnvironment());
    const std::optional<int> status = child.Wait(30s);
    ::close(listener);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitText(*status) << "\n" << child.Err();
    EXPECT_EQ(child.Err(), "");
    EXPECT_TRUE(ListsListener(child.Out(), port)) << "the listener on port " << port << " is missing:\n"
                                                  << child.Out();
}

TEST_F(ElevatedStart, AnAmbientGrantOpensTheWindowWhichKeepsTheCapabilityAndPassesItOnToNothing)
{
    UserProcess child(user, true, {program.string()}, UserEnvironment());
    ASSERT_TRUE(WaitUntilRunning(child)) << child.Err();
    EXPECT_EQ(StatusField(child.Pid(), "Uid", 10), user.uid) << "runs as root";
    const std::optional<unsigned long long> effective = StatusField(child.Pid(), "CapEff");
    ASSERT_TRUE(effective.has_value());
    EXPECT_EQ(*effective, 1ULL << CAP_NET_ADMIN) << "the window cannot close connections";
    // Programs started by the window (the browser for help pages) would inherit an ambient set.
    EXPECT_EQ(StatusField(child.Pid(), "CapAmb"), 0ULL);
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    const std::optional<int> status = child.Wait(30s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitText(*status) << "\n" << child.Err();
}

} // namespace
} // namespace corvale
