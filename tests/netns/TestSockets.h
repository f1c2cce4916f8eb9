// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

#include <cstdint>
#include <string>

namespace corvale::test {

// An owned file descriptor.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd = -1;
};

// Sockets for tests, on textual addresses of either family ("127.0.0.1", "::ffff:127.0.0.1",
// "::", "fe80::1%veth0" with the interface of the calling thread's namespace). Each answers an
// invalid Fd on failure, with errno set.
Fd TcpListen(const std::string& addr, uint16_t port, bool v6only = false);
Fd TcpConnect(const std::string& addr, uint16_t port);
// A connection from a chosen local port.
Fd TcpConnectFrom(const std::string& localAddr, uint16_t localPort, const std::string& addr, uint16_t port);
Fd TcpAccept(const Fd& listener);
// A TCP connection started but not waited for (SYN_SENT towards a host that never answers).
Fd TcpConnectNonBlocking(const std::string& addr, uint16_t port);
Fd UdpBind(const std::string& addr, uint16_t port, bool v6only = false);
int UdpConnect(const Fd& sock, const std::string& addr, uint16_t port);
// Sockets that share their port with others bound the same way (SO_REUSEPORT).
Fd TcpListenReusePort(const std::string& addr, uint16_t port, bool v6only = false);
Fd UdpBindReusePort(const std::string& addr, uint16_t port);

// The socket's endpoints as a table row (IPv4, network byte order; IPv4-mapped addresses of IPv6
// sockets unwrapped), with the given state.
MibTcpRow RowOf(const Fd& sock, uint32_t state);

// The same as an IPv6 table row: addresses as they are, both scope ids the interface the socket
// is bound to.
MibTcp6Row Row6Of(const Fd& sock, uint32_t state);

// The error a socket reports on its next receive, waiting for it at most waitMs: ETIMEDOUT when
// nothing came, 0 when data or an orderly end arrived instead.
int ReceiveError(const Fd& sock, int waitMs = 2000);

// CAP_NET_ADMIN of the calling thread (capabilities are per thread). With permanently the capability
// also leaves the permitted and inheritable sets, so it cannot come back.
bool SetNetAdmin(bool on, bool permanently = false);

// An IPv4 address or port as a row field.
uint32_t Ipv4(const std::string& dotted);
uint32_t Port(uint16_t port);

// An IPv6 table row from textual addresses.
MibTcp6Row Row6(uint32_t state, const std::string& local, uint16_t localPort, const std::string& remote,
                uint16_t remotePort, uint32_t scope = 0);

} // namespace corvale::test
