/*
 * Builds ICMP echo requests and decides whether received bytes answer one of them. BuildEcho fills
 * the caller's buffer and seals it with Checksum. On the way in, ParseReceived sorts by the form
 * of what arrived: a whole IP datagram goes through ParseReply, which strips the IP header, a bare
 * message goes straight to ParseIcmp, and an error report is checked here. The caller's identifier
 * ties an answer to a request, and an empty optional means the bytes are to be passed over.
 * Nothing is kept between calls.
 */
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

// The quoted start of an echo request of ours, its whole ICMP header within the bytes.
bool QuotesOurEcho(const uint8_t* echo, size_t length, uint16_t identifier)
{
    // The length test stands first because the reads after it reach up to byte 5.
    return length >= kIcmpHeaderSize && echo[0] == kIcmpEchoRequest &&
           ReadLe16(echo + kIdentifierOffset) == identifier;
}

// An ICMP message (header first) from source: our echo reply, or a report quoting our request in
// an embedded IP datagram.
std::optional<IcmpAnswer> ParseIcmp(const uint8_t* icmp, size_t length, uint32_t source, uint16_t identifier)
{
    if (length < kIcmpHeaderSize)
        return std::nullopt;
    const IcmpAnswer answer{icmp[0], icmp[1], source};
    if (answer.type == kIcmpEchoReply)
        return ReadLe16(icmp + kIdentifierOffset) == identifier ? std::optional(answer) : std::nullopt;
    if (!IsErrorReport(answer.type))
        return std::nullopt; // our own requests on loopback, and the rest of the host's ICMP
    // A report has its own 8-byte header, then the quoted IP header, then the start of the quoted
    // request. With a 20-byte quoted IP header, that takes at least 8 + 20 + 8 = 36 bytes to be
    // accepted.
    const uint8_t* embedded = icmp + kIcmpHeaderSize;
    const size_t embeddedLength = length - kIcmpHeaderSize;
    const size_t h2 = IpHeaderLength(embedded, embeddedLength);
    if (h2 == 0 || embedded[kIpProtocolOffset] != kProtocolIcmp)
        return std::nullopt;
    // The answer keeps the report's own type, code and sender, not those of the quoted request.
    return QuotesOurEcho(embedded + h2, embeddedLength - h2, identifier) ? std::optional(answer)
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
    std::memset(buffer + kEchoHeaderSize, kEchoDataByte, length - kEchoHeaderSize);
    buffer[0] = kIcmpEchoRequest;
    buffer[1] = 0;
    // The sum runs over this field too, so it has to be zero until the real checksum is stored.
    WriteLe16(buffer + kChecksumOffset, 0);
    WriteLe16(buffer + kIdentifierOffset, identifier);
    WriteLe16(buffer + kSequenceOffset, sequence);
    // The low half goes first, so the four bytes at 8 to 11 are least significant first, like the
    // other fields.
    WriteLe16(buffer + kTimeStampOffset, static_cast<uint16_t>(timeStamp & 0xFFFF));
    WriteLe16(buffer + kTimeStampOffset + 2, static_cast<uint16_t>(timeStamp >> 16));
    // Has to stay last: a byte changed after this would no longer match the sum.
    WriteLe16(buffer + kChecksumOffset, Checksum(buffer, length));
}

std::optional<IcmpAnswer> ParseReply(const uint8_t* bytes, size_t length, uint16_t identifier)
{
    const size_t h = IpHeaderLength(bytes, length);
    if (h == 0)
        return std::nullopt;
    uint32_t source = 0;
    // Copied without swapping, so the address stays in network order as IcmpAnswer wants it;
    // memcpy also works at an unaligned place.
    std::memcpy(&source, bytes + kIpSourceOffset, sizeof source);
    return ParseIcmp(bytes + h, length - h, source, identifier);
}

std::optional<IcmpAnswer> ParseReceived(const IcmpReceived& received, const uint8_t* bytes,
                                        uint16_t identifier)
{
    switch (received.form) {
    case IcmpReceived::Form::IpDatagram:
        return ParseReply(bytes, received.length, identifier);
    case IcmpReceived::Form::IcmpMessage:
        return ParseIcmp(bytes, received.length, received.source, identifier);
    case IcmpReceived::Form::ErrorReport:
        // Here type, code and source come from the received record, and the bytes begin at the
        // quoted ICMP header, with no IP header to skip.
        if (!IsErrorReport(received.type) || !QuotesOurEcho(bytes, received.length, identifier))
            return std::nullopt;
        return IcmpAnswer{received.type, received.code, received.source};
    case IcmpReceived::Form::LocalError:
        break;
    }
    return std::nullopt;
}

} // namespace corvale
