// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/IcmpDatagram.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace corvale;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kOurId = 0x3412; // on the wire: 12 34
// Differs from our identifier in one bit of the first wire byte (13 34 against 12 34), so a
// comparison of the second byte alone would wrongly accept it.
constexpr uint16_t kForeignId = 0x3413;
// 192.0.2.7 and 198.51.100.1 as they lie in a datagram.
const Bytes kHost = {192, 0, 2, 7};
const Bytes kRouter = {198, 51, 100, 1};
const Bytes kUs = {10, 0, 0, 1};

IpAddress Address(const Bytes& a)
{
    return IpAddress::V4(static_cast<uint32_t>(a[0] | (a[1] << 8) | (a[2] << 16) | (a[3] << 24)));
}

// The socket's form of an address, as IcmpSocket hands it over.
IcmpAddress SocketForm(const IpAddress& a)
{
    IcmpAddress s;
    s.family = a.IsV6() ? IcmpFamily::V6 : IcmpFamily::V4;
    std::copy(a.bytes.begin(), a.bytes.end(), s.bytes);
    return s;
}

// An IPv4 header with optionWords 4-byte words of options (no-operation bytes); its length fields
// say what the header holds, the rest of the datagram is not counted.
Bytes IpHeader(const Bytes& from, const Bytes& to, int optionWords = 0, uint8_t protocol = 1)
{
    // The fill value 1 is the no-operation option, and it also stays in the fields not set below.
    // The total length thus reads 0x0101, or 257, whatever the datagram's real size.
    Bytes h(20 + 4 * static_cast<size_t>(optionWords), 1);
    // Version 4 sits in the high half and the header length in words in the low half: 3 option
    // words give 0x48, 32 bytes. At most 10 words fit (0x4F, 60 bytes); an eleventh would spill
    // into the version.
    h[0] = static_cast<uint8_t>(0x40 | (5 + optionWords));
    h[1] = 0;
    h[8] = 64;
    h[9] = protocol;
    std::copy(from.begin(), from.end(), h.begin() + 12);
    std::copy(to.begin(), to.end(), h.begin() + 16);
    return h;
}

