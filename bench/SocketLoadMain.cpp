// SPDX-License-Identifier: GPL-3.0-or-later
#include "SocketLoad.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// corvale_socket_load [--mixed|--mixed6] N: opens N loopback sockets in the current network
// namespace, prints "ready N UDP PURE_IPV6" (how many of them are UDP sockets, and TCP sockets
// without IPv4) and holds them until SIGTERM or SIGINT. Without --mixed all are IPv4 TCP pairs and
// listeners; --mixed6 makes half of the mixed load's pairs pure IPv6.
int main(int argc, char** argv)
{
    const bool mixed = argc == 3 && std::strcmp(argv[1], "--mixed") == 0;
    const bool mixed6 = argc == 3 && std::strcmp(argv[1], "--mixed6") == 0;
    const char* count = argv[argc - 1];
    if ((argc != 2 && !mixed && !mixed6) || std::strtoul(count, nullptr, 10) == 0) {
        std::fprintf(stderr, "usage: %s [--mixed|--mixed6] SOCKETS\n", argv[0]);
        return 2;
    }
    const size_t sockets = std::strtoul(count, nullptr, 10);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    using corvale::bench::SocketLoad;
    SocketLoad load(mixed6  ? SocketLoad::Kind::MixedIpv6
                    : mixed ? SocketLoad::Kind::Mixed
                            : SocketLoad::Kind::TcpPairs);
    if (int error = load.GrowTo(sockets)) {
        std::fprintf(stderr, "%s: cannot open %zu sockets: %s\n", argv[0], sockets, std::strerror(error));
        return 1;
    }
    std::printf("ready %zu %zu %zu\n", load.Sockets(), load.UdpSockets(), load.PureIpv6Sockets());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
