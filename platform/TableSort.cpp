#include "platform/TableSort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvale {

namespace {

// An endpoint as one number that orders like (address, port) in host byte order.
uint64_t EndpointKey(uint32_t addr, uint32_t port)
{
    return (static_cast<uint64_t>(ntohl(addr)) << 16) | ntohs(static_cast<uint16_t>(port));
}

// A TCP row as one 128-bit number that orders as TcpRowBefore does: local endpoint (48 bits) and
// remote endpoint (48) in high and the upper part of low, the state in the lower 32 bits of low.
struct RowKey
{
    uint64_t low;
    uint64_t high;
};

RowKey KeyOf(const MibTcpRow& row)
{
    const uint64_t local = EndpointKey(row.dwLocalAddr, row.dwLocalPort);
    const uint64_t remote = EndpointKey(row.dwRemoteAddr, row.dwRemotePort);
    return {remote << 32 | row.dwState, local << 16 | remote >> 32};
}

MibTcpRow RowOf(const RowKey& key)
{
    const uint64_t local = key.high >> 16;
    const uint64_t remote = (key.high & 0xffff) << 32 | key.low >> 32;
    return {static_cast<uint32_t>(key.low), htonl(static_cast<uint32_t>(local >> 16)),
            htons(static_cast<uint16_t>(local)), htonl(static_cast<uint32_t>(remote >> 16)),
            htons(static_cast<uint16_t>(remote))};
}

// The key's 16-bit digit number `digit`, from the lowest.
uint16_t Digit(const RowKey& key, unsigned digit)
{
    const unsigned bit = digit * 16;
    return static_cast<uint16_t>(bit < 64 ? key.low >> bit : key.high >> (bit - 64));
}

// Below this size a comparison sort is quicker than the radix passes' counting tables.
constexpr size_t kRadixFrom = 4096;
constexpr unsigned kDigits = 8;
constexpr size_t kDigitValues = 65536;

// A least-significant-digit radix sort of the keys: a server's table of 100,000 rows sorts in a
// third of the comparison sort's time. Digits that all keys share (most of the address bits on one
// host) cost one counting pass and no move.
void RadixSort(MibTcpTable& table)
{
    std::vector<RowKey> keys(table.size());
    std::vector<RowKey> moved(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        keys[i] = KeyOf(table[i]);
    std::vector<uint32_t> start(kDigitValues);
    for (unsigned digit = 0; digit < kDigits; ++digit) {
        std::fill(start.begin(), start.end(), 0);
        for (const RowKey& key : keys)
            ++start[Digit(key, digit)];
        if (start[Digit(keys[0], digit)] == keys.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& value : start)
            sum += std::exchange(value, sum);
        for (const RowKey& key : keys)
            moved[start[Digit(key, digit)]++] = key;
        keys.swap(moved);
    }
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = RowOf(keys[i]);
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
    if (table.size() >= kRadixFrom)
        RadixSort(table);
    else
        std::sort(table.begin(), table.end(),
                  [](const auto& a, const auto& b) { return TcpRowBefore(a, b); });
}

void SortUdpTable(MibUdpTable& table)
{
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return UdpRowBefore(a, b); });
}

} // namespace corvale
