// SPDX-License-Identifier: GPL-3.0-or-later
// The echo answers the ICMP sockets receive: no field is read past the received length (the input
// lies in a buffer of exactly its size), an accepted message is an echo reply or an error report
// from the datagram's source, and the datagram socket's form of a message (its IP header stripped)
// gets the raw socket's verdict. The input is also read as an ICMPv6 message (both IPv6 sockets
// strip the header): accepted only as our echo reply, or as an error report quoting a fixed IPv6
// header and our echo request, in the ICMPv4 numbering of its mapping.
#include "FuzzCheck.h"
#include "core/tools/IcmpDatagram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

using namespace corvale;

namespace {

constexpr uint16_t kIdentifier = 0x3412; // on the wire: 12 34
constexpr size_t kMinIpHeader = 20;
// An ICMPv6 report's quoted echo request: after its own 8 bytes and the 40 of the IPv6 header.
constexpr size_t kQuotedEcho6 = 48;

bool Same(const std::optional<IcmpAnswer>& a, const std::optional<IcmpAnswer>& b)
{
    return a.has_value() == b.has_value() &&
           (!a || (a->type == b->type && a->code == b->code && a->source == b->source));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    if (size > 0)
        std::memcpy(exact.get(), data, size);
    const uint8_t* bytes = exact.get();

    const std::optional<IcmpAnswer> raw = ParseReply(bytes, size, kIdentifier);
    IcmpReceived received;
    received.form = IcmpReceived::Form::IpDatagram;
    received.length = size;
    FUZZ_CHECK(Same(raw, ParseReceived(received, bytes, kIdentifier)));

    const size_t h = size >= kMinIpHeader ? static_cast<size_t>(bytes[0] & 0x0F) * 4 : 0;
    if (raw) {
        FUZZ_CHECK(h >= kMinIpHeader && size >= h + 8);
        uint32_t source = 0;
        std::memcpy(&source, bytes + 12, sizeof source);
        FUZZ_CHECK(raw->source == IpAddress::V4(source) && raw->type == bytes[h] &&
                   raw->code == bytes[h + 1]);
        FUZZ_CHECK(raw->type == kIcmpEchoReply || raw->type == kIcmpUnreachable ||
                   raw->type == kIcmpTimeExceeded || raw->type == kIcmpSourceQuench ||
                   raw->type == kIcmpRedirect || raw->type == kIcmpParameterProblem);
        if (raw->type == kIcmpEchoReply)
            FUZZ_CHECK(bytes[h + 4] == (kIdentifier & 0xFF) && bytes[h + 5] == (kIdentifier >> 8));
    }
    if (h >= kMinIpHeader && h <= size) {
        // The same message as the datagram socket hands it over, in a buffer of its own size.
        const size_t length = size - h;
        const std::unique_ptr<uint8_t[]> message(new uint8_t[length]);
        if (length > 0)
            std::memcpy(message.get(), bytes + h, length);
        IcmpReceived stripped;
        stripped.form = IcmpReceived::Form::IcmpMessage;
        stripped.length = length;
        std::memcpy(stripped.source.bytes, bytes + 12, 4);
        FUZZ_CHECK(Same(raw, ParseReceived(stripped, message.get(), kIdentifier)));
    }

    // The input as an error-queue report: type and code, then the quoted request.
    if (size >= 2) {
        IcmpReceived report;
        report.form = IcmpReceived::Form::ErrorReport;
        report.type = bytes[0];
        report.code = bytes[1];
        report.length = size - 2;
        const std::optional<IcmpAnswer> queued = ParseReceived(report, bytes + 2, kIdentifier);
        if (queued)
            FUZZ_CHECK(report.length >= 8 && bytes[2] == kIcmpEchoRequest && queued->type == report.type);
    }

    const IpAddress source6 =
        IpAddress::V6(Ip6Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    const std::optional<IcmpAnswer> v6 = ParseReply6(bytes, size, source6, kIdentifier);
    IcmpReceived message6;
    message6.form = IcmpReceived::Form::IcmpMessage;
    message6.length = size;
    message6.source.family = IcmpFamily::V6;
    std::copy(source6.bytes.begin(), source6.bytes.end(), message6.source.bytes);
    FUZZ_CHECK(Same(v6, ParseReceived(message6, bytes, kIdentifier)));
    if (v6) {
        FUZZ_CHECK(size >= 8 && v6->source == source6);
        FUZZ_CHECK((Icmp4Numbering{v6->type, v6->code}) == Icmp6AsIcmp4(bytes[0], bytes[1]));
        const size_t echo = bytes[0] == kIcmp6EchoReply ? 0 : kQuotedEcho6;
        FUZZ_CHECK(size >= echo + 8);
        if (echo != 0)
            FUZZ_CHECK(bytes[0] >= kIcmp6Unreachable && bytes[0] <= kIcmp6ParameterProblem &&
                       (bytes[8] >> 4) == 6 && bytes[14] == 58 && bytes[echo] == kIcmp6EchoRequest);
        FUZZ_CHECK(bytes[echo + 4] == (kIdentifier & 0xFF) && bytes[echo + 5] == (kIdentifier >> 8));
    }
    if (size >= 2) {
        IcmpReceived report6;
        report6.form = IcmpReceived::Form::ErrorReport;
        report6.source.family = IcmpFamily::V6;
        report6.type = bytes[0];
        report6.code = bytes[1];
        report6.length = size - 2;
        const std::optional<IcmpAnswer> queued = ParseReceived(report6, bytes + 2, kIdentifier);
        if (queued)
            FUZZ_CHECK(report6.length >= 8 && bytes[2] == kIcmp6EchoRequest &&
                       (Icmp4Numbering{queued->type, queued->code}) == Icmp6AsIcmp4(bytes[0], bytes[1]));
    }
    return 0;
}
