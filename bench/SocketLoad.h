#pragma once

#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace corvale::bench {

// Real TCP sockets on loopback for measuring table reads: established pairs with their listeners,
// held by helper processes in the caller's network namespace (one process may hold only so many
// descriptors). The helpers go when the load is stopped or its owner dies.
class SocketLoad
{
public:
    SocketLoad() = default;
    ~SocketLoad();
    SocketLoad(const SocketLoad&) = delete;
    SocketLoad& operator=(const SocketLoad&) = delete;

    // Adds helpers until exactly `sockets` TCP sockets exist (never fewer than before); 0 or errno.
    int GrowTo(size_t sockets);
    size_t Sockets() const { return m_sockets; }
    void Stop();

private:
    struct Helper
    {
        pid_t pid = -1;
        int holdFd = -1; // the helper lives until this pipe closes
    };
    std::vector<Helper> m_helpers;
    size_t m_sockets = 0;
};

} // namespace corvale::bench
