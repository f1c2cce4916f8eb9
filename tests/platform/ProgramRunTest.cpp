// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramRun.h"

#include "platform/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLongEnough = 10000;
constexpr int kShortLimit = 200;
constexpr auto kMargin = std::chrono::milliseconds(300);
constexpr auto kDeathWait = std::chrono::seconds(10);
constexpr auto kDeathPoll = std::chrono::milliseconds(5);

// The state letter of /proc/PID/stat; false once the process is gone.
bool ChildState(pid_t pid, std::string& state)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, name;
    return bool(stat >> field >> name >> state);
}

// Arguments go to the program as they are: no shell reads them, and the program sees the system's
// PATH and none of the caller's descriptors.
TEST(ProgramRun, RunsTheProgramWithItsArgumentsAsTheyAre)
{
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string leakedFd = "/proc/self/fd/" + std::to_string(leaked);
    struct Case
    {
        std::vector<std::string> argv;
        int result;
        int exitStatus;
    };
    for (const Case& c : std::vector<Case>{
             {{"true"}, 0, 0},
             {{"false"}, 0, 1},
             {{"test", "a;b $(x)", "=", "a;b $(x)"}, 0, 0},
             {{"sh", "-c", "exit 7"}, 0, 7},
             {{"sh", "-c", "test \"$PATH\" = /usr/sbin:/usr/bin:/sbin:/bin"}, 0, 0},
             {{"test", "!", "-e", leakedFd}, 0, 0},
             {{"/bin/sh", "-c", "kill -9 $$"}, 0, -1},
             {{"corvale-no-such-program"}, ENOENT, -1},
             {{}, EINVAL, -1},
         }) {
        ProgramEnd end;
        EXPECT_EQ(RunProgram(c.argv, kLongEnough, end), c.result) << (c.argv.empty() ? "" : c.argv.back());
        EXPECT_EQ(end.exitStatus, c.exitStatus) << (c.argv.empty() ? "" : c.argv.back());
    }
    close(leaked);
}

// At the limit the program and what it started are killed.
TEST(ProgramRun, ExpiryKillsTheProgramsWholeGroup)
{
    test::TempDir dir;
    const std::string pidFile = (dir.Path() / "child.pid").string();
    ProgramEnd end;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(RunProgram({"sh", "-c", "sleep 30 & echo $! > \"$0\"; wait", pidFile}, kShortLimit, end),
              ETIMEDOUT);
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(kShortLimit));
    EXPECT_LT(took, std::chrono::milliseconds(kShortLimit) + kMargin);
    std::ifstream in(pidFile);
    pid_t child = 0;
    ASSERT_TRUE(in >> child);
    // SIGKILL is pending at once but takes effect when the child next runs, which on a loaded
    // machine may be after RunProgram has returned: wait until it is gone, or a zombie waiting
    // for its new parent to reap it.
    const Clock::time_point deadline = Clock::now() + kDeathWait;
    std::string state;
    while (ChildState(child, state) && state != "Z" && Clock::now() < deadline)
        std::this_thread::sleep_for(kDeathPoll);
    if (ChildState(child, state)) {
        EXPECT_EQ(state, "Z");
    }
}

} // namespace
} // namespace corvale
