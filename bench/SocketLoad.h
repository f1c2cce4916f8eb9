// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace corvale::bench {

// Real sockets on loopback for measuring table reads, held by helper processes in the caller's
// network namespace (one process may hold only so many descriptors). The helpers go when the load
// is stopped or its owner dies.
class SocketLoad
{
public:
    enum class Kind
    {
        // Established IPv4 pairs with their listeners, nothing else.
        TcpPairs,
        // What a busy host holds: mostly established pairs (both ends), some listeners on several
        // 127.0.x.1 addresses, 2% UDP (bound, half of them connected), and a few IPv6 and
        // IPv4-mapped pairs.
        Mixed,
        // The same with half of the established pairs pure IPv6 (over ::1).
        MixedIpv6,
    };

    explicit SocketLoad(Kind kind = Kind::TcpPairs) : m_kind(kind) {}
    ~SocketLoad();
    SocketLoad(const SocketLoad&) = delete;
    SocketLoad& operator=(const SocketLoad&) = delete;

    // Adds helpers until exactly `sockets` sockets exist (never fewer than before); 0 or errno.
    int GrowTo(size_t sockets);
    size_t Sockets() const { return m_sockets; }
    // Of them: UDP sockets, and TCP sockets that carry no IPv4 (the IPv4 tables leave them out).
    size_t UdpSockets() const { return m_udp; }
    size_t PureIpv6Sockets() const { return m_pureIpv6; }
    void Stop();

private:
    struct Helper
    {
        pid_t pid = -1;
        int holdFd = -1; // the helper lives until this pipe closes
    };
    Kind m_kind;
    std::vector<Helper> m_helpers;
    size_t m_sockets = 0;
    size_t m_udp = 0;
    size_t m_pureIpv6 = 0;
};

} // namespace corvale::bench
