// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvale {

enum class IpFamily : uint8_t
{
    V4 = 4,
    V6 = 6
};

using Ip6Bytes = std::array<uint8_t, 16>;

// An IPv4 or IPv6 address. IPv4 keeps its network-order value in the first four bytes and zeros
// after them, so that equal addresses compare and hash equal byte for byte.
struct IpAddress
{
    IpFamily family = IpFamily::V4;
    Ip6Bytes bytes{};

    static IpAddress V4(uint32_t netAddr);
    static IpAddress V6(const Ip6Bytes& bytes);
    static IpAddress V6(const uint8_t (&bytes)[16]);
    bool IsV6() const { return family == IpFamily::V6; }
    // The network-order IPv4 value; 0 for an IPv6 address.
    uint32_t V4Value() const;

    bool operator==(const IpAddress&) const = default;
};

// Room for the longest IPv6 text, "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", and a zero.
inline constexpr size_t kIp6TextSize = 46;

// The compressed IPv6 text: lower case, no leading zeros, the longest run of two or more zero
// groups (the first on a tie) as "::", IPv4-mapped addresses as ::ffff:a.b.c.d.
std::string Ip6Text(const Ip6Bytes& bytes);
// The same without allocating, into room for kIp6TextSize; answers its length.
size_t Ip6Text(const Ip6Bytes& bytes, char* text);
// Hexadecimal groups of one to four digits, at most one "::", and a dotted IPv4 tail of four
// decimal parts in place of the last two groups. No zone, no blanks, no prefix length.
bool ParseIp6(std::string_view text, Ip6Bytes& bytes);

} // namespace corvale
