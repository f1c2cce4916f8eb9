// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvale {

// The fields that a user types into the manager dialogs are read here, before anything of them
// reaches the system.

// An address field: IPv6 when the text has a colon (no zone), otherwise IPv4 in the forms that
// inet_addr reads. False for an empty text, a text with a blank or a control character anywhere
// (inet_addr would take what stands before a blank and drop the rest), a text that reads as
// neither, and the IPv4 all-ones value, which inet_addr cannot tell from a failure.
bool ParseFieldAddress(const std::string& text, IpAddress& addr);

// The text that the IPv4 mask field accepts for the all-ones mask.
inline constexpr const char* kAllOnesMask = "255.255.255.255";
inline constexpr uint32_t kMaxPrefix6 = 128;

// A mask field: for IPv4 an address field or exactly kAllOnesMask (network order); for IPv6 a
// prefix length from 0 to 128, with or without a "/" before it.
bool ParseFieldMask4(const std::string& text, uint32_t& mask);
bool ParseFieldPrefix6(const std::string& text, uint32_t& prefix);

// The network order value in host order, so that masks can be counted.
uint32_t HostOrder(uint32_t netValue);
// Prefixes over the bytes of an address of either family (IPv4 in network order): the address
// has no bit set past the first prefix bits; two addresses agree in their first prefix bits.
bool FitsPrefix(const IpAddress& addr, uint32_t prefix);
bool SamePrefix(const IpAddress& a, const IpAddress& b, uint32_t prefix);
// fe80::/10: on the link of every interface.
bool IsLinkLocal6(const Ip6Bytes& addr);

inline constexpr size_t kMacLength = 6;
using MacBytes = std::array<uint8_t, kMacLength>;
// Exactly six pairs of hexadecimal digits (either case) joined by "-", as 00-0C-29-3A-5B-7C.
bool ParseHardwareAddress(const std::string& text, MacBytes& bytes);

// The texts of a drop-down list, each exact text once, in the order first added. A routing table
// may hold very many routes to few destinations.
class UniqueTexts
{
public:
    void Add(const std::string& text);
    const std::vector<std::string>& Texts() const { return m_texts; }
    std::vector<std::string> Take() { return std::move(m_texts); }

private:
    std::vector<std::string> m_texts;
    std::unordered_set<std::string> m_seen;
};

} // namespace corvale
