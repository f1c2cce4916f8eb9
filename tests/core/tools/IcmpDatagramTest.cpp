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
    Bytes h(20 + 4 * static_cast<size_t>(optionWords), 1);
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

Bytes Cut(Bytes b, size_t length)
{
    b.resize(length);
    return b;
}

// A report from the router quoting the request we sent to the host.
Bytes Report(uint8_t type, uint8_t code, uint16_t quotedId, int outerOptions = 0, int innerOptions = 0,
             uint8_t quotedProtocol = 1)
{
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
    const IcmpAnswer exceeded{kIcmpTimeExceeded, 0, Address(kRouter)};
    const IcmpAnswer unreachable{kIcmpUnreachable, 1, Address(kRouter)};
    const Bytes ourReply = Cat({IpHeader(kHost, kUs), Echo(kIcmpEchoReply, kOurId, 5)});
    const Bytes exceededReport = Report(kIcmpTimeExceeded, 0, kOurId);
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
             b[0] = 0x44;
             return b;
         }(),
         std::nullopt},
        {"IpHeaderLengthPastEnd",
         [&] {
             Bytes b = Cut(ourReply, 40);
             b[0] = 0x4F;
             return b;
         }(),
         std::nullopt},
        {"InnerHeaderLengthPastEnd",
         [&] {
             Bytes b = exceededReport;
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
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->type, c.expected->type);
        EXPECT_EQ(got->code, c.expected->code);
        EXPECT_EQ(got->source, c.expected->source);
    }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, ParseReplyTest, testing::ValuesIn(ParseCases()),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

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

uint32_t OnesSum(const Bytes& b)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2)
        sum += static_cast<uint32_t>(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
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
    const uint16_t odd = Checksum(rfc.data(), 3);
    EXPECT_EQ(odd & 0xFF, 0x0d);
    EXPECT_EQ(odd >> 8, 0xfe);
    EXPECT_EQ(Checksum(nullptr, 0), 0xFFFF);
}

TEST(BuildEchoTest, FieldsAndChecksumOverEveryLength)
{
    for (size_t dataSize : {0u, 1u, 2u, 7u, 64u, 1500u}) {
        SCOPED_TRACE(dataSize);
        const Bytes e = Echo(kIcmpEchoRequest, 0xBEEF, 0x0102, dataSize);
        ASSERT_EQ(e.size(), 12 + dataSize);
        const Bytes header(e.begin(), e.begin() + 12);
        EXPECT_EQ(header[0], 8);
        EXPECT_EQ(header[1], 0);
        EXPECT_EQ((Bytes{header[4], header[5], header[6], header[7]}), (Bytes{0xEF, 0xBE, 0x02, 0x01}));
        EXPECT_EQ((Bytes{header[8], header[9], header[10], header[11]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
        EXPECT_EQ(Bytes(e.begin() + 12, e.end()), Bytes(dataSize, 0x48));
        EXPECT_EQ(OnesSum(e), 0xFFFFu);
    }
}

} // namespace
