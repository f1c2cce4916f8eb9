// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// One netlink socket to the kernel, used the way the kernel's own tools use it: close-on-exec,
// bound so that replies can be matched on the port id, requests numbered, datagrams read whole.
// Every operation answers 0 or an errno value.
class NetlinkSocket
{
public:
    NetlinkSocket() = default;
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int Open(int protocol);
    uint32_t PortId() const { return m_portId; }
    uint32_t NextSequence() { return ++m_seq; }

    // setsockopt of an int option at SOL_NETLINK (NETLINK_GET_STRICT_CHK and the like).
    int SetOption(int name, int value);

    // Sends one request to the kernel.
    int Send(const void* message, size_t length);

    // Receives the next datagram from the kernel into buffer, which grows to fit it; the datagram
    // is the first `length` bytes.
    int Receive(std::vector<uint8_t>& buffer, size_t& length);

private:
    int m_fd = -1;
    uint32_t m_portId = 0;
    uint32_t m_seq = 0;
};

} // namespace corvale
