// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry as the desktop reads it: desktop-file-validate is the oracle for the file, and
// GLib's launcher (gio launch, what GNOME's session uses) for the program it starts.
#include "platform/Autostart.h"

#include "core/app/AutostartEntry.h"
#include "platform/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvale {
namespace {

namespace fs = std::filesystem;

class ScopedEnv
{
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars)
    {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

struct Ran
{
    int status = -1; // the exit status, -1 when it could not run
    std::string output;
};

// Runs a program without a shell, its standard output and error together.
Ran RunProgram(const std::vector<std::string>& argv)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    Ran ran;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        ran.output.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        ran.status = WEXITSTATUS(status);
    return ran;
}

bool Installed(const char* program)
{
    return RunProgram({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}).status == 0;
}

class AutostartTest : public ::testing::Test
{
protected:
    fs::path Entry() const { return m_config / "autostart" / kAutostartFileName; }

    test::TempDir m_dir;
    // A configuration directory that does not exist yet.
    fs::path m_config = m_dir.Path() / "config";
    ScopedEnv m_env{{"XDG_CONFIG_HOME", m_config.string()}};
};

TEST_F(AutostartTest, DirectoryFollowsXdgConfigHomeOrTheHomeDirectory)
{
    struct Case
    {
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"/etc/xdg-user", "/etc/xdg-user/autostart"},
        {"relative/dir", "/home/someone/.config/autostart"},
        {std::nullopt, "/home/someone/.config/autostart"},
    };
    for (const Case& c : cases) {
        const ScopedEnv env{{"XDG_CONFIG_HOME", c.xdg}, {"HOME", "/home/someone"}};
        EXPECT_EQ(AutostartDirectory(), c.expected) << c.xdg.value_or("(unset)");
    }
}

TEST_F(AutostartTest, EntryIsWrittenValidAndRemoved)
{
    const std::optional<std::string> text = AutostartEntryText(ProgramPath());
    ASSERT_TRUE(text);
    ASSERT_EQ(WriteAutostartEntry(kAutostartFileName, *text), 0);
    EXPECT_EQ(test::ReadBytes(Entry()), *text);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(Entry().c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << "readable by the session's programs";
    if (Installed("desktop-file-validate")) {
        const Ran valid = RunProgram({"desktop-file-validate", Entry().string()});
        EXPECT_EQ(valid.status, 0) << valid.output;
    } else {
        ADD_FAILURE() << "desktop-file-validate is not installed (scripts/install-deps.sh installs it)";
    }

    // Written again over the old one, then removed; removing what is not there is no failure.
    ASSERT_EQ(WriteAutostartEntry(kAutostartFileName, *text), 0);
    EXPECT_EQ(RemoveAutostartEntry(kAutostartFileName), 0);
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_EQ(RemoveAutostartEntry(kAutostartFileName), 0);

    // A directory that cannot be made is told.
    fs::remove_all(m_config);
    test::WriteBytes(m_config, "a file where the directory should be");
    EXPECT_EQ(WriteAutostartEntry(kAutostartFileName, *text), ENOTDIR);
}

TEST_F(AutostartTest, ProgramPathIsThisProgramsFile)
{
    const std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::path(path).is_absolute());
    EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

// Each program sits in a directory whose name needs the quoting; the launcher must start exactly it.
TEST_F(AutostartTest, DesktopStartsTheProgramWhateverItsPathHolds)
{
    if (!Installed("desktop-file-validate") || !Installed("gio"))
        GTEST_SKIP()
            << "desktop-file-validate or gio is not installed (scripts/install-deps.sh installs them)";
    struct Case
    {
        const char* directory;
        bool launched; // GLib can start it
    };
    const Case cases[] = {
        {"plain", true},
        {"with spaces", true},
        {"quote\" backquote` dollar$ backslash\\", true},
        {"shell 'x;&|<>~*?#()=", true},
        {"caf\xc3\xa9", true},
        // Valid, so every reader that follows the Exec rules starts it; GLib looks for the file
        // before it undoes the doubled '%' and finds nothing.
        {"100% sure %f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        const fs::path dir = m_dir.Path() / c.directory;
        fs::create_directories(dir);
        const fs::path program = dir / "corvale";
        const fs::path marker = m_dir.Path() / "started";
        fs::remove(marker);
        test::WriteBytes(
            program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$MARKER.new\" && mv \"$MARKER.new\" \"$MARKER\"\n");
        fs::permissions(program, fs::perms::owner_all);

        const std::optional<std::string> text = AutostartEntryText(program.string());
        ASSERT_TRUE(text);
        ASSERT_EQ(WriteAutostartEntry(kAutostartFileName, *text), 0);
        const Ran valid = RunProgram({"desktop-file-validate", Entry().string()});
        EXPECT_EQ(valid.status, 0) << valid.output;
        if (!c.launched)
            continue;

        const ScopedEnv env{{"MARKER", marker.string()}};
        const Ran launch = RunProgram({"gio", "launch", Entry().string()});
        ASSERT_EQ(launch.status, 0) << launch.output;
        // The launcher does not wait for the program it starts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(test::ReadBytes(marker), program.string());
    }
}

} // namespace
} // namespace corvale
