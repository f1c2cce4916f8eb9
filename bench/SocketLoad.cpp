#include "SocketLoad.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::bench {

namespace {

constexpr uint16_t kPort = 5000;
constexpr size_t kSpareFds = 64;

// The most sockets one helper can hold once it has raised its descriptor limit to the hard limit.
size_t SocketsPerHelper()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t hard = limit.rlim_max == RLIM_INFINITY ? 1 << 20 : limit.rlim_max;
    return static_cast<size_t>(hard) > 2 * kSpareFds ? static_cast<size_t>(hard) - kSpareFds : 1;
}

int Listener(in_addr_t addr, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Connections of an earlier load may linger in TIME_WAIT on the same address.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 4096) != 0)
        return -1;
    return fd;
}

// Opens `sockets` sockets: a listener on its own loopback address, connections to it and their
// accepted ends, and a second idle listener when the count is even. 0 or errno.
int OpenSockets(size_t index, size_t sockets)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    // 127.0.1.x keeps each helper's connections in a port space of their own.
    const in_addr_t addr = htonl(0x7f000100u + static_cast<uint32_t>(index % 250) + 1);
    const uint16_t port = static_cast<uint16_t>(kPort + index / 250);
    const int listener = Listener(addr, port);
    if (listener < 0)
        return errno;
    size_t open = 1;
    if (sockets % 2 == 0) {
        if (Listener(addr, static_cast<uint16_t>(port + 1000)) < 0)
            return errno;
        ++open;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    while (open < sockets) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || connect(client, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
            return errno;
        if (accept(listener, nullptr, nullptr) < 0)
            return errno;
        open += 2;
    }
    return 0;
}

[[noreturn]] void RunHelper(size_t index, size_t sockets, int readyFd, int holdFd)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int error = OpenSockets(index, sockets);
    (void)!write(readyFd, &error, sizeof error);
    close(readyFd);
    char byte;
    while (read(holdFd, &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

} // namespace

SocketLoad::~SocketLoad()
{
    Stop();
}

int SocketLoad::GrowTo(size_t sockets)
{
    // All new helpers open their sockets at the same time; each then reports its result.
    const size_t perHelper = SocketsPerHelper();
    std::vector<int> readyFds;
    int error = 0;
    size_t planned = m_sockets;
    while (planned < sockets && error == 0) {
        const size_t count = std::min(perHelper, sockets - planned);
        int ready[2];
        int hold[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return errno;
        if (pipe2(hold, O_CLOEXEC) != 0) {
            error = errno;
            close(ready[0]);
            close(ready[1]);
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(hold[1]);
            for (const Helper& other : m_helpers)
                close(other.holdFd);
            for (int fd : readyFds)
                close(fd);
            RunHelper(m_helpers.size(), count, ready[1], hold[0]);
        }
        const int forkError = errno;
        close(ready[1]);
        close(hold[0]);
        if (pid < 0) {
            error = forkError;
            close(ready[0]);
            close(hold[1]);
            break;
        }
        m_helpers.push_back({pid, hold[1]});
        readyFds.push_back(ready[0]);
        planned += count;
    }
    for (int fd : readyFds) {
        int result = EPIPE;
        while (read(fd, &result, sizeof result) < 0 && errno == EINTR) {
        }
        close(fd);
        if (error == 0)
            error = result;
    }
    if (error == 0)
        m_sockets = planned;
    return error;
}

void SocketLoad::Stop()
{
    for (const Helper& helper : m_helpers)
        close(helper.holdFd);
    for (const Helper& helper : m_helpers) {
        while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_helpers.clear();
    m_sockets = 0;
}

} // namespace corvale::bench
