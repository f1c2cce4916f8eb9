// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/IpAddress.h"

#include "core/conn/TextFormat.h"

#include <cstring>

namespace corvale {
namespace {

// Converts addresses between their bytes and their text. Writing and parsing both treat an IPv6
// address as eight 16-bit groups, high byte first, whatever the byte order of the machine. The
// string form of Ip6Text wraps the buffer form, which does the work. ParseIp6 collects the groups
// in a local array and stores bytes only at the very end, so a refused text leaves the caller's
// bytes as they were.
constexpr size_t kGroups = 8;

// The bytes 0x20 and 0x01 give 0x2001.
uint16_t Group(const Ip6Bytes& bytes, size_t i)
{
    return uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

// One group in hexadecimal without leading zeros; answers its length.
size_t HexText(uint16_t value, char* text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    size_t n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (value >> shift) & 0xF;
        // Once a digit is written, later zeros count, so 0x0A05 gives "a05"; the test for shift 0
        // makes a zero group "0" instead of an empty text.
        if (digit != 0 || n > 0 || shift == 0)
            text[n++] = kDigits[digit];
    }
    return n;
}

bool IsHex(char c, unsigned& value)
{
    if (c >= '0' && c <= '9')
        value = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = unsigned(c - 'A' + 10);
    else
        return false;
    return true;
}

// Four decimal parts of 0 to 255 without leading zeros, the whole text.
bool ParseDottedQuad(std::string_view text, uint8_t* four)
{
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + unsigned(text[digits] - '0');
            // Giving up at the fourth digit keeps value from overflowing on a long run of digits.
            if (++digits > 3)
                return false;
        }
        // "0" passes and "01" does not; value is tested before the cast below would cut it to
        // eight bits.
        if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0'))
            return false;
        four[part] = uint8_t(value);
        text.remove_prefix(digits);
    }
    return text.empty();
}

} // namespace

IpAddress IpAddress::V4(uint32_t netAddr)
{
    IpAddress addr;
    // The bytes are copied as they lie in memory, without a swap; the twelve after them stay zero
    // from the initializer.
    std::memcpy(addr.bytes.data(), &netAddr, sizeof netAddr);
    return addr;
}

IpAddress IpAddress::V6(const Ip6Bytes& bytes)
{
    IpAddress addr;
    addr.family = IpFamily::V6;
    addr.bytes = bytes;
    return addr;
}

IpAddress IpAddress::V6(const uint8_t (&bytes)[16])
{
    Ip6Bytes copy;
    std::memcpy(copy.data(), bytes, copy.size());
    return V6(copy);
}

uint32_t IpAddress::V4Value() const
{
    uint32_t value = 0;
    if (family == IpFamily::V4)
        std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

size_t Ip6Text(const Ip6Bytes& bytes, char* text)
{
    static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes.data(), kMappedPrefix, sizeof kMappedPrefix) == 0) {
        static constexpr std::string_view kMapped = "::ffff:";
        kMapped.copy(text, kMapped.size());
        uint32_t v4 = 0;
        // The last four bytes are already in network order, the form V4 takes too.
        std::memcpy(&v4, bytes.data() + sizeof kMappedPrefix, sizeof v4);
        return kMapped.size() + DottedText(v4, text + kMapped.size());
    }
    // The longest run of zero groups; a single zero group is written as "0".
    size_t bestStart = kGroups, bestLength = 1;
    for (size_t i = 0; i < kGroups;) {
        if (Group(bytes, i) != 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < kGroups && Group(bytes, end) == 0)
            ++end;
        // Starting from length 1 leaves a single zero group out, and the strict comparison keeps
        // the first of two equal runs. With no run found, bestStart stays at kGroups, which the
        // writing loop never reaches.
        if (end - i > bestLength) {
            bestStart = i;
            bestLength = end - i;
        }
        i = end;
    }
    size_t n = 0;
    for (size_t i = 0; i < kGroups; ++i) {
        if (i == bestStart) {
            text[n++] = ':';
            text[n++] = ':';
            // The loop's own increment makes the last step: for 2001:db8::1 the run starts at 2
            // with length 5, so i becomes 6 here and 7 at the next turn.
            i += bestLength - 1;
            continue;
        }
        // After "::" no further colon is due, as both were written with the run.
        if (n > 0 && text[n - 1] != ':')
            text[n++] = ':';
        n += HexText(Group(bytes, i), text + n);
    }
    text[n] = '\0';
    return n;
}

std::string Ip6Text(const Ip6Bytes& bytes)
{
    char text[kIp6TextSize];
    return std::string(text, Ip6Text(bytes, text));
}

bool ParseIp6(std::string_view text, Ip6Bytes& bytes)
{
    uint16_t groups[kGroups] = {};
    size_t count = 0;
    size_t gap = kGroups + 1; // the group index where "::" stands
    if (text.size() >= 2 && text[0] == ':' && text[1] == ':') {
        gap = 0;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == ':') {
        return false;
    }
    while (!text.empty()) {
        if (count == kGroups)
            return false;
        // A dotted IPv4 tail stands for the last two groups.
        const size_t colon = text.find(':');
        // With no colon left, the rest is the last part of the address, so a dot in it can only
        // belong to a dotted tail.
        if (colon == std::string_view::npos && text.find('.') != std::string_view::npos) {
            uint8_t four[4];
            if (count + 2 > kGroups || !ParseDottedQuad(text, four))
                return false;
            groups[count++] = uint16_t(four[0] << 8 | four[1]);
            groups[count++] = uint16_t(four[2] << 8 | four[3]);
            text = {};
            break;
        }
        size_t digits = 0;
        unsigned value = 0;
        for (unsigned digit = 0; digits < text.size() && IsHex(text[digits], digit); ++digits)
            value = value << 4 | digit;
        // value may have wrapped on a longer run, but such a run is refused here before value is
        // used.
        if (digits == 0 || digits > 4)
            return false;
        groups[count++] = uint16_t(value);
        text.remove_prefix(digits);
        if (text.empty())
            break;
        if (text[0] != ':')
            return false;
        text.remove_prefix(1);
        if (!text.empty() && text[0] == ':') {
            // A gap within range means that "::" was already seen; a second one would leave the
            // lengths of both runs open.
            if (gap <= kGroups)
                return false;
            gap = count;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return false; // a trailing single colon
        }
    }
    if (gap <= kGroups) {
        // "::" stands for at least one zero group.
        if (count >= kGroups)
            return false;
        const size_t zeros = kGroups - count;
        // Moves the groups after the gap to the end, last one first because the ranges can
        // overlap. For "fe80::1", count is 2, gap 1 and zeros 6: group 1 moves to 7, then groups 1
        // to 6 are cleared.
        for (size_t i = count; i-- > gap;)
            groups[i + zeros] = groups[i];
        for (size_t i = gap; i < gap + zeros; ++i)
            groups[i] = 0;
    } else if (count != kGroups) {
        return false;
    }
    for (size_t i = 0; i < kGroups; ++i) {
        bytes[2 * i] = uint8_t(groups[i] >> 8);
        bytes[2 * i + 1] = uint8_t(groups[i]);
    }
    return true;
}

} // namespace corvale
