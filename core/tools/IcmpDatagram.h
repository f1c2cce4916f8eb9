// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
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

// ICMPv6 (RFC 4443): the same echo layout under other type numbers, and four error reports.
inline constexpr uint8_t kIcmp6Unreachable = 1;
inline constexpr uint8_t kIcmp6PacketTooBig = 2;
inline constexpr uint8_t kIcmp6TimeExceeded = 3;
inline constexpr uint8_t kIcmp6ParameterProblem = 4;
inline constexpr uint8_t kIcmp6EchoRequest = 128;
inline constexpr uint8_t kIcmp6EchoReply = 129;

// Header (type, code, checksum, identifier, sequence) and time stamp before the data.
inline constexpr size_t kEchoHeaderSize = 12;
inline constexpr uint8_t kEchoDataByte = 0x48;

// The Internet checksum (RFC 1071) of length bytes; an odd last byte pairs with a zero byte. Stored
// at its place (least significant byte first) it makes the message sum to all ones.
uint16_t Checksum(const uint8_t* bytes, size_t length);

// An echo request of length bytes (at least kEchoHeaderSize): data bytes of 0x48 after the header.
void BuildEcho(uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence, uint32_t timeStamp);
// The ICMPv6 echo request of the same layout. Its checksum covers a pseudo-header of addresses
// that only the kernel knows, so it is left 0 for the kernel to fill (both socket kinds do).
void BuildEcho6(uint8_t* buffer, size_t length, uint16_t identifier, uint16_t sequence, uint32_t timeStamp);

// A type and code in ICMPv4 numbering.
struct Icmp4Numbering
{
    uint8_t type = 0;
    uint8_t code = 0;
    bool operator==(const Icmp4Numbering&) const = default;
};

// An ICMPv6 echo reply or error report as the ICMPv4 message of the same meaning: the tools' message
// texts and the tracer's end test know only the ICMPv4 numbers. Codes without an ICMPv4 twin take
// the nearest general one.
Icmp4Numbering Icmp6AsIcmp4(uint8_t type, uint8_t code);

// What an accepted message says; type and code in ICMPv4 numbering for either family.
struct IcmpAnswer
{
    uint8_t type = 0;
    uint8_t code = 0;
    IpAddress source;
};

// A whole IP datagram as a raw socket receives it: an echo reply carrying the identifier, or an error
// report (unreachable, time exceeded, ...) that quotes an echo request carrying it. Every field is
// read only when the received length holds it; anything else is not ours.
std::optional<IcmpAnswer> ParseReply(const uint8_t* bytes, size_t length, uint16_t identifier);

// An ICMPv6 message (no IP header: both IPv6 socket kinds strip it) from source: an echo reply
// carrying the identifier, or an error report whose quoted IPv6 header (without extension headers,
// as our requests go) is followed by an echo request carrying it.
std::optional<IcmpAnswer> ParseReply6(const uint8_t* bytes, size_t length, const IpAddress& source,
                                      uint16_t identifier);

// The socket's form of an address as the core's (the scope of a link-local one dropped).
IpAddress ToIpAddress(const IcmpAddress& address);

// What the ICMP socket gives, in its source's family: a whole IPv4 datagram (raw IPv4 socket), a
// message without its IP header (the datagram sockets, the raw IPv6 socket), or a report from the
// error queue, whose bytes are the start of the request it answers.
std::optional<IcmpAnswer> ParseReceived(const IcmpReceived& received, const uint8_t* bytes,
                                        uint16_t identifier);

} // namespace corvale
