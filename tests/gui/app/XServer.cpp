// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/XServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::test {

// Starts a private Xvfb for the tests and ends it with the object, finding the program by walking
// PATH, where empty entries are skipped. The constructor forks the server and then reads from a
// pipe until a full line with the display number has come. Failures do not throw: they leave the
// display empty and a reason in m_error.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

XServer::XServer()
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        m_error = "Xvfb is missing (scripts/install-deps.sh installs it)";
        return;
    }
    int fds[2];
    // O_CLOEXEC closes the read end in the server at exec; only the write end is exempted below.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string fd = std::to_string(fds[1]);
    m_pid = ::fork();
    if (m_pid == 0) {
        // The write end stays open across exec; the server writes its display number there when ready.
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on to the newline. Each wait lasts up to 20
    // seconds; a server that exits early closes the pipe, and read() returns 0.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = "Xvfb did not start";
        return;
    }
    m_display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer()
{
    // Without a child m_pid is -1, and kill(-1) would signal every process the user may signal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

} // namespace corvale::test