Bytes Echo(uint8_t type, uint16_t id, uint16_t sequence, size_t dataSize = 8)
{
    Bytes e(kEchoHeaderSize + dataSize);
    BuildEcho(e.data(), e.size(), id, sequence, 0x01020304);
    // Set after BuildEcho has computed the checksum for a request, so with another type the
    // checksum no longer matches. The replies accepted below carry such a checksum.
    e[0] = type;
    return e;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Works on its own copy, so the datagrams shared between cases stay whole.
Bytes Cut(Bytes b, size_t length)
{
    b.resize(length);
    return b;
}

// A report from the router quoting the request we sent to the host.
Bytes Report(uint8_t type, uint8_t code, uint16_t quotedId, int outerOptions = 0, int innerOptions = 0,
             uint8_t quotedProtocol = 1)
{
    // Without options the parts take 20 + 8 + 20 + 20 bytes: the quoted IP header starts at offset
    // 28, the quoted ICMP header at 48 and its identifier at 52. The cuts and patches in
    // ParseCases count on these offsets; an option word shifts what follows it by 4.
    return Cat({IpHeader(kRouter, kUs, outerOptions), Bytes{type, code, 0, 0, 0, 0, 0, 0},
                IpHeader(kUs, kHost, innerOptions, quotedProtocol), Echo(kIcmpEchoRequest, quotedId, 9)});
}

struct ParseCase
{
    std::string name;
    Bytes datagram;
    std::optional<IcmpAnswer> expected;
};

std::vector<ParseCase> ParseCases()
{
    const IcmpAnswer reply{kIcmpEchoReply, 0, Address(kHost)};
    // The source of a report is the router in the outer header, not the host the quoted request
    // went to.
    const IcmpAnswer exceeded{kIcmpTimeExceeded, 0, Address(kRouter)};
    const IcmpAnswer unreachable{kIcmpUnreachable, 1, Address(kRouter)};
    const Bytes ourReply = Cat({IpHeader(kHost, kUs), Echo(kIcmpEchoReply, kOurId, 5)});
    const Bytes exceededReport = Report(kIcmpTimeExceeded, 0, kOurId);
    // The lengths are chosen so that one particular check has to refuse. The 64 data bytes make
    // the own request and the type 13 message 96 bytes long, more than a report needs, so only
    // their type rules them out. The cuts to 60 and 70 both pass a fixed minimum of 56: in the
    // first the inner header would end at 28 + 60 = 88, in the second the outer header and the
    // ICMP header use up 68 bytes and leave 2.
    return {
        {"EchoReplyOurId", ourReply, reply},
        {"EchoReplyAnySequence", Cat({IpHeader(kHost, kUs), Echo(kIcmpEchoReply, kOurId, 0xFFFF)}), reply},
        {"EchoReplyNoData", Cat({IpHeader(kHost, kUs), Echo(kIcmpEchoReply, kOurId, 1, 0)}), reply},
        {"EchoReplyWithIpOptions", Cat({IpHeader(kHost, kUs, 3), Echo(kIcmpEchoReply, kOurId, 5)}), reply},
        {"EchoReplyForeignId", Cat({IpHeader(kHost, kUs), Echo(kIcmpEchoReply, kForeignId, 5)}),
         std::nullopt},
        // On loopback a raw socket sees the request it sent itself.
        {"OwnEchoRequest", Cat({IpHeader(kUs, kUs), Echo(kIcmpEchoRequest, kOurId, 5, 64)}), std::nullopt},
        {"OtherIcmpType", Cat({IpHeader(kHost, kUs), Echo(13, kOurId, 5, 64)}), std::nullopt},
        {"TimeExceeded", exceededReport, exceeded},
        {"TimeExceededForeignId", Report(kIcmpTimeExceeded, 0, kForeignId), std::nullopt},
        {"Unreachable", Report(kIcmpUnreachable, 1, kOurId), unreachable},
        {"UnreachableOuterOptions", Report(kIcmpUnreachable, 1, kOurId, 2), unreachable},
        {"UnreachableInnerOptions", Report(kIcmpUnreachable, 1, kOurId, 0, 10), unreachable},
        {"TimeExceededBothOptions", Report(kIcmpTimeExceeded, 0, kOurId, 1, 1), exceeded},
        // A quoted UDP datagram whose bytes at the identifier's place happen to match.
        {"ReportQuotingUdp", Report(kIcmpUnreachable, 3, kOurId, 0, 0, 17), std::nullopt},
        // The whole quoted ICMP header is needed: 56 bytes without options, more with them.
        {"ReportOfMinimumLength", Cut(exceededReport, 56), exceeded},
        {"ReportShorterThan56", Cut(exceededReport, 55), std::nullopt},
        {"ReportCutInQuotedIdentifier", Cut(exceededReport, 53), std::nullopt},
        {"ReportShorterThanItsInnerOptions", Cut(Report(kIcmpTimeExceeded, 0, kOurId, 0, 10), 60),
         std::nullopt},
        {"ReportShorterThanItsOuterOptions", Cut(Report(kIcmpTimeExceeded, 0, kOurId, 10), 70), std::nullopt},
        {"ReportQuotingNoIpHeader", Cut(exceededReport, 30), std::nullopt},
        {"Empty", {}, std::nullopt},
        {"ShorterThanIpHeader", Cut(ourReply, 19), std::nullopt},
        {"IpHeaderOnly", Cut(ourReply, 20), std::nullopt},
        {"CutInIcmpHeader", Cut(ourReply, 27), std::nullopt},
        {"EchoReplyHeaderOnly", Cut(ourReply, 28), reply},
        // Header length fields that lie: below the minimum, or beyond the bytes received.
        {"IpHeaderLengthTooSmall",
         [&] {
             Bytes b = ourReply;
             // Four words, 16 bytes, where an IPv4 header has at least 20.
             b[0] = 0x44;
             return b;
         }(),
         std::nullopt},
        {"IpHeaderLengthPastEnd",
         [&] {
             Bytes b = Cut(ourReply, 40);
             // Claims 60 bytes of header in a datagram of 40.
             b[0] = 0x4F;
             return b;
         }(),
         std::nullopt},
        {"InnerHeaderLengthPastEnd",
         [&] {
             Bytes b = exceededReport;
             // Offset 28 is the first byte of the quoted IP header; 28 + 60 = 88 lies past the 68
             // bytes present.
             b[28] = 0x4F;
             return b;
         }(),
         std::nullopt},
        {"InnerHeaderLengthTooSmall",
         [&] {
             Bytes b = exceededReport;
             b[28] = 0x41;
             return b;
         }(),
         std::nullopt},
    };
}

class ParseReplyTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseReplyTest, AcceptsOnlyWhatAnswersOurRequest)
{
    const ParseCase& c = GetParam();
    // Copied to a buffer of exactly its length, so that a read past the end shows under ASan.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.datagram.size() + 1]);
    std::copy(c.datagram.begin(), c.datagram.end(), exact.get());
    const std::optional<IcmpAnswer> got =
        ParseReply(c.datagram.empty() ? nullptr : exact.get(), c.datagram.size(), kOurId);
    // Has to end the test on a mismatch: the comparisons below read c.expected, which holds a
    // value only if this passed.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->type, c.expected->type);
        EXPECT_EQ(got->code, c.expected->code);
        EXPECT_EQ(got->source, c.expected->source);
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Datagrams, ParseReplyTest, testing::ValuesIn(ParseCases()),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// ICMPv6 messages as both IPv6 socket kinds hand them over: no IP header of their own. The sources
// are 2001:db8::7 (the host) and 2001:db8:1::1 (a router).
IpAddress Address6(uint16_t lastGroup, uint16_t secondGroup = 0)
{
    Ip6Bytes b{0x20, 0x01, 0x0d, 0xb8};
    b[4] = static_cast<uint8_t>(secondGroup >> 8);
    b[5] = static_cast<uint8_t>(secondGroup & 0xFF);
    b[14] = static_cast<uint8_t>(lastGroup >> 8);
    b[15] = static_cast<uint8_t>(lastGroup & 0xFF);
    return IpAddress::V6(b);
}
const IpAddress kHost6 = Address6(7);
const IpAddress kRouter6 = Address6(1, 1);
const IpAddress kUs6 = Address6(1);

// A fixed IPv6 header (40 bytes) from one address to another, nextHeader naming what follows.
Bytes Ip6Header(const IpAddress& from, const IpAddress& to, uint8_t nextHeader = 58, uint8_t version = 6)
{
    Bytes h(40, 0);
    h[0] = static_cast<uint8_t>(version << 4);
    h[6] = nextHeader;
    h[7] = 64;
    std::copy(from.bytes.begin(), from.bytes.end(), h.begin() + 8);
    std::copy(to.bytes.begin(), to.bytes.end(), h.begin() + 24);
    return h;
}

Bytes Echo6(uint8_t type, uint16_t id, uint16_t sequence, size_t dataSize = 8)
{
    Bytes e(kEchoHeaderSize + dataSize);
    BuildEcho6(e.data(), e.size(), id, sequence, 0x01020304);
    e[0] = type;
    return e;
}

// A report quoting the request we sent to the host (or, with quoted, some other message).
Bytes Report6(uint8_t type, uint8_t code, const Bytes& quoted, uint8_t nextHeader = 58)
{
    return Cat({Bytes{type, code, 0, 0, 0, 0, 0, 0}, Ip6Header(kUs6, kHost6, nextHeader), quoted});
}
Bytes Report6(uint8_t type, uint8_t code, uint16_t quotedId = kOurId)
{
    return Report6(type, code, Echo6(kIcmp6EchoRequest, quotedId, 9));
}

struct Parse6Case
{
    std::string name;
    Bytes message;
    IpAddress source;
    std::optional<Icmp4Numbering> expected; // the answer's numbering; its source is the message's
};

std::vector<Parse6Case> Parse6Cases()
{
    const Icmp4Numbering reply{kIcmpEchoReply, 0};
    const Icmp4Numbering exceeded{kIcmpTimeExceeded, 0};
    const Bytes ourReply = Echo6(kIcmp6EchoReply, kOurId, 5);
    const Bytes exceededReport = Report6(kIcmp6TimeExceeded, 0);
    return {
        {"EchoReplyOurId", ourReply, kHost6, reply},
        {"EchoReplyAnySequence", Echo6(kIcmp6EchoReply, kOurId, 0xFFFF), kHost6, reply},
        {"EchoReplyHeaderOnly", Cut(ourReply, 8), kHost6, reply},
        {"EchoReplyForeignId", Echo6(kIcmp6EchoReply, kForeignId, 5), kHost6, std::nullopt},
        {"CutInIcmpHeader", Cut(ourReply, 7), kHost6, std::nullopt},
        {"Empty", {}, kHost6, std::nullopt},
        // The ICMPv4 numbers mean nothing here: type 0 is reserved in ICMPv6.
        {"Icmp4EchoReplyType", Echo6(kIcmpEchoReply, kOurId, 5), kHost6, std::nullopt},
        // On loopback a raw socket (unless filtered) sees the request it sent itself.
        {"OwnEchoRequest", Echo6(kIcmp6EchoRequest, kOurId, 5, 64), kUs6, std::nullopt},
        {"NeighbourSolicitation", Echo6(135, kOurId, 5), kRouter6, std::nullopt},
        {"TimeExceeded", exceededReport, kRouter6, exceeded},
        {"TimeExceededReassembly", Report6(kIcmp6TimeExceeded, 1), kRouter6,
         Icmp4Numbering{kIcmpTimeExceeded, 1}},
        {"TimeExceededForeignId", Report6(kIcmp6TimeExceeded, 0, kForeignId), kRouter6, std::nullopt},
        {"AddressUnreachable", Report6(kIcmp6Unreachable, 3), kRouter6, Icmp4Numbering{kIcmpUnreachable, 1}},
        {"NoRoute", Report6(kIcmp6Unreachable, 0), kRouter6, Icmp4Numbering{kIcmpUnreachable, 0}},
        {"PortUnreachable", Report6(kIcmp6Unreachable, 4), kHost6, Icmp4Numbering{kIcmpUnreachable, 3}},
        {"PacketTooBig", Report6(kIcmp6PacketTooBig, 0), kRouter6, Icmp4Numbering{kIcmpUnreachable, 4}},
        {"ParameterProblem", Report6(kIcmp6ParameterProblem, 1), kHost6,
         Icmp4Numbering{kIcmpParameterProblem, 0}},
        // Reports that quote something other than our echo request.
        {"ReportQuotingUdp", Report6(kIcmp6Unreachable, 4, Echo6(kIcmp6EchoRequest, kOurId, 9), 17), kHost6,
         std::nullopt},
        {"ReportQuotingEchoReply", Report6(kIcmp6TimeExceeded, 0, Echo6(kIcmp6EchoReply, kOurId, 9)),
         kRouter6, std::nullopt},
        {"ReportQuotingIcmp4EchoRequest", Report6(kIcmp6TimeExceeded, 0, Echo6(kIcmpEchoRequest, kOurId, 9)),
         kRouter6, std::nullopt},
        {"ReportQuotingAnIpv4Header",
         Cat({Bytes{kIcmp6TimeExceeded, 0, 0, 0, 0, 0, 0, 0}, Ip6Header(kUs6, kHost6, 58, 4),
              Echo6(kIcmp6EchoRequest, kOurId, 9)}),
         kRouter6, std::nullopt},
        // A report on the ICMPv4 type numbers is no ICMPv6 report.
        {"Icmp4TimeExceededType", Report6(kIcmpTimeExceeded, 0), kRouter6, std::nullopt},
        // The whole quoted echo header is needed: 8 + 40 + 8 bytes.
        {"ReportOfMinimumLength", Cut(exceededReport, 56), kRouter6, exceeded},
        {"ReportShorterThan56", Cut(exceededReport, 55), kRouter6, std::nullopt},
        {"ReportCutInQuotedIdentifier", Cut(exceededReport, 53), kRouter6, std::nullopt},
        {"ReportCutInQuotedIpv6Header", Cut(exceededReport, 47), kRouter6, std::nullopt},
        {"ReportHeaderOnly", Cut(exceededReport, 8), kRouter6, std::nullopt},
    };
}

class ParseReply6Test : public testing::TestWithParam<Parse6Case>
{
};

TEST_P(ParseReply6Test, AcceptsOnlyWhatAnswersOurRequest)
{
    const Parse6Case& c = GetParam();
    // In a buffer of exactly its length, so that a read past the end shows under ASan.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.message.size()]);
    std::copy(c.message.begin(), c.message.end(), exact.get());
    const std::optional<IcmpAnswer> got = ParseReply6(exact.get(), c.message.size(), c.source, kOurId);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ((Icmp4Numbering{got->type, got->code}), *c.expected);
        EXPECT_EQ(got->source, c.source);
    }
    // The socket's form of the same message gets the same verdict.
    IcmpReceived received;
    received.form = IcmpReceived::Form::IcmpMessage;
    received.length = c.message.size();
    received.source = SocketForm(c.source);
    const std::optional<IcmpAnswer> viaSocket = ParseReceived(received, exact.get(), kOurId);
    ASSERT_EQ(viaSocket.has_value(), c.expected.has_value());
    if (viaSocket) {
        EXPECT_EQ(viaSocket->source, c.source);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ParseReply6Test, testing::ValuesIn(Parse6Cases()),
                         [](const testing::TestParamInfo<Parse6Case>& info) { return info.param.name; });

// The IPv6 datagram socket's error queue: the kernel gives the report's ICMPv6 type and code and the
// start of our request; the answer is in ICMPv4 numbering, from the offender.
TEST(ParseReceivedTest, Ipv6ErrorQueueReportsAreMappedAndMustQuoteOurEchoRequest)
{
    const Bytes quoted = Echo6(kIcmp6EchoRequest, kOurId, 5);
    struct Case
    {
        const char* name;
        uint8_t type, code;
        Bytes bytes;
        std::optional<Icmp4Numbering> expected;
    };
    const Case cases[] = {
        {"time exceeded", kIcmp6TimeExceeded, 0, quoted, Icmp4Numbering{kIcmpTimeExceeded, 0}},
        {"address unreachable, header only", kIcmp6Unreachable, 3, Cut(quoted, 8),
         Icmp4Numbering{kIcmpUnreachable, 1}},
        {"reject route", kIcmp6Unreachable, 6, quoted, Icmp4Numbering{kIcmpUnreachable, 13}},
        {"cut in quoted header", kIcmp6Unreachable, 3, Cut(quoted, 7), std::nullopt},
        {"foreign request", kIcmp6TimeExceeded, 0, Echo6(kIcmp6EchoRequest, kForeignId, 5), std::nullopt},
        {"quoting an IPv4 echo request", kIcmp6TimeExceeded, 0, Echo6(kIcmpEchoRequest, kOurId, 5),
         std::nullopt},
        {"ICMPv4 type number", kIcmpTimeExceeded, 0, quoted, std::nullopt},
        {"not an error type", kIcmp6EchoReply, 0, quoted, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IcmpReceived received;
        received.form = IcmpReceived::Form::ErrorReport;
        received.length = c.bytes.size();
        received.source = SocketForm(kRouter6);
        received.type = c.type;
        received.code = c.code;
        const std::optional<IcmpAnswer> got = ParseReceived(received, c.bytes.data(), kOurId);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ((Icmp4Numbering{got->type, got->code}), *c.expected);
            EXPECT_EQ(got->source, kRouter6);
        }
    }
}

// Every ICMPv6 answer as the ICMPv4 message of the same meaning, for the message texts and the
// tracer's end test.
TEST(Icmp6AsIcmp4Test, EveryAnswerTakesItsIcmp4Twin)
{
    struct Case
    {
        uint8_t type6, code6;
        Icmp4Numbering expected;
    };
    const Case cases[] = {
        {129, 0, {0, 0}},   // echo reply
        {1, 0, {3, 0}},     // no route: net unreachable
        {1, 1, {3, 13}},    // administratively prohibited
        {1, 2, {3, 0}},     // beyond the scope of the source
        {1, 3, {3, 1}},     // address unreachable: host unreachable
        {1, 4, {3, 3}},     // port unreachable
        {1, 5, {3, 13}},    // source address failed a policy
        {1, 6, {3, 13}},    // reject route
        {1, 7, {3, 5}},     // error in the source routing header
        {1, 8, {3, 1}},     // a later code: the host is not reached
        {1, 255, {3, 1}},   //
        {2, 0, {3, 4}},     // packet too big: fragmentation needed
        {3, 0, {11, 0}},    // hop limit exceeded
        {3, 1, {11, 1}},    // fragment reassembly time exceeded
        {3, 2, {11, 0}},    //
        {4, 0, {12, 0}},    // parameter problem, any code
        {4, 1, {12, 0}},    //
        {4, 2, {12, 0}},    //
        {135, 0, {135, 0}}, // no twin: the text calls it an invalid type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type6) + "/" + std::to_string(c.code6));
        EXPECT_EQ(Icmp6AsIcmp4(c.type6, c.code6), c.expected);
    }
}

// The datagram socket's forms give the same verdicts as the raw socket's datagrams.
TEST(ParseReceivedTest, DatagramSocketFormsAnswerAsTheRawSocket)
{
    const Bytes reply = Echo(kIcmpEchoReply, kOurId, 5);
    const Bytes quoted = Echo(kIcmpEchoRequest, kOurId, 5);
    struct Case
    {
        const char* name;
        IcmpReceived::Form form;
        uint8_t type, code;
        Bytes bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"echo reply", IcmpReceived::Form::IcmpMessage, 0, 0, reply, true},
        {"foreign reply", IcmpReceived::Form::IcmpMessage, 0, 0, Echo(kIcmpEchoReply, kForeignId, 5), false},
        {"reply cut in header", IcmpReceived::Form::IcmpMessage, 0, 0, Cut(reply, 7), false},
        {"time exceeded", IcmpReceived::Form::ErrorReport, kIcmpTimeExceeded, 0, quoted, true},
        {"unreachable, header only", IcmpReceived::Form::ErrorReport, kIcmpUnreachable, 1, Cut(quoted, 8),
         true},
        {"report cut in quoted header", IcmpReceived::Form::ErrorReport, kIcmpUnreachable, 1, Cut(quoted, 7),
         false},
        {"report of foreign request", IcmpReceived::Form::ErrorReport, kIcmpTimeExceeded, 0,
         Echo(kIcmpEchoRequest, kForeignId, 5), false},
        {"local error", IcmpReceived::Form::LocalError, 0, 0, quoted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IcmpReceived received;
        received.form = c.form;
        received.length = c.bytes.size();
        received.source = SocketForm(Address(kRouter));
        received.type = c.type;
        received.code = c.code;
        const std::optional<IcmpAnswer> got = ParseReceived(received, c.bytes.data(), kOurId);
        ASSERT_EQ(got.has_value(), c.accepted);
        if (got) {
            EXPECT_EQ(got->type, c.form == IcmpReceived::Form::IcmpMessage ? reply[0] : c.type);
            EXPECT_EQ(got->code, c.code);
            EXPECT_EQ(got->source, Address(kRouter));
        }
    }
}

// Ones' complement sum of 16-bit words, low byte first, with an odd last byte paired with zero.
// Over a message that includes its own correct checksum it gives 0xFFFF.
uint32_t OnesSum(const Bytes& b)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2)
        sum += static_cast<uint32_t>(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
    // One folding can carry again, hence the loop: 0x1FFFF becomes 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum >> 16) + (sum & 0xFFFF);
    return sum;
}

