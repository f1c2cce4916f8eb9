// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the window: the display check before the toolkit is loaded, and the toolkit's own options
// passed on to it.
#include "core/app/WindowModule.h"
#include "gui/app/ChildProcess.h"
#include "platform/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;
using Args = std::vector<std::string>;

// Tests the display check in two ways: as a function over a table of arguments and variables, and
// through the built program run as a child process. The children get a private registry file and
// runtime directory, and this list goes to ChildProcess along with them. The registry file also
// tells the tests how far a child came: it must be missing when no window was started, and it
// holds the connections view's settings once the frame exists.
const Args kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"};

// The lambda stands in for getenv(): null for a variable that is absent, a pointer to the text,
// possibly empty, for one that is set. The pointers lead into env, which outlives the call.
std::string Missing(const Args& args, const Env& env)
{
    return MissingDisplay(args, [&env](const char* name) {
        const auto it = env.find(name);
        return it != env.end() ? it->second.c_str() : nullptr;
    });
}

TEST(MissingDisplay, ThePlatformChosenNeedsItsDisplay)
{
    const char* const none = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    const char* const noX = "no display for the platform xcb (DISPLAY is not set)";
    // An empty text in the last column means that the window may open. In a list of platforms, one
    // that has its display is enough: wayland;xcb with DISPLAY=:0 passes, while wayland-egl;xcb
    // with neither variable fails and names both, in the order of the list.
    const struct
    {
        Args args;
        Env env;
        std::string missing;
    } cases[] = {
        {{}, {}, none},
        {{}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, none},
        {{}, {{"DISPLAY", ":0"}}, ""},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        {{}, {{"WAYLAND_SOCKET", "5"}}, ""},
        {{"-display", ":3"}, {}, ""},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        {{}, {{"QT_QPA_PLATFORM", "eglfs"}}, ""},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, noX},
        {{},
         {{"QT_QPA_PLATFORM", "xcb:nograb"}},
         "no display for the platform xcb:nograb (DISPLAY is not set)"},
        {{"-display", ":3"}, {{"QT_QPA_PLATFORM", "xcb"}}, ""},
        {{},
         {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
         "no display for the platform wayland (WAYLAND_DISPLAY is not set)"},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, ""},
        {{},
         {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}},
         "no display for the platform wayland-egl;xcb (WAYLAND_DISPLAY and DISPLAY are not set)"},
        // The argument wins over the variable.
        {{"-platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, ""},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, noX},
        {{"-platform", "vnc:size=800x600"}, {}, ""},
        // A platform this check does not know is the toolkit's to judge.
        {{}, {{"QT_QPA_PLATFORM", "someday"}}, ""},
    };
    for (const auto& c : cases) {
        // One loop runs all the cases, so a failure is told apart by its input, for example
        // "-platform xcb QT_QPA_PLATFORM=offscreen".
        std::string name;
        for (const auto& a : c.args)
            name += a + " ";
        for (const auto& [variable, value] : c.env)
            name += variable + "=" + value + " ";
        EXPECT_EQ(Missing(c.args, c.env), c.missing) << name;
    }
}

class WindowStart : public ::testing::Test
{
protected:
    // The XDG specification wants the runtime directory open to its owner only, hence 0700.
    void SetUp() override { ::mkdir((dir.Path() / "run").c_str(), 0700); }

    Env Private() const
    {
        return {{"CORVALE_REGISTRY", (dir.Path() / "registry.reg").string()},
                {"XDG_RUNTIME_DIR", (dir.Path() / "run").string()}};
    }
    // The connections view stores its settings once the frame exists.
    bool WaitUntilRunning(test::ChildProcess& child)
    {
        // Ends early when the child exits, so a failed start does not cost the full 30 seconds.
        for (auto waited = 0ms; waited < 30s && child.Running(); waited += 50ms) {
            if (test::ReadBytes(dir.Path() / "registry.reg").find("\"General.Sound File\"") !=
                std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    test::TempDir dir;
};

TEST_F(WindowStart, WithoutADisplayOneLineSaysWhyAndNamesTheReport)
{
    test::ChildProcess child({CORVALE_BINARY}, Private(), kDisplayVariables);
    const std::optional<int> status = child.Wait(30s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ":\n" << child.Stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string err = child.Stderr();
    // The whole of stderr is compared, so a further line from the toolkit would fail the test too.
    EXPECT_EQ(err, "corvale: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
                   "'corvale --report connections' prints the connections without one\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "registry.reg")) << "the window was started";
}

TEST_F(WindowStart, TheToolkitTakesItsOwnOptions)
{
    // -platform is the toolkit's and chooses a platform without a display; the others must not be
    // taken for the program's own options either.
    test::ChildProcess child(
        {CORVALE_BINARY, "-platform", "offscreen", "-style", "fusion", "-session", "1a2b3c_4", "-reverse"},
        Private(), kDisplayVariables);
    ASSERT_TRUE(WaitUntilRunning(child)) << child.Stderr();
    // SIGTERM goes out only once the settings show that the frame exists. The program has to turn
    // it into a normal exit with code 0; a process ended by the signal's default action would fail
    // WIFEXITED.
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    const std::optional<int> status = child.Wait(30s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << child.Stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << child.Stderr();
}

} // namespace
} // namespace corvale
