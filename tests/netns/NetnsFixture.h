// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvale::test {

// A network namespace of one's own, named uniquely (process id and a counter, so that parallel test
// runs never collide), with its loopback up; deleted again when the object goes. Namespaces left
// behind by test processes that died are swept away when the next one is made.
//
// Sockets made inside the namespace belong to it for their whole life, so a test can make them on
// a thread inside (RunInside) and use them from anywhere.
class NetnsFixture
{
public:
    NetnsFixture();
    ~NetnsFixture();
    NetnsFixture(const NetnsFixture&) = delete;
    NetnsFixture& operator=(const NetnsFixture&) = delete;

    // Why no namespace can be made here (not root), or an empty text.
    static std::string SkipReason();

    bool Ok() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }

    // Runs fn on a thread that has entered the namespace; false (fn not run) when entering failed.
    bool RunInside(const std::function<void()>& fn) const;

    // Runs fn in a forked child inside the namespace (for what must not touch the test process, such
    // as dropping capabilities); answers fn's result as the child's exit status, or -1.
    int RunInChild(const std::function<int()>& fn) const;

    // Moves the calling thread into the namespace for good (benchmarks); 0 or errno.
    int EnterWithThisThread() const;

    // Runs a program inside the namespace (`ip netns exec NAME argv...`) and gives its standard
    // output; status receives the exit status.
    std::string Exec(const std::vector<std::string>& argv, int* status = nullptr) const;

    // Runs a program without a shell and gives its standard output; status as for Exec.
    static std::string Run(const std::vector<std::string>& argv, int* status = nullptr);

private:
    std::string m_name;
    std::string m_error;
    int m_fd = -1;
};

} // namespace corvale::test
