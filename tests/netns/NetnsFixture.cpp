// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/NetnsFixture.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvale::test {

namespace {

constexpr std::string_view kPrefix = "corvale-t";
constexpr const char* kNetnsDir = "/run/netns";

int WaitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal has no exit status and reads as -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Deletes namespaces of earlier test processes that died before they could delete their own.
void SweepStale()
{
    DIR* dir = opendir(kNetnsDir);
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kPrefix))
            continue;
        // Parsing stops at the first character that is no digit: "corvale-t123-0" gives 123. A
        // name without a number gives 0, which must not reach kill, where 0 means the caller's own
        // process group.
        const long pid = std::strtol(std::string(name.substr(kPrefix.size())).c_str(), nullptr, 10);
        // Signal 0 only probes. EPERM means the process lives under another user, so only ESRCH
        // marks a name as stale.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : stale)
        NetnsFixture::Run({"ip", "netns", "delete", name});
}

} // namespace

std::string NetnsFixture::SkipReason()
{
    if (geteuid() != 0)
        return "needs root to create network namespaces";
    return {};
}

NetnsFixture::NetnsFixture()
{
    m_error = SkipReason();
    if (!m_error.empty())
        return;
    SweepStale();
    static std::atomic<unsigned> counter{0};
    const std::string name =
        std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int status = 0;
    Run({"ip", "netns", "add", name}, &status);
    if (status != 0) {
        m_error = "ip netns add " + name + " failed";
        return;
    }
    // Set only after the add succeeded, so the destructor deletes only what this object made, and
    // before the open, so a failure there still gets the namespace deleted.
    m_name = name;
    m_fd = open((std::string(kNetnsDir) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = "cannot open namespace " + name + ": " + std::strerror(errno);
        return;
    }
    Run({"ip", "-n", name, "link", "set", "lo", "up"}, &status);
    if (status != 0) {
        m_error = "cannot bring lo up in " + name;
        close(m_fd);
        m_fd = -1;
    }
}

NetnsFixture::~NetnsFixture()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_name.empty())
        Run({"ip", "netns", "delete", m_name});
}

bool NetnsFixture::RunInside(const std::function<void()>& fn) const
{
    bool entered = false;
    // setns moves only the calling thread, so a short-lived one leaves the caller where it was.
    std::thread thread([&] {
        entered = EnterWithThisThread() == 0;
        if (entered)
            fn();
    });
    thread.join();
    return entered;
}

int NetnsFixture::RunInChild(const std::function<int()>& fn) const
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    // _exit skips the exit handlers and stdio buffers inherited from the test process. Only the
    // low 8 bits of the result arrive: 256 would read as 0.
    if (pid == 0)
        _exit(EnterWithThisThread() == 0 ? fn() : 126);
    return WaitStatus(pid);
}

int NetnsFixture::EnterWithThisThread() const
{
    return setns(m_fd, CLONE_NEWNET) == 0 ? 0 : errno;
}

std::string NetnsFixture::Exec(const std::vector<std::string>& argv, int* status) const
{
    std::vector<std::string> full = {"ip", "netns", "exec", m_name};
    full.insert(full.end(), argv.begin(), argv.end());
    return Run(full, status);
}

std::string NetnsFixture::Run(const std::vector<std::string>& argv, int* status)
{
    // Stands until a child has been waited for, so a failed pipe or spawn doesn't look like
    // success.
    if (status)
        *status = -1;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this write end stayed open, the read below would never meet the end of the output.
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
            if (n > 0)
                output.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        // Waiting comes after reading, since a child that fills the pipe blocks until someone
        // drains it.
        const int exitStatus = WaitStatus(pid);
        if (status)
            *status = exitStatus;
    }
    close(pipeFds[0]);
    return output;
}

} // namespace corvale::test
