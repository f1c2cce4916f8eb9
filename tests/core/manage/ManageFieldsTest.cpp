// SPDX-License-Identifier: GPL-3.0-or-later
// The manager dialogs' field readers, message fills and log entries.
#include "core/manage/ManageFields.h"

#include "TestNames.h"
#include "core/conn/AddressText.h"
#include "core/manage/ManageLog.h"
#include "core/manage/ManageTables.h"
#include "core/manage/ManageTexts.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace corvale {
namespace {

struct AddressCase
{
    const char* what;
    std::string text;
    bool accepted;
    std::string shown; // the address read, as written back
};

class AddressFields : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressFields, ReadWholeOrRefused)
{
    const AddressCase& c = GetParam();
    IpAddress addr;
    ASSERT_EQ(ParseFieldAddress(c.text, addr), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(AddressText(addr), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ManageFields, AddressFields,
    testing::Values(
        AddressCase{"dotted IPv4", "10.0.0.1", true, "10.0.0.1"},
        AddressCase{"short form as inet addr reads it", "10.1", true, "10.0.0.1"},
        AddressCase{"IPv6", "2001:DB8::5", true, "2001:db8::5"}, AddressCase{"empty", "", false, ""},
        AddressCase{"all ones that inet addr cannot tell from failure", "255.255.255.255", false, ""},
        AddressCase{"part above 255", "10.0.0.256", false, ""},
        AddressCase{"trailing text after a blank", "10.0.0.1 9.9.9.9", false, ""},
        AddressCase{"trailing blank", "10.0.0.1 ", false, ""},
        AddressCase{"leading blank", " 10.0.0.1", false, ""}, AddressCase{"tab", "10.0.0.1\t", false, ""},
        AddressCase{"name", "gateway", false, ""}, AddressCase{"IPv6 with a zone", "fe80::1%eth0", false, ""},
        AddressCase{"IPv6 with a prefix", "2001:db8::/64", false, ""}),
    [](const auto& info) { return test::TestNameOf(info.param.what); });

TEST(ManageFields, MasksOfBothFamilies)
{
    uint32_t mask = 0;
    EXPECT_TRUE(ParseFieldMask4("255.255.255.255", mask));
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    EXPECT_TRUE(ParseFieldMask4("255.255.0.0", mask));
    EXPECT_EQ(mask, InetAddr("255.255.0.0"));
    for (const char* refused : {"", "/24", "255.255.255.255 ", "ffff::"})
        EXPECT_FALSE(ParseFieldMask4(refused, mask)) << refused;

    for (const auto& [text, value] : {std::pair{"64", 64u}, {"/64", 64u}, {"0", 0u}, {"/128", 128u}}) {
        uint32_t prefix = 999;
        EXPECT_TRUE(ParseFieldPrefix6(text, prefix)) << text;
        EXPECT_EQ(prefix, value) << text;
    }
    uint32_t prefix = 0;
    for (const char* refused : {"", "/", "129", "-1", "+64", "6 4", "0064", "ffff:ffff::", "//64"})
        EXPECT_FALSE(ParseFieldPrefix6(refused, prefix)) << refused;

    for (const auto& [text, ones] :
         {std::pair{"255.255.255.0", 24u}, {"0.0.0.0", 0u}, {"255.255.255.255", 32u}}) {
        uint32_t count = 99;
        EXPECT_TRUE(MaskPrefix4(InetAddr(text), count)) << text;
        EXPECT_EQ(count, ones) << text;
    }
    EXPECT_FALSE(MaskPrefix4(InetAddr("255.0.255.0"), prefix));
    EXPECT_FALSE(MaskPrefix4(InetAddr("0.255.255.255"), prefix));
}

TEST(ManageFields, PrefixesCountFromTheFirstByteInBothFamilies)
{
    const IpAddress net4 = IpAddress::V4(InetAddr("10.1.2.0"));
    EXPECT_TRUE(FitsPrefix(net4, 24));
    EXPECT_FALSE(FitsPrefix(net4, 16));
    EXPECT_TRUE(SamePrefix(IpAddress::V4(InetAddr("10.1.2.7")), IpAddress::V4(InetAddr("10.1.3.9")), 23));
    EXPECT_FALSE(SamePrefix(IpAddress::V4(InetAddr("10.1.2.7")), IpAddress::V4(InetAddr("10.1.3.9")), 24));

    Ip6Bytes bytes{};
    ASSERT_TRUE(ParseIp6("2001:db8:1::", bytes));
    EXPECT_TRUE(FitsPrefix(IpAddress::V6(bytes), 48));
    EXPECT_FALSE(FitsPrefix(IpAddress::V6(bytes), 47));
    ASSERT_TRUE(ParseIp6("febf::1", bytes));
    EXPECT_TRUE(IsLinkLocal6(bytes));
    ASSERT_TRUE(ParseIp6("fec0::1", bytes));
    EXPECT_FALSE(IsLinkLocal6(bytes));
}

TEST(ManageFields, HardwareAddressesAreSixDashedPairs)
{
    MacBytes mac{};
    ASSERT_TRUE(ParseHardwareAddress("00-0c-29-3a-5b-7c", mac));
    EXPECT_EQ(mac, (MacBytes{0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C}));
    ASSERT_TRUE(ParseHardwareAddress("FF-Ee-0a-B0-00-01", mac));
    EXPECT_EQ(mac, (MacBytes{0xFF, 0xEE, 0x0A, 0xB0, 0x00, 0x01}));
    for (const char* refused :
         {"00:0C:29:3A:5B:7C", "000C293A5B7C", "00-0C-29-3A-5B-7C-00", "00-0C-29-3A-5B-7",
          "00-0C-29-3A-5B-7G", "00-0C-29-3A-5B_7C", "-00-0C-29-3A-5B-7", ""}) {
        mac = MacBytes{1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(ParseHardwareAddress(refused, mac)) << refused;
        EXPECT_EQ(mac, (MacBytes{1, 2, 3, 4, 5, 6})) << refused;
    }
}

TEST(ManageFields, TypedTextIsFilledInAsItIs)
{
    using namespace manage_text;
    EXPECT_EQ(FillText(kNotSameSubnet, {"10.0.0.1", "192.168.1.5"}),
              "Gateway 10.0.0.1 and Interface 192.168.1.5 are not in the same subnet.");
    // A "%s" typed into a field is text, not a place for the next value.
    EXPECT_EQ(FillText(kNotSameSubnet, {"%s", "%n%x"}),
              "Gateway %s and Interface %n%x are not in the same subnet.");
    EXPECT_EQ(FillText(kNoInterface, {""}), "Can't find interface .");
    EXPECT_EQ(FillHex(kRouteDeleted, 0x1a), "The route (interface index: 0x1a) is successfully deleted.");
    EXPECT_EQ(FillHex(kRouteDeleted, 0), "The route (interface index: 0x0) is successfully deleted.");
    EXPECT_EQ(FillHex(kRouteDeleted, 0xFFFFFFFF),
              "The route (interface index: 0xffffffff) is successfully deleted.");
}

TEST(ManageFields, EachLogEntryStartsWithTheTimeAndEndsItsLines)
{
    std::tm time{};
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    EXPECT_EQ(LogEntryText(time, "Add a route entry:", 0),
              "[14:05:09] Add a route entry:\r\n" + FormatSystemError(0) + "\r\n");
    EXPECT_EQ(LogEntryText(time, "Couldn't delete:", EPERM),
              "[14:05:09] Couldn't delete:\r\n" + FormatSystemError(EPERM) + "\r\n");
    EXPECT_EQ(LogEntryText(time, "Bad IP address", kNoCode), "[14:05:09] Bad IP address\r\n");
    EXPECT_FALSE(FormatSystemError(0).empty());
}

TEST(ManageFields, DropDownListsHoldEachTextOnceInFirstOrder)
{
    UniqueTexts list;
    for (const char* text : {"10.0.0.0", "0.0.0.0", "10.0.0.0", "fe80::", "0.0.0.0"})
        list.Add(text);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"10.0.0.0", "0.0.0.0", "fe80::"}));
}

} // namespace
} // namespace corvale
