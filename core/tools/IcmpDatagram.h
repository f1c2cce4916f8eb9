#pragma once

#include "platform/IcmpSocket.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvale {

// The ICMP echo messages on the wire: the request this program sends and the answers it takes.
// Multi-byte fields that the program fills are written least significant byte first; an identifier
// is compared as the two bytes at its place read the same way.

inline constexpr uint8_t kIcmpEchoReply = 0;
inline constexpr uint8_t kIcmpUnreachable = 3;
inline constexpr uint8_t kIcmpSourceQuench = 4;
inline constexpr uint8_t kIcmpRedirect = 5;
inline constexpr uint8_t kIcmpEchoRequest = 8;
inline constexpr uint8_t kIcmpTimeExceeded = 11;
inline constexpr uint8_t kIcmpParameterProblem = 12;

// Header (type, code, checksum, identifier, sequence) and time stamp before the data.
inline constexpr size_t kEchoHeaderSize = 12;
inline constexpr uint8_t kEchoDataByte = 0x48;

// The Internet checksum (RFC 1071) of length bytes; an odd last byte pairs with a zero byte. Stored
// at its place (least significant byte first) it makes the message sum to all ones.
uint16_t Checksum(const uint8_t* bytes, size_t length);

// An echo request of length bytes (at least kEchoHeaderSize): data bytes of 0x48 after the header.
void BuildEcho(uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence, uint32_t timeStamp);

// What an accepted message says.
struct IcmpAnswer
{
    uint8_t type = 0;
    uint8_t code = 0;
    uint32_t source = 0; // IPv4, network order
};

// A whole IP datagram as a raw socket receives it: an echo reply carrying the identifier, or an error
// report (unreachable, time exceeded, ...) that quotes an echo request carrying it. Every field is
// read only when the received length holds it; anything else is not ours.
std::optional<IcmpAnswer> ParseReply(const uint8_t* bytes, size_t length, uint16_t identifier);

// What the ICMP datagram socket gives: a message without its IP header (echo replies) or a report
// from its error queue, whose bytes are the start of the request it answers.
std::optional<IcmpAnswer> ParseReceived(const IcmpReceived& received, const uint8_t* bytes,
                                        uint16_t identifier);

} // namespace corvale