TEST(ChecksumTest, KnownValuesAndOddLength)
{
    // The worked example of RFC 1071 (sum ddf2, checksum 220d), and its odd-length cut whose last
    // byte pairs with a zero.
    const Bytes rfc = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    const uint16_t full = Checksum(rfc.data(), rfc.size());
    EXPECT_EQ(full & 0xFF, 0x22);
    EXPECT_EQ(full >> 8, 0x0d);
    // In network order 0001 + f200 = f201, whose complement is 0dfe; the low byte of the result is
    // the one that goes first on the wire.
    const uint16_t odd = Checksum(rfc.data(), 3);
    EXPECT_EQ(odd & 0xFF, 0x0d);
    EXPECT_EQ(odd >> 8, 0xfe);
    EXPECT_EQ(Checksum(nullptr, 0), 0xFFFF);
}

TEST(BuildEchoTest, FieldsAndChecksumOverEveryLength)
{
    // The odd sizes leave a last byte without a partner in the checksum, and 0 leaves the header
    // alone.
    for (size_t dataSize : {0u, 1u, 2u, 7u, 64u, 1500u}) {
        SCOPED_TRACE(dataSize);
        const Bytes e = Echo(kIcmpEchoRequest, 0xBEEF, 0x0102, dataSize);
        ASSERT_EQ(e.size(), 12 + dataSize);
        const Bytes header(e.begin(), e.begin() + 12);
        EXPECT_EQ(header[0], 8);
        EXPECT_EQ(header[1], 0);
        // Identifier and sequence are both stored low byte first: 0xBEEF as EF BE, 0x0102 as 02
        // 01.
        EXPECT_EQ((Bytes{header[4], header[5], header[6], header[7]}), (Bytes{0xEF, 0xBE, 0x02, 0x01}));
        EXPECT_EQ((Bytes{header[8], header[9], header[10], header[11]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
        EXPECT_EQ(Bytes(e.begin() + 12, e.end()), Bytes(dataSize, 0x48));
        EXPECT_EQ(OnesSum(e), 0xFFFFu);
    }
}

// The ICMPv6 request: the same fields under type 128, its checksum left for the kernel.
TEST(BuildEchoTest, Icmp6RequestLeavesTheChecksumToTheKernel)
{
    const Bytes e = Echo6(kIcmp6EchoRequest, 0xBEEF, 0x0102, 3);
    EXPECT_EQ(e, (Bytes{128, 0, 0, 0, 0xEF, 0xBE, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x48, 0x48, 0x48}));
}

} // namespace
