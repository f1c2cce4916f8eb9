// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a real X server under a dark desktop theme with a 1.5 times larger font, set the way
// a KDE desktop sets them (Qt's own "kde" platform theme reading kdeglobals): the connections list's
// rows are drawn dark with readable text. The picture is kept with the build's screenshots.
#include "core/shared/PaletteColours.h"
#include "gui/app/ChildProcess.h"
#include "gui/app/XServer.h"
#include "platform/TempDir.h"

#include <QImage>
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvale {
namespace {

using namespace std::chrono_literals;

constexpr int kListeners = 24; // each family: enough rows to fill the list
constexpr auto kWindowLimit = 10s;
constexpr auto kPaintLimit = 8s;
// Where the list's rows are, as parts of the window: right of the view bar, under the headings.
constexpr double kRowsLeft = 0.45;
constexpr double kRowsRight = 0.95;
constexpr double kRowsTop = 0.55;
constexpr double kRowsBottom = 0.85;
constexpr double kDarkLuminance = 0.2;
constexpr double kTextShare = 0.002; // of the region's pixels, at the least

// KDE's dark colours and a font half as large again as Qt's 9 pt default.
constexpr const char* kDarkTheme =
    "[General]\n"
    "font=DejaVu Sans,13.5,-1,5,50,0,0,0,0,0\n\n"
    "[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n\n"
    "[Colors:View]\nBackgroundNormal=35,38,41\nBackgroundAlternate=40,44,48\n"
    "ForegroundNormal=252,252,252\n\n"
    "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n\n"
    "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n";

// A program's standard output; empty when it could not be run.
std::string Output(const std::vector<std::string>& argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (rc == 0)
        ::waitpid(pid, &status, 0);
    return out;
}

// Listening sockets of both families, so that the list has rows whatever else the machine runs.
class Listeners
{
public:
    Listeners()
    {
        for (int i = 0; i < kListeners; ++i) {
            Listen(AF_INET);
            Listen(AF_INET6);
        }
    }
    ~Listeners()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }

private:
    void Listen(int family)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&address);
            in->sin_family = AF_INET;
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *in;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof *in6;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0)
            m_fds.push_back(fd);
        else
            ::close(fd);
    }

    std::vector<int> m_fds;
};

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// xdotool's --shell answer: X=.., Y=.., WIDTH=.., HEIGHT=..
Rect ParseGeometry(const std::string& text)
{
    Rect r;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X")
            r.x = value;
        else if (name == "Y")
            r.y = value;
        else if (name == "WIDTH")
            r.width = value;
        else if (name == "HEIGHT")
            r.height = value;
    }
    return r;
}

struct RowsLook
{
    COLORREF background = 0xFFFFFF; // the colour most of the rows' pixels have
    double textShare = 0;           // the share of pixels that read against it
};

RowsLook LookAtRows(const QImage& image, const Rect& window)
{
    std::map<COLORREF, int> counts;
    std::vector<COLORREF> pixels;
    const int left = window.x + int(window.width * kRowsLeft);
    const int right = window.x + int(window.width * kRowsRight);
    const int top = window.y + int(window.height * kRowsTop);
    const int bottom = window.y + int(window.height * kRowsBottom);
    for (int y = top; y < bottom && y < image.height(); ++y) {
        for (int x = left; x < right && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const COLORREF colour = RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
            ++counts[colour];
            pixels.push_back(colour);
        }
    }
    RowsLook look;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            look.background = colour;
        }
    }
    size_t readable = 0;
    for (const COLORREF colour : pixels)
        readable += ContrastRatio(colour, look.background) >= kReadableContrast ? 1 : 0;
    look.textShare = pixels.empty() ? 0 : double(readable) / double(pixels.size());
    return look;
}

TEST(ThemeScreens, DarkThemeAndLargerFontShowDarkReadableRows)
{
    const std::string xdotool = test::FindProgram("xdotool");
    const std::string import = test::FindProgram("import");
    if (test::FindProgram("Xvfb").empty() || xdotool.empty() || import.empty())
        GTEST_SKIP()
            << "Xvfb, xdotool or ImageMagick's import is missing (scripts/install-deps.sh installs them)";
    test::XServer server;
    if (server.Display().empty())
        GTEST_SKIP() << server.Error();

    test::TempDir dir;
    const std::filesystem::path config = dir.Path() / "config";
    const std::filesystem::path runtime = dir.Path() / "run";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::ofstream(config / "kdeglobals") << kDarkTheme;
    const Listeners listeners;

    test::ChildProcess program({CORVALE_BINARY},
                               {{"DISPLAY", server.Display()},
                                {"QT_QPA_PLATFORM", "xcb"},
                                {"QT_QPA_PLATFORMTHEME", "kde"},
                                {"KDE_SESSION_VERSION", "5"},
                                {"XDG_CONFIG_HOME", config.string()},
                                {"XDG_RUNTIME_DIR", runtime.string()},
                                {"CORVALE_REGISTRY", (dir.Path() / "registry.reg").string()}},
                               {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR",
                                "QT_FONT_DPI", "QT_STYLE_OVERRIDE"});
    // xdotool and import look at the same server.
    ::setenv("DISPLAY", server.Display().c_str(), 1);

    std::string window;
    for (const auto end = std::chrono::steady_clock::now() + kWindowLimit;
         window.empty() && std::chrono::steady_clock::now() < end && program.Running();
         std::this_thread::sleep_for(100ms)) {
        std::istringstream found(Output({xdotool, "search", "--onlyvisible", "--name", "^Corvale$"}));
        std::getline(found, window);
    }
    ASSERT_FALSE(window.empty()) << "no window; the program said: " << program.Stderr();
    const Rect geometry = ParseGeometry(Output({xdotool, "getwindowgeometry", "--shell", window}));
    ASSERT_GT(geometry.width, 0);

    // The first refresh fills the list; the rows are looked at once they are painted.
    const std::filesystem::path shots = CORVALE_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
    const std::string picture = (shots / "check-dark-font150.png").string();
    RowsLook look;
    for (const auto end = std::chrono::steady_clock::now() + kPaintLimit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(250ms)) {
        Output({import, "-window", "root", picture});
        look = LookAtRows(QImage(QString::fromStdString(picture)), geometry);
        if (RelativeLuminance(look.background) < kDarkLuminance && look.textShare >= kTextShare)
            break;
    }
    EXPECT_NE(look.background, 0xFFFFFFu) << "the rows' white did not follow the theme";
    EXPECT_LT(RelativeLuminance(look.background), kDarkLuminance) << std::hex << look.background;
    EXPECT_GE(look.textShare, kTextShare) << "no row text that reads on the background; see " << picture;
}

} // namespace
} // namespace corvale
