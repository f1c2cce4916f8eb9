// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSystemDirs[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
constexpr const char* kPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
constexpr const char* kLocale = "LC_ALL=C";
constexpr int kFirstInheritedFd = STDERR_FILENO + 1;

std::string ProgramPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    for (const char* dir : kSystemDirs) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

struct SpawnSetup
{
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

int Prepare(SpawnSetup& setup)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
        if (int error = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", flags, 0))
            return error;
    }
    // A client that goes on as a daemon keeps none of the caller's descriptors.
    if (int error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, kFirstInheritedFd))
        return error;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    if (int error = posix_spawnattr_setsigmask(&setup.attributes, &none))
        return error;
    if (int error = posix_spawnattr_setsigdefault(&setup.attributes, &all))
        return error;
    if (int error = posix_spawnattr_setpgroup(&setup.attributes, 0))
        return error;
    return posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
}

int Reap(pid_t pid, ProgramEnd& end)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}

// Waits for the child's end within the time: true when it ended.
bool WaitForEnd(pid_t pid, Clock::time_point deadline)
{
    // Through syscall: glibc's own wrapper came late, and its first header declares no C linkage.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // No pidfd (kernels before 5.3): look again every few milliseconds.
        constexpr auto kPoll = std::chrono::milliseconds(5);
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid)
                return true;
            if (Clock::now() >= deadline)
                return false;
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kPoll).count()));
        }
    }
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{pidfd, POLLIN, 0};
        const int polled = poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
        if (polled > 0) {
            ended = true;
            break;
        }
        if (polled == 0 || errno != EINTR)
            break;
    }
    close(pidfd);
    return ended;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv, int timeoutMs, ProgramEnd& end)
{
    if (argv.empty())
        return EINVAL;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string path = ProgramPath(argv[0]);
    if (path.empty())
        return ENOENT;
    SpawnSetup setup;
    if (int error = Prepare(setup))
        return error;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    char* environment[] = {const_cast<char*>(kPath), const_cast<char*>(kLocale), nullptr};
    pid_t pid = 0;
    if (int error =
            posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, args.data(), environment))
        return error;
    if (!WaitForEnd(pid, deadline)) {
        kill(-pid, SIGKILL);
        ProgramEnd killed;
        Reap(pid, killed);
        return ETIMEDOUT;
    }
    return Reap(pid, end);
}

} // namespace corvale
