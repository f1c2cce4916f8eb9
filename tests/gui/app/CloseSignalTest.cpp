// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the system runs it: started without arguments, ended by a signal.
#include "core/shared/SettingsStore.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;

// Runs the real program in a temporary directory, ends it with SIGTERM or SIGINT and checks that
// it closes in good order: exit code 0, last view and window size stored. Launch() points the
// child at its own registry file, WaitUntilRunning() polls that file for a value the program
// writes, and WaitForExit() collects the wait status. The signal must not be sent before
// WaitUntilRunning() succeeds, since the handling may not be installed yet.
class CloseSignal : public ::testing::TestWithParam<int>
{
protected:
    pid_t Launch()
    {
        // The paths are made before the fork; the child then changes its own environment, not the
        // test's.
        const std::string hive = (dir.Path() / "registry.reg").string();
        const std::string runtime = (dir.Path() / "run").string();
        ::mkdir(runtime.c_str(), 0700);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("CORVALE_REGISTRY", hive.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(CORVALE_BINARY, "corvale", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // The connections view reads its settings once the frame, and the signal handling, exist.
    bool WaitUntilRunning(pid_t pid)
    {
        for (auto waited = 0ms; waited < 30s; waited += 50ms) {
            // This reaps a child that ended early, so the test fails at once instead of polling
            // for 30 seconds.
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            if (test::ReadBytes(dir.Path() / "registry.reg").find("\"General.Sound File\"") !=
                std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    static int WaitForExit(pid_t pid)
    {
        for (auto waited = 0ms; waited < 30s; waited += 50ms) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(50ms);
        }
        ::kill(pid, SIGKILL);
        // After SIGKILL the status reports a signal, so a program that hung fails the WIFEXITED
        // check in the test.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    test::TempDir dir;
};

TEST_P(CloseSignal, WritesTheLayoutAndExitsWithZero)
{
    // A view this build does not have: the close request writes the view really shown.
    {
        Registry reg(dir.Path() / "registry.reg");
        // 107 goes in and 102 must come out, so a program that leaves the stored value alone
        // fails.
        const int32_t missing = 107;
        ASSERT_EQ(reg.SetValue(kRootKey, "MainFrame.LastView", REG_BINARY, &missing, 4), 0);
    }
    const pid_t pid = Launch();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilRunning(pid)) << "the program did not come up";
    ASSERT_EQ(::kill(pid, GetParam()), 0);
    const int status = WaitForExit(pid);
    // Without a handler the signal itself would end the program, and WIFEXITED would be false.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Registry reg(dir.Path() / "registry.reg");
    int32_t lastView = 0;
    uint32_t size = sizeof lastView;
    ASSERT_EQ(reg.QueryValue(kRootKey, "MainFrame.LastView", nullptr, &lastView, &size), 0);
    EXPECT_EQ(lastView, 102);
    RectL rect;
    size = sizeof rect;
    ASSERT_EQ(reg.QueryValue(kRootKey, "MainFrame.Window Size", nullptr, &rect, &size), 0);
    EXPECT_GT(rect.right - rect.left, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "run" / "Corvale_mutex"));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, CloseSignal, ::testing::Values(SIGTERM, SIGINT), [](const auto& info) {
    return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
});

} // namespace
} // namespace corvale
