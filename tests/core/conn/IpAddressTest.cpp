// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/IpAddress.h"

#include "core/conn/AddressText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace corvale {
namespace {

// Checks the reading and writing of IPv6 text and the address value that holds either family, with
// the system's inet_pton and inet_ntop as the reference. Bytes takes its result from inet_pton, so
// expected bytes never depend on the parser under test; text it can't read fails the test but
// still returns an array. Fixed tables cover the edge cases of both directions, and a loop over
// random addresses compares the writer with the system's. The last tests go through IpAddress,
// AddressText and AddressFromText, where text that is not IPv6 is read as IPv4.
Ip6Bytes Bytes(const char* text)
{
    Ip6Bytes bytes{};
    EXPECT_EQ(inet_pton(AF_INET6, text, bytes.data()), 1) << text;
    return bytes;
}

struct FormatCase
{
    // Printed only on failure. The test names use the index instead, as GoogleTest allows no
    // spaces or punctuation in them.
    const char* what;
    const char* in;  // any form inet_pton reads
    const char* out; // the compressed text
};

class Ip6FormatCases : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Ip6FormatCases, WriteTheCompressedForm)
{
    const FormatCase c = GetParam();
    // The text is checked first and then parsed back, so a writer and a parser that share the same
    // mistake can't hide it from each other.
    EXPECT_EQ(Ip6Text(Bytes(c.in)), c.out) << c.what;
    Ip6Bytes back{};
    ASSERT_TRUE(ParseIp6(c.out, back)) << c.what;
    EXPECT_EQ(back, Bytes(c.in)) << c.what;
}

