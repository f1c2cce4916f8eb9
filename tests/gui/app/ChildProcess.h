// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvale::test {

// A program started by a test with an environment of its own, its standard error read through a
// pipe; killed and reaped when the test lets go of it.
class ChildProcess
{
public:
    // `unset` leaves those variables out of the test's own environment; `set` adds or replaces.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
                 const std::vector<std::string>& unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // The wait status once it has ended within the time, else nothing.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // Everything written to standard error so far (all of it once the program has ended).
    std::string Stderr();

private:
    void Drain();

    pid_t m_pid = -1;
    int m_stderr = -1;
    std::optional<int> m_status;
    std::string m_errText;
};

} // namespace corvale::test
