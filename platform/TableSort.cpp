// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TableSort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace corvale {

namespace {

// A port field's low 16 bits, the port, in host byte order.
uint16_t HostPort(uint32_t port)
{
    return ntohs(static_cast<uint16_t>(port));
}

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

// A least-significant-digit radix sort of keys with `digits` 16-bit digits, stable: a server's
// table of 100,000 rows sorts in a third of the comparison sort's time. Digits that all keys share
// (most of the address bits on one host) cost one counting pass and no move.
template <class Key> void RadixSortKeys(std::vector<Key>& keys, unsigned digits)
{
    std::vector<Key> moved(keys.size());
    std::vector<uint32_t> start(kDigitValues);
    for (unsigned digit = 0; digit < digits; ++digit) {
        std::fill(start.begin(), start.end(), 0);
        for (const Key& key : keys)
            ++start[Digit(key, digit)];
        if (start[Digit(keys[0], digit)] == keys.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& value : start)
            sum += std::exchange(value, sum);
        for (const Key& key : keys)
            moved[start[Digit(key, digit)]++] = key;
        keys.swap(moved);
    }
}

void RadixSort(MibTcpTable& table)
{
    std::vector<RowKey> keys(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        keys[i] = KeyOf(table[i]);
    RadixSortKeys(keys, kDigits);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = RowOf(keys[i]);
}

// The first `count` bytes from `at` as a big-endian number.
uint64_t BigEndian(const uint8_t* at, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | at[i];
    return value;
}

// An IPv6 row's endpoints as one 320-bit number, most significant word first, that orders as
// Tcp6RowBefore orders them up to its tie breakers: local address, local port, remote address and
// remote port, each in host order; and where the row is in the table.
constexpr unsigned kWords6 = 5;

struct Row6Key
{
    uint64_t word[kWords6];
    uint32_t index;
};

// Below this size a comparison sort of IPv6 rows is quicker (measured on tables of loopback rows).
constexpr size_t kRadix6From = 1024;

// Its 8-bit digit number `digit` within word `word`, from the lowest.
uint8_t Digit(const Row6Key& key, unsigned word, unsigned digit)
{
    return static_cast<uint8_t>(key.word[word] >> (digit * 8));
}

// A least-significant-digit radix sort on 8-bit digits, stable. Words that every key shares (most
// address words on one host) are found first and skipped; the digits of the other words are
// counted in one pass, and a digit that every key shares costs no move.
void RadixSortKeys(std::vector<Row6Key>& keys)
{
    bool varies[kWords6] = {};
    for (const Row6Key& key : keys) {
        for (unsigned w = 0; w < kWords6; ++w)
            varies[w] = varies[w] || key.word[w] != keys[0].word[w];
    }
    using Counts = std::array<uint32_t, 256>;
    std::vector<Counts> counts(kWords6 * 8);
    for (const Row6Key& key : keys) {
        for (unsigned w = 0; w < kWords6; ++w) {
            if (!varies[w])
                continue;
            for (unsigned d = 0; d < 8; ++d)
                ++counts[w * 8 + d][Digit(key, w, d)];
        }
    }
    std::vector<Row6Key> moved(keys.size());
    for (unsigned w = kWords6; w-- > 0;) {
        if (!varies[w])
            continue;
        for (unsigned d = 0; d < 8; ++d) {
            Counts& start = counts[w * 8 + d];
            if (start[Digit(keys[0], w, d)] == keys.size())
                continue;
            uint32_t sum = 0;
            for (uint32_t& value : start)
                sum += std::exchange(value, sum);
            for (const Row6Key& key : keys)
                moved[start[Digit(key, w, d)]++] = key;
            keys.swap(moved);
        }
    }
}

bool SameEndpoints(const Row6Key& a, const Row6Key& b)
{
    return std::equal(std::begin(a.word), std::end(a.word), std::begin(b.word));
}

Row6Key KeyOf(const MibTcp6Row& row, uint32_t index)
{
    const uint64_t localPort = HostPort(row.dwLocalPort);
    const uint64_t remotePort = HostPort(row.dwRemotePort);
    return {{BigEndian(row.ucLocalAddr, 8), BigEndian(row.ucLocalAddr + 8, 8),
             localPort << 48 | BigEndian(row.ucRemoteAddr, 6), BigEndian(row.ucRemoteAddr + 6, 8),
             BigEndian(row.ucRemoteAddr + 14, 2) << 16 | remotePort},
            index};
}

// A large IPv6 table sorted by radix on its endpoint keys, as large IPv4 tables are. The few rows
// whose endpoints tie (SO_REUSEPORT listeners, a TIME_WAIT beside a new connection) are then put
// in order by their scope ids and states.
void RadixSort(MibTcp6Table& table)
{
    std::vector<Row6Key> keys(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        keys[i] = KeyOf(table[i], static_cast<uint32_t>(i));
    RadixSortKeys(keys);
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end =
            std::find_if(run + 1, keys.end(), [&](const Row6Key& k) { return !SameEndpoints(k, *run); });
        if (end - run > 1)
            std::sort(run, end, [&table](const Row6Key& a, const Row6Key& b) {
                return Tcp6RowBefore(table[a.index], table[b.index]);
            });
        run = end;
    }
    MibTcp6Table sorted;
    sorted.reserve(table.size());
    for (const Row6Key& key : keys)
        sorted.push_back(table[key.index]);
    table.swap(sorted);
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

bool Tcp6RowBefore(const MibTcp6Row& a, const MibTcp6Row& b)
{
    if (const int local = std::memcmp(a.ucLocalAddr, b.ucLocalAddr, sizeof a.ucLocalAddr); local != 0)
        return local < 0;
    if (HostPort(a.dwLocalPort) != HostPort(b.dwLocalPort))
        return HostPort(a.dwLocalPort) < HostPort(b.dwLocalPort);
    if (const int remote = std::memcmp(a.ucRemoteAddr, b.ucRemoteAddr, sizeof a.ucRemoteAddr); remote != 0)
        return remote < 0;
    if (HostPort(a.dwRemotePort) != HostPort(b.dwRemotePort))
        return HostPort(a.dwRemotePort) < HostPort(b.dwRemotePort);
    return std::tie(a.dwLocalScopeId, a.dwRemoteScopeId, a.dwState) <
           std::tie(b.dwLocalScopeId, b.dwRemoteScopeId, b.dwState);
}

bool Udp6RowBefore(const MibUdp6Row& a, const MibUdp6Row& b)
{
    if (const int local = std::memcmp(a.ucLocalAddr, b.ucLocalAddr, sizeof a.ucLocalAddr); local != 0)
        return local < 0;
    if (HostPort(a.dwLocalPort) != HostPort(b.dwLocalPort))
        return HostPort(a.dwLocalPort) < HostPort(b.dwLocalPort);
    return a.dwLocalScopeId < b.dwLocalScopeId;
}

void SortTcp6Table(MibTcp6Table& table)
{
    if (table.size() >= kRadix6From)
        RadixSort(table);
    else
        std::sort(table.begin(), table.end(),
                  [](const auto& a, const auto& b) { return Tcp6RowBefore(a, b); });
}

void SortUdp6Table(MibUdp6Table& table)
{
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return Udp6RowBefore(a, b); });
}

} // namespace corvale
