// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::test {

// What a body run in a child process reported.
struct ChildResult
{
    bool finished = false; // ended by itself; false when the time bound or a crash ended it
    int signal = 0;        // the signal that ended it otherwise (SIGALRM: the time bound)
    std::string report;    // what the body wrote to its report, empty when every check held

    std::string Describe() const
    {
        if (finished)
            return report;
        return signal == SIGALRM ? "the child hung until its time bound"
                                 : "the child was ended by signal " + std::to_string(signal);
    }
};

// Runs body in a child process that an alarm ends after `seconds`: a call that blocks cannot hang the
// test, and the test does not have to assert a time. body appends what went wrong to its argument.
inline ChildResult RunBounded(unsigned seconds, const std::function<void(std::string&)>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {true, 0, "pipe failed"};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return {true, 0, "fork failed"};
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        std::string report;
        body(report);
        size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(pipeFds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.report.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.finished = WIFEXITED(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Inside a child: a mount namespace of its own, whose mounts go with the child and are seen by no
// one else. Empty when it worked, else why not.
inline std::string EnterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "no mount namespace (needs root)";
    return {};
}

// Inside a child: a mount namespace of its own with a tmpfs of `size` at dir, gone with the child.
// Empty when it worked, else why not.
inline std::string MountPrivateTmpfs(const std::string& dir, const std::string& size)
{
    if (std::string why = EnterPrivateMounts(); !why.empty())
        return why;
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return "tmpfs mount failed";
    return {};
}

// Inside a child: a mount namespace of its own in which file stands in for target (a hosts file of
// the test's for the system's), gone with the child. Empty when it worked, else why not.
inline std::string BindPrivately(const std::string& file, const std::string& target)
{
    if (std::string why = EnterPrivateMounts(); !why.empty())
        return why;
    if (::mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return "bind mount over " + target + " failed";
    return {};
}

// A character device node of the zero device inside the test's own directory: a test that writes
// over the wrong thing hurts only this node, never the system's /dev/zero.
inline bool MakeZeroDevice(const std::string& path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// Another process holding a lock file's flock (an instance stopped with Ctrl+Z) until Release.
class LockHolder
{
public:
    explicit LockHolder(const std::filesystem::path& lockFile)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_go[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            char c = 1;
            if (::write(ready[1], &c, 1) != 1 || ::read(m_go[0], &c, 1) < 0)
                ::_exit(2);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_go[0]);
        char c = 0;
        m_holding = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool Holding() const { return m_holding; }
    void Release()
    {
        if (m_pid <= 0)
            return;
        ::close(m_go[1]);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go[2] = {-1, -1};
    bool m_holding = false;
};

} // namespace corvale::test
