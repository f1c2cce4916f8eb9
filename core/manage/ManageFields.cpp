// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/ManageFields.h"

#include "platform/Resolver.h"

#include <algorithm>
#include <cstring>

namespace corvale {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr size_t kMacTextLength = 17;
constexpr size_t kMacPairStep = 3;
constexpr char kMacSeparator = '-';
constexpr char kPrefixMark = '/';
constexpr size_t kMaxPrefixDigits = 3;
constexpr uint8_t kLinkLocalFirst = 0xFE;
constexpr uint8_t kLinkLocalSecondMask = 0xC0;
constexpr uint8_t kLinkLocalSecond = 0x80;

bool IsPrintable(char c)
{
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first prefix bits of the address kept, the others cleared.
Ip6Bytes Masked(const Ip6Bytes& addr, uint32_t prefix)
{
    Ip6Bytes masked{};
    for (size_t i = 0; i < masked.size(); ++i) {
        const uint32_t bitsBefore = uint32_t(i) * 8;
        if (prefix >= bitsBefore + 8)
            masked[i] = addr[i];
        else if (prefix > bitsBefore)
            masked[i] = uint8_t(addr[i] & uint8_t(0xFF << (8 - (prefix - bitsBefore))));
    }
    return masked;
}

} // namespace

bool ParseFieldAddress(const std::string& text, IpAddress& addr)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsPrintable))
        return false;
    if (text.find(':') != std::string::npos) {
        Ip6Bytes bytes{};
        if (!ParseIp6(text, bytes))
            return false;
        addr = IpAddress::V6(bytes);
        return true;
    }
    uint32_t value = 0;
    if (!ParseDottedAddress(text.c_str(), value) || value == kAllOnes)
        return false;
    addr = IpAddress::V4(value);
    return true;
}

bool ParseFieldMask4(const std::string& text, uint32_t& mask)
{
    if (text == kAllOnesMask) {
        mask = kAllOnes;
        return true;
    }
    IpAddress addr;
    if (!ParseFieldAddress(text, addr) || addr.IsV6())
        return false;
    mask = addr.V4Value();
    return true;
}

bool ParseFieldPrefix6(const std::string& text, uint32_t& prefix)
{
    const size_t start = !text.empty() && text[0] == kPrefixMark ? 1 : 0;
    const size_t digits = text.size() - start;
    if (digits == 0 || digits > kMaxPrefixDigits)
        return false;
    uint32_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + uint32_t(text[i] - '0');
    }
    if (value > kMaxPrefix6)
        return false;
    prefix = value;
    return true;
}

uint32_t HostOrder(uint32_t netValue)
{
    uint8_t b[4];
    std::memcpy(b, &netValue, sizeof b);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool FitsPrefix(const IpAddress& addr, uint32_t prefix)
{
    return Masked(addr.bytes, prefix) == addr.bytes;
}

bool SamePrefix(const IpAddress& a, const IpAddress& b, uint32_t prefix)
{
    return Masked(a.bytes, prefix) == Masked(b.bytes, prefix);
}

bool IsLinkLocal6(const Ip6Bytes& addr)
{
    return addr[0] == kLinkLocalFirst && (addr[1] & kLinkLocalSecondMask) == kLinkLocalSecond;
}

bool ParseHardwareAddress(const std::string& text, MacBytes& bytes)
{
    if (text.size() != kMacTextLength)
        return false;
    MacBytes parsed{};
    for (size_t i = 0; i < kMacLength; ++i) {
        const size_t at = i * kMacPairStep;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0 || (i + 1 < kMacLength && text[at + 2] != kMacSeparator))
            return false;
        parsed[i] = uint8_t(high << 4 | low);
    }
    bytes = parsed;
    return true;
}

void UniqueTexts::Add(const std::string& text)
{
    if (m_seen.insert(text).second)
        m_texts.push_back(text);
}

} // namespace corvale
