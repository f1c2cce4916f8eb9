#include "platform/TableSort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>

namespace corvale {

namespace {

// An endpoint as one number that orders like (address, port) in host byte order.
uint64_t EndpointKey(uint32_t addr, uint32_t port)
{
    return (static_cast<uint64_t>(ntohl(addr)) << 16) | ntohs(static_cast<uint16_t>(port));
}

} // namespace

bool TcpRowBefore(const MibTcpRow& a, const MibTcpRow& b)
{
    const uint64_t aLocal = EndpointKey(a.dwLocalAddr, a.dwLocalPort);
    const uint64_t bLocal = EndpointKey(b.dwLocalAddr, b.dwLocalPort);
    if (aLocal != bLocal)
        return aLocal < bLocal;
    const uint64_t aRemote = EndpointKey(a.dwRemoteAddr, a.dwRemotePort);
    const uint64_t bRemote = EndpointKey(b.dwRemoteAddr, b.dwRemotePort);
    if (aRemote != bRemote)
        return aRemote < bRemote;
    return a.dwState < b.dwState;
}

bool UdpRowBefore(const MibUdpRow& a, const MibUdpRow& b)
{
    return EndpointKey(a.dwLocalAddr, a.dwLocalPort) < EndpointKey(b.dwLocalAddr, b.dwLocalPort);
}

void SortTcpTable(MibTcpTable& table)
{
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return TcpRowBefore(a, b); });
}

void SortUdpTable(MibUdpTable& table)
{
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return UdpRowBefore(a, b); });
}

} // namespace corvale
