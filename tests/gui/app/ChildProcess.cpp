// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a program with an edited copy of the test's environment and collects its standard error
// through a non-blocking pipe. The constructor forks and execs; Running() polls for the end and
// keeps the wait status in m_status, which also tells the destructor that there is nothing left to
// kill or reap. Wait() and Stderr() call Drain() to move what the pipe holds into m_errText.
extern char** environ;

namespace corvale::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& set,
                           const std::vector<std::string>& unset)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // A name in both `unset` and `set` is dropped here and then added below with its new
        // value.
        if (std::find(unset.begin(), unset.end(), name) == unset.end() && set.find(name) == set.end())
            env.push_back(entry);
    }
    for (const auto& [name, value] : set)
        env.push_back(name + "=" + value);

    // Everything the child needs is made before the fork.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int pipeFds[2];
    // On failure m_pid stays -1, so Running() is false and Wait() returns nothing.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    m_stderr = pipeFds[0];
    ::fcntl(m_stderr, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_stderr >= 0)
        ::close(m_stderr);
}

bool ChildProcess::Running()
{
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    // A child can be reaped just once, so its status must be kept for later calls.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return !m_status;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit)
{
    using namespace std::chrono_literals;
    // Draining on each round keeps a talkative child from blocking on a full pipe and never
    // ending.
    for (auto waited = 0ms; Running() && waited < limit; waited += 20ms) {
        Drain();
        std::this_thread::sleep_for(20ms);
    }
    Drain();
    return m_status;
}

std::string ChildProcess::Stderr()
{
    Drain();
    return m_errText;
}

void ChildProcess::Drain()
{
    char buffer[4096];
    ssize_t n;
    // Ends at 0 (end of file) or -1 (nothing to read now).
    while (m_stderr >= 0 && (n = ::read(m_stderr, buffer, sizeof buffer)) > 0)
        m_errText.append(buffer, size_t(n));
}

} // namespace corvale::test
