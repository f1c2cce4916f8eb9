// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/IcmpDatagram.h"

#include <cstring>

namespace corvale {

namespace {

constexpr size_t kIcmpHeaderSize = 8;
constexpr size_t kMinIpHeaderSize = 20;
constexpr size_t kIpProtocolOffset = 9;
constexpr size_t kIpSourceOffset = 12;
constexpr uint8_t kProtocolIcmp = 1;
constexpr size_t kIdentifierOffset = 4;
constexpr size_t kSequenceOffset = 6;
constexpr size_t kTimeStampOffset = 8;
constexpr size_t kChecksumOffset = 2;
constexpr size_t kIp6HeaderSize = 40;
constexpr size_t kIp6NextHeaderOffset = 6;
constexpr uint8_t kIpVersion6 = 6;
constexpr uint8_t kNextHeaderIcmp6 = 58;
constexpr int kAnyCode = -1;

// ICMPv6 messages (RFC 4443) against the ICMPv4 ones of the same meaning (RFC 792, RFC 1812); the
// first row that matches counts.
struct Icmp6Mapping
{
    uint8_t type;
    int code; // kAnyCode: every code left
    Icmp4Numbering as4;
};
constexpr Icmp6Mapping kIcmp6Mappings[] = {
    {kIcmp6EchoReply, kAnyCode, {kIcmpEchoReply, 0}},
    {kIcmp6Unreachable, 0, {kIcmpUnreachable, 0}},  // no route: net unreachable
    {kIcmp6Unreachable, 1, {kIcmpUnreachable, 13}}, // administratively prohibited
    {kIcmp6Unreachable, 2, {kIcmpUnreachable, 0}},  // beyond the source's scope: no route for it
    {kIcmp6Unreachable, 3, {kIcmpUnreachable, 1}},  // address unreachable: host unreachable
    {kIcmp6Unreachable, 4, {kIcmpUnreachable, 3}},  // port unreachable
    {kIcmp6Unreachable, 5, {kIcmpUnreachable, 13}}, // source address failed a policy
    {kIcmp6Unreachable, 6, {kIcmpUnreachable, 13}}, // reject route
    {kIcmp6Unreachable, 7, {kIcmpUnreachable, 5}},  // error in the source routing header
    // Later codes (headers too long, ...) claim no cause that ICMPv4 knows: the host is not reached.
    {kIcmp6Unreachable, kAnyCode, {kIcmpUnreachable, 1}},
    {kIcmp6PacketTooBig, kAnyCode, {kIcmpUnreachable, 4}},  // fragmentation needed and DF set
    {kIcmp6TimeExceeded, 1, {kIcmpTimeExceeded, 1}},        // fragment reassembly
    {kIcmp6TimeExceeded, kAnyCode, {kIcmpTimeExceeded, 0}}, // hop limit
    {kIcmp6ParameterProblem, kAnyCode, {kIcmpParameterProblem, 0}},
};

uint16_t ReadLe16(const uint8_t* p)
{
    // Put together byte by byte, so the result is the same on any host: 0x34 then 0x12 gives
    // 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void WriteLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// The IP header length of a datagram that holds at least a minimal header, or 0 when the length
// field is below the minimum or runs past the bytes.
size_t IpHeaderLength(const uint8_t* ip, size_t length)
{
    // Must come before ip[0] is read. Callers rely on it too: a nonzero result means at least 20
    // bytes are there, so the protocol and source fields can be read.
    if (length < kMinIpHeaderSize)
        return 0;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20, while 0x44 gives 16 and is
    // refused.
    const size_t h = static_cast<size_t>(ip[0] & 0x0F) * 4;
    return h >= kMinIpHeaderSize && h <= length ? h : 0;
}

bool IsErrorReport(uint8_t type)
{
    switch (type) {
    case kIcmpUnreachable:
    case kIcmpSourceQuench:
    case kIcmpRedirect:
    case kIcmpTimeExceeded:
    case kIcmpParameterProblem:
        return true;
    default:
        return false;
    }
}

bool IsError6Report(uint8_t type)
{
    return type >= kIcmp6Unreachable && type <= kIcmp6ParameterProblem;
}

// The quoted start of an echo request of ours, its whole ICMP header within the bytes.
bool QuotesOurEcho(const uint8_t* echo, size_t length, uint16_t identifier, uint8_t requestType)
{
    return length >= kIcmpHeaderSize && echo[0] == requestType &&
           ReadLe16(echo + kIdentifierOffset) == identifier;
}

IcmpAnswer Answer6(uint8_t type, uint8_t code, const IpAddress& source)
{
    const Icmp4Numbering as4 = Icmp6AsIcmp4(type, code);
    return {as4.type, as4.code, source};
}

void BuildEchoOf(uint8_t type, uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence,
                 uint32_t timeStamp)
{
    std::memset(buffer + kEchoHeaderSize, kEchoDataByte, length - kEchoHeaderSize);
    buffer[0] = type;
    buffer[1] = 0;
    WriteLe16(buffer + kChecksumOffset, 0);
    WriteLe16(buffer + kIdentifierOffset, identifier);
    WriteLe16(buffer + kSequenceOffset, sequence);
    WriteLe16(buffer + kTimeStampOffset, static_cast<uint16_t>(timeStamp & 0xFFFF));
    WriteLe16(buffer + kTimeStampOffset + 2, static_cast<uint16_t>(timeStamp >> 16));
}

// An ICMP message (header first) from source: our echo reply, or a report quoting our request in
// an embedded IP datagram.
std::optional<IcmpAnswer> ParseIcmp(const uint8_t* icmp, size_t length, const IpAddress& source,
                                    uint16_t identifier)
{
    if (length < kIcmpHeaderSize)
        return std::nullopt;
    const IcmpAnswer answer{icmp[0], icmp[1], source};
    if (answer.type == kIcmpEchoReply)
        return ReadLe16(icmp + kIdentifierOffset) == identifier ? std::optional(answer) : std::nullopt;
    if (!IsErrorReport(answer.type))
        return std::nullopt; // our own requests on loopback, and the rest of the host's ICMP
    const uint8_t* embedded = icmp + kIcmpHeaderSize;
    const size_t embeddedLength = length - kIcmpHeaderSize;
    const size_t h2 = IpHeaderLength(embedded, embeddedLength);
    if (h2 == 0 || embedded[kIpProtocolOffset] != kProtocolIcmp)
        return std::nullopt;
    return QuotesOurEcho(embedded + h2, embeddedLength - h2, identifier, kIcmpEchoRequest)
               ? std::optional(answer)
               : std::nullopt;
}

} // namespace

uint16_t Checksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += ReadLe16(bytes + i);
    // The odd byte counts as the low half of a pair: 01 02 03 sums to 0x0201 + 0x03 = 0x0204, and
    // the result is 0xFDFB.
    if (i < length)
        sum += bytes[i];
    // Folds the carries back into the low 16 bits. The second fold is needed because the first can
    // carry again: 0x1FFFF becomes 0x10000, then 1.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum = (sum >> 16) + (sum & 0xFFFF);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

void BuildEcho(uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence, uint32_t timeStamp)
{
    BuildEchoOf(kIcmpEchoRequest, buffer, length, identifier, sequence, timeStamp);
    WriteLe16(buffer + kChecksumOffset, Checksum(buffer, length));
}

void BuildEcho6(uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence, uint32_t timeStamp)
{
    BuildEchoOf(kIcmp6EchoRequest, buffer, length, identifier, sequence, timeStamp);
}

Icmp4Numbering Icmp6AsIcmp4(uint8_t type, uint8_t code)
{
    for (const Icmp6Mapping& m : kIcmp6Mappings)
        if (m.type == type && (m.code == kAnyCode || m.code == code))
            return m.as4;
    return {type, code}; // no ICMPv4 twin: the message text calls it an invalid type
}

std::optional<IcmpAnswer> ParseReply(const uint8_t* bytes, size_t length, uint16_t identifier)
{
    const size_t h = IpHeaderLength(bytes, length);
    if (h == 0)
        return std::nullopt;
    uint32_t source = 0;
    std::memcpy(&source, bytes + kIpSourceOffset, sizeof source);
    return ParseIcmp(bytes + h, length - h, IpAddress::V4(source), identifier);
}

std::optional<IcmpAnswer> ParseReply6(const uint8_t* bytes, size_t length, const IpAddress& source,
                                      uint16_t identifier)
{
    if (length < kIcmpHeaderSize)
        return std::nullopt;
    const uint8_t type = bytes[0];
    const IcmpAnswer answer = Answer6(type, bytes[1], source);
    if (type == kIcmp6EchoReply)
        return ReadLe16(bytes + kIdentifierOffset) == identifier ? std::optional(answer) : std::nullopt;
    if (!IsError6Report(type))
        return std::nullopt; // our own requests on loopback, and the rest of the host's ICMPv6
    const uint8_t* quoted = bytes + kIcmpHeaderSize;
    const size_t quotedLength = length - kIcmpHeaderSize;
    if (quotedLength < kIp6HeaderSize || (quoted[0] >> 4) != kIpVersion6 ||
        quoted[kIp6NextHeaderOffset] != kNextHeaderIcmp6)
        return std::nullopt;
    return QuotesOurEcho(quoted + kIp6HeaderSize, quotedLength - kIp6HeaderSize, identifier,
                         kIcmp6EchoRequest)
               ? std::optional(answer)
               : std::nullopt;
}

IpAddress ToIpAddress(const IcmpAddress& address)
{
    if (address.family == IcmpFamily::V6)
        return IpAddress::V6(address.bytes);
    uint32_t value = 0;
    std::memcpy(&value, address.bytes, sizeof value);
    return IpAddress::V4(value);
}

std::optional<IcmpAnswer> ParseReceived(const IcmpReceived& received, const uint8_t* bytes,
                                        uint16_t identifier)
{
    const bool v6 = received.source.family == IcmpFamily::V6;
    const IpAddress source = ToIpAddress(received.source);
    switch (received.form) {
    case IcmpReceived::Form::IpDatagram:
        return ParseReply(bytes, received.length, identifier);
    case IcmpReceived::Form::IcmpMessage:
        return v6 ? ParseReply6(bytes, received.length, source, identifier)
                  : ParseIcmp(bytes, received.length, source, identifier);
    case IcmpReceived::Form::ErrorReport:
        if (v6) {
            if (!IsError6Report(received.type) ||
                !QuotesOurEcho(bytes, received.length, identifier, kIcmp6EchoRequest))
                return std::nullopt;
            return Answer6(received.type, received.code, source);
        }
        if (!IsErrorReport(received.type) ||
            !QuotesOurEcho(bytes, received.length, identifier, kIcmpEchoRequest))
            return std::nullopt;
        return IcmpAnswer{received.type, received.code, source};
    case IcmpReceived::Form::LocalError:
        break;
    }
    return std::nullopt;
}

} // namespace corvale
