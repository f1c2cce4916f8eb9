#include "SocketLoad.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// corvale_socket_load N: opens N loopback TCP sockets in the current network namespace, prints
// "ready N" and holds them until SIGTERM or SIGINT.
int main(int argc, char** argv)
{
    if (argc != 2 || std::strtoul(argv[1], nullptr, 10) == 0) {
        std::fprintf(stderr, "usage: %s SOCKETS\n", argv[0]);
        return 2;
    }
    const size_t sockets = std::strtoul(argv[1], nullptr, 10);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    corvale::bench::SocketLoad load;
    if (int error = load.GrowTo(sockets)) {
        std::fprintf(stderr, "%s: cannot open %zu sockets: %s\n", argv[0], sockets, std::strerror(error));
        return 1;
    }
    std::printf("ready %zu\n", load.Sockets());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