// For the mapped cases the last four bytes are written in decimal: c000:0201 is c0 00 02 01, hence
// 192.0.2.1. The same groups after 1:: stay hexadecimal, since the groups before ffff are not all
// zero.
INSTANTIATE_TEST_SUITE_P(
    IpAddress, Ip6FormatCases,
    testing::Values(FormatCase{"unspecified", "0:0:0:0:0:0:0:0", "::"},
                    FormatCase{"loopback", "0:0:0:0:0:0:0:1", "::1"},
                    FormatCase{"documentation host", "2001:0db8:0000:0000:0000:0000:0000:0001",
                               "2001:db8::1"},
                    FormatCase{"the first of two equal runs", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
                    FormatCase{"the longer run wins", "2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
                    FormatCase{"a single zero group stays", "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
                    FormatCase{"leading zeros dropped", "2001:0db8:00aa:000b:0c00:0001:0010:0100",
                               "2001:db8:aa:b:c00:1:10:100"},
                    FormatCase{"lower case", "2001:DB8:ABCD:EF01::FFFF", "2001:db8:abcd:ef01::ffff"},
                    FormatCase{"run at the end", "fe80:1:0:0:0:0:0:0", "fe80:1::"},
                    FormatCase{"run at the start", "0:0:0:1:2:3:4:5", "::1:2:3:4:5"},
                    FormatCase{"no zeros", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
                    FormatCase{"IPv4-mapped", "::ffff:192.0.2.1", "::ffff:192.0.2.1"},
                    FormatCase{"IPv4-mapped written in hexadecimal", "::ffff:c000:0201", "::ffff:192.0.2.1"},
                    FormatCase{"IPv4-mapped zero", "::ffff:0:0", "::ffff:0.0.0.0"},
                    FormatCase{"all ones", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                               "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
                    FormatCase{"ffff not after zeros is no mapping", "1::ffff:c000:201", "1::ffff:c000:201"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return "case" + std::to_string(info.index); });

struct ParseCase
{
    const char* text;
    bool valid;
};

class Ip6ParseCases : public testing::TestWithParam<ParseCase>
{
};

// inet_pton is the oracle: what it reads is read to the same bytes, what it refuses is refused.
TEST_P(Ip6ParseCases, AgreeWithTheSystemReader)
{
    const ParseCase c = GetParam();
    Ip6Bytes expected{};
    // Checks the table's own flag against the system first, so a wrong entry is not blamed on
    // ParseIp6.
    ASSERT_EQ(inet_pton(AF_INET6, c.text, expected.data()) == 1, c.valid) << c.text;
    Ip6Bytes bytes{};
    ASSERT_EQ(ParseIp6(c.text, bytes), c.valid) << c.text;
    // After a refusal nothing is asked of the output bytes, so callers can't rely on their
    // content.
    if (c.valid) {
        EXPECT_EQ(bytes, expected) << c.text;
    }
}

// Several cases turn on the count of eight groups. "::" has to stand for at least one, so it may
// follow seven groups but not eight. A dotted tail counts as two: after six groups it completes
// the address, after seven it is too much.
INSTANTIATE_TEST_SUITE_P(
    IpAddress, Ip6ParseCases,
    testing::Values(
        ParseCase{"::", true}, ParseCase{"::1", true}, ParseCase{"1::", true}, ParseCase{"2001:db8::1", true},
        ParseCase{"2001:0DB8:0000::0001", true}, ParseCase{"1:2:3:4:5:6:7:8", true},
        ParseCase{"1:2:3:4:5:6:7::", true}, ParseCase{"::2:3:4:5:6:7:8", true},
        ParseCase{"1:2:3::6:7:8", true}, ParseCase{"::ffff:192.0.2.1", true}, ParseCase{"::192.0.2.1", true},
        ParseCase{"1:2:3:4:5:6:1.2.3.4", true}, ParseCase{"0001:2:3:4:5:6:7:8", true},
        // garbage
        ParseCase{"", false}, ParseCase{":", false}, ParseCase{":::", false}, ParseCase{"::::", false},
        ParseCase{"1:::2", false}, ParseCase{"1::2::3", false}, ParseCase{"2001:db8::1:", false},
        ParseCase{"1:2:3:4:5:6:7:", false}, ParseCase{":1:2:3:4:5:6:7", false}, ParseCase{":1::", false},
        ParseCase{"1:2:3:4:5:6:7:8:9", false}, ParseCase{"1:2:3:4:5:6:7:8::", false},
        ParseCase{"::1:2:3:4:5:6:7:8", false}, ParseCase{"1:2:3:4:5:6:7", false}, ParseCase{"00001::", false},
        ParseCase{"12345::", false}, ParseCase{"g::1", false}, ParseCase{"2001:db8::1 ", false},
        ParseCase{" ::1", false}, ParseCase{"::1%lo", false}, ParseCase{"::1/128", false},
        ParseCase{"192.0.2.1", false}, ParseCase{"::ffff:1.2.3", false}, ParseCase{"::ffff:1.2.3.4.5", false},
        ParseCase{"::ffff:256.0.0.1", false}, ParseCase{"::ffff:01.2.3.4", false},
        ParseCase{"::1.2.3.4:5", false}, ParseCase{"1:2:3:4:5:6:7:1.2.3.4", false},
        ParseCase{"1.2.3.4::", false}, ParseCase{"::-1", false}, ParseCase{"::+1", false},
        ParseCase{"0x1::", false}),
    [](const testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// Random addresses with runs of zero groups, compared with inet_ntop. The old IPv4-compatible form
// ::a.b.c.d that inet_ntop still writes is left out: the compressed form writes hexadecimal there.
TEST(IpAddress, FormatAgreesWithTheSystemWriter)
{
    // The fixed seed gives the same sequence on each run, so the round printed on failure leads
    // back to the same address.
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        Ip6Bytes bytes{};
        for (size_t g = 0; g < 8; ++g) {
            const unsigned kind = rng() % 4;
            // A quarter of the groups are zero, a quarter lie in 0 to 15 and half are any 16-bit
            // value, so zero runs and dropped leading zeros are both frequent.
            const uint16_t value = kind == 0 ? 0 : kind == 1 ? uint16_t(rng() % 16) : uint16_t(rng());
            // High byte first, as in network order: 0x0db8 is stored as 0d b8.
            bytes[2 * g] = uint8_t(value >> 8);
            bytes[2 * g + 1] = uint8_t(value);
        }
        // One address in eight gets its first 10 to 16 bytes cleared. Long leading runs would
        // otherwise be rare; 16 gives "::".
        if (rng() % 8 == 0)
            std::memset(bytes.data(), 0, 10 + rng() % 7);
        const bool zero12 = std::all_of(bytes.begin(), bytes.begin() + 12, [](uint8_t b) { return b == 0; });
        const bool zero14 = zero12 && bytes[12] == 0 && bytes[13] == 0;
        if (zero12 && !zero14)
            continue;
        char text[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET6, bytes.data(), text, sizeof text), nullptr);
        ASSERT_EQ(Ip6Text(bytes), text) << round;
        // The added 1 is for the terminating zero, which kIp6TextSize has to have room for.
        ASSERT_LE(Ip6Text(bytes).size() + 1, kIp6TextSize);
        Ip6Bytes back{};
        ASSERT_TRUE(ParseIp6(Ip6Text(bytes), back)) << text;
        ASSERT_EQ(back, bytes) << text;
    }
}

TEST(IpAddress, LongestTextFitsItsSize)
{
    // sizeof a literal counts its terminating zero, so both sides are 23.
    EXPECT_EQ(Ip6Text(Bytes("::ffff:255.255.255.255")).size() + 1, sizeof "::ffff:255.255.255.255");
    // Eight groups of four digits and seven colons make 39 characters; strictly less leaves room
    // for the terminating zero.
    EXPECT_LT(Ip6Text(Bytes("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")).size(), kIp6TextSize);
}

TEST(IpAddress, ValuesOfBothFamilies)
{
    const IpAddress v4 = IpAddress::V4(InetAddr("10.0.0.1"));
    EXPECT_FALSE(v4.IsV6());
    EXPECT_EQ(v4.V4Value(), InetAddr("10.0.0.1"));
    EXPECT_EQ(AddressText(v4), "10.0.0.1");

    const uint8_t raw[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const IpAddress v6 = IpAddress::V6(raw);
    EXPECT_TRUE(v6.IsV6());
    EXPECT_EQ(v6.V4Value(), 0u);
    EXPECT_EQ(AddressText(v6), "2001:db8::1");

    // The same bytes in two families are two addresses: 0.0.0.0 is not ::.
    EXPECT_NE(IpAddress::V4(0), IpAddress::V6(Ip6Bytes{}));
    // An IPv4 address and its IPv4-mapped form are not the same value either.
    EXPECT_NE(AddressFromText("::ffff:10.0.0.1"), v4);
}

struct FromTextCase
{
    const char* text;
    bool v6;
    // What AddressText gives for the parsed address, which may differ from the input:
    // 2001:DB8:0::1 comes back as 2001:db8::1.
    const char* written;
};

class AddressFromTextCases : public testing::TestWithParam<FromTextCase>
{
};

TEST_P(AddressFromTextCases, ReadIpv6WhereItIsAndIpv4AsEver)
{
    const FromTextCase c = GetParam();
    const IpAddress addr = AddressFromText(c.text);
    EXPECT_EQ(addr.IsV6(), c.v6) << c.text;
    EXPECT_EQ(AddressText(addr), c.written) << c.text;
    if (!c.v6) {
        EXPECT_EQ(addr.V4Value(), InetAddr(c.text)) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    IpAddress, AddressFromTextCases,
    testing::Values(FromTextCase{"10.0.0.1", false, "10.0.0.1"}, FromTextCase{"0.0.0.0", false, "0.0.0.0"},
                    FromTextCase{"2001:DB8:0::1", true, "2001:db8::1"}, FromTextCase{"::", true, "::"},
                    FromTextCase{"::ffff:10.0.0.1", true, "::ffff:10.0.0.1"},
                    FromTextCase{"garbage", false, "255.255.255.255"},
                    FromTextCase{"2001:db8::g", false, "255.255.255.255"},
                    FromTextCase{":::", false, "255.255.255.255"}),
    [](const testing::TestParamInfo<FromTextCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
} // namespace corvale
