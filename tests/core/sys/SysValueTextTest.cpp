// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysValueText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

TEST(SysValueTextTest, HardwareAddressesByLength)
{
    const uint8_t bytes[8] = {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C, 0xAB, 0xFF};
    const struct
    {
        uint32_t length;
        const char* text;
    } cases[] = {
        {0, ""},       {1, "00"}, {6, "00-0C-29-3A-5B-7C"}, {7, "00-0C-29-3A-5B-7C-AB"},
        {8, "N/A"}, // 7 is the longest written out
        {4096, "N/A"},
    };
    // The lengths 8 and 4096 get the same 8-byte array, so the length has to be judged before
    // bytes are read: 4096 would run far past its end.
    for (const auto& c : cases)
        EXPECT_EQ(HardwareAddressText(bytes, c.length), c.text) << c.length;
}

TEST(SysValueTextTest, UtcTimesInTheFixedEnglishForm)
{
    EXPECT_EQ(UtcTimeText(0), "Thu Jan 01 00:00:00 1970");
    // 1700000000 is 19675 whole days and 80000 seconds, and 80000 seconds are 22:13:20.
    EXPECT_EQ(UtcTimeText(1700000000), "Tue Nov 14 22:13:20 2023");
    // A century year is a leap year only when 400 divides it, as it does 2000.
    EXPECT_EQ(UtcTimeText(951782400), "Tue Feb 29 00:00:00 2000");
    EXPECT_EQ(UtcTimeText(253402300799), "Fri Dec 31 23:59:59 9999");
    // Years past four digits, and values no calendar holds, cannot be converted.
    EXPECT_EQ(UtcTimeText(253402300800), "");
    EXPECT_EQ(UtcTimeText(INT64_MAX), "");
}

TEST(SysValueTextTest, NumbersKeepTheirTrueUnsignedValue)
{
    EXPECT_EQ(NumberValueText(0), "0");
    // 2^31 is the first value that a signed 32-bit conversion would turn negative; the next one no
    // longer fits 32 bits at all.
    EXPECT_EQ(NumberValueText(0x80000000u), "2147483648");
    EXPECT_EQ(NumberValueText(25000000000ull), "25000000000");
    EXPECT_EQ(NumberValueText(UINT64_MAX), "18446744073709551615");
    // Only the value with all bits set counts as unused; one less is printed as a number.
    EXPECT_EQ(MetricText(0xFFFFFFFF), "Unused");
    EXPECT_EQ(MetricText(0xFFFFFFFE), "4294967294");
    EXPECT_EQ(MetricText(0), "0");
    EXPECT_EQ(ErrorCodeText(13), "Error: 13");
    EXPECT_EQ(YesNoText(true), "Yes");
    EXPECT_EQ(YesNoText(false), "No");
}

struct NameCase
{
    // The functions return a reference, so the string must outlive the call. One shared signature
    // lets a single table drive them all.
    const std::string& (*name)(uint32_t);
    uint32_t number;
    const char* text;
};

// The same number may read differently by function: 71 is "N/A" as an interface type but "Unknown
// value" as an adapter type, so the fallbacks cannot be merged.
TEST(SysValueTextTest, NamesOfTheRecordsNumbers)
{
    const NameCase cases[] = {
        {NodeTypeName, 1, "Broadcast"},
        {NodeTypeName, 2, "Peer-to-peer"},
        {NodeTypeName, 4, "Mixed"},
        {NodeTypeName, 8, "Hybrid"},
        {NodeTypeName, 3, "Unknown"},
        {InterfaceTypeName, 1, "Other"},
        {InterfaceTypeName, 6, "Ethernet"},
        {InterfaceTypeName, 9, "TokenRing"},
        {InterfaceTypeName, 15, "FDDI"},
        {InterfaceTypeName, 23, "PPP"},
        {InterfaceTypeName, 24, "Loopback"},
        {InterfaceTypeName, 28, "SLIP"},
        {InterfaceTypeName, 71, "N/A"},
        {AdapterTypeName, 6, "Ethernet"},
        {AdapterTypeName, 71, "Unknown value"},
        {OperStatusName, 0, "Non Operational"},
        {OperStatusName, 1, "Unreachable"},
        {OperStatusName, 2, "Disconnected"},
        {OperStatusName, 3, "Connecting"},
        {OperStatusName, 4, "Connected"},
        {OperStatusName, 5, "Operational"},
        {OperStatusName, 6, "N/A"},
        {RouteTypeName, 1, "Other"},
        {RouteTypeName, 2, "Invalid"},
        {RouteTypeName, 3, "Local"},
        {RouteTypeName, 4, "Remote"},
        {RouteTypeName, 0, "???"},
        {ArpTypeName, 1, "Other"},
        {ArpTypeName, 2, "Invalid"},
        {ArpTypeName, 3, "Dynamic"},
        {ArpTypeName, 4, "Static"},
        {ArpTypeName, 5, "???"},
    };
    // The message gives only the number, which several rows share; the expected text tells which
    // row failed.
    for (const NameCase& c : cases)
        EXPECT_EQ(c.name(c.number), c.text) << c.number;
}

// The known numbers are 1 to 14 and three from 10002 to 10007 with gaps between; 0, 15 and 10003
// probe just outside them.
TEST(SysValueTextTest, RouteProtocolNames)
{
    const std::vector<std::pair<uint32_t, const char*>> names = {
        {1, "Other"},
        {2, "Local"},
        {3, "NETMGMT"},
        {4, "ICMP"},
        {5, "EGP"},
        {6, "GGP"},
        {7, "HELLO"},
        {8, "RIP"},
        {9, "IS IS"},
        {10, "ES IS"},
        {11, "CISCO"},
        {12, "BBN"},
        {13, "OSPF"},
        {14, "BGP"},
        {10002, "NT_AUTOSTATIC"},
        {10006, "NT_STATIC"},
        {10007, "NT_STATIC_NON_DOD"},
        {0, "Unknown value"},
        {15, "Unknown value"},
        {10003, "Unknown value"},
    };
    for (const auto& [number, text] : names)
        EXPECT_EQ(RouteProtocolName(number), text) << number;
}

} // namespace
} // namespace corvale
