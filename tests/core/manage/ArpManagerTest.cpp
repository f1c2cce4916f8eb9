// SPDX-License-Identifier: GPL-3.0-or-later
// The ARP cache manager against the fake platform: the checks before a change, the entries it
// writes and deletes, Detect's steps, and its log lines.
#include "core/manage/ArpManager.h"

#include "ManageFixture.h"
#include "TestNames.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace corvale::test {
namespace {

struct ArpCase
{
    const char* what;
    ArpFields fields;
    std::vector<LoggedLine> log;
    uint32_t index = 0; // of the entry written; 0 when none is
    std::function<void(FakeIpHelper&)> setup = {};
};

class ArpAdd : public ManageFixture, public ::testing::WithParamInterface<ArpCase>
{
};

const uint8_t kMac[] = {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C};

TEST_P(ArpAdd, ChecksEachFieldThenWritesAStaticEntry)
{
    const ArpCase& c = GetParam();
    m_ip.bestInterface.value = 5;
    m_ip.bestInterface6.value = 6;
    if (c.setup)
        c.setup(m_ip);
    ArpManager(m_ip, m_log).Add(c.fields);
    EXPECT_EQ(m_log.Take(), c.log);

    const size_t written = m_ip.setIpNetEntry.calls.size() + m_ip.setIpNet6Entry.calls.size();
    ASSERT_EQ(written, c.index != 0 ? 1u : 0u);
    if (c.index == 0)
        return;
    const auto check = [&](const auto& row, const std::string& address) {
        EXPECT_EQ(address, c.fields.address);
        EXPECT_EQ(row.dwIndex, c.index);
        EXPECT_EQ(row.dwType, 4u);
        ASSERT_EQ(row.dwPhysAddrLen, 6u);
        EXPECT_TRUE(std::equal(std::begin(kMac), std::end(kMac), row.bPhysAddr));
    };
    if (!m_ip.setIpNetEntry.calls.empty())
        check(m_ip.setIpNetEntry.calls[0], AddressText(m_ip.setIpNetEntry.calls[0].dwAddr));
    else
        check(m_ip.setIpNet6Entry.calls[0], Addr6Text(m_ip.setIpNet6Entry.calls[0].addr));
}

const LoggedLine kAdded{"Add an ARP entry:", 0};

INSTANTIATE_TEST_SUITE_P(
    ArpManager, ArpAdd,
    testing::Values(
        ArpCase{"empty IP address", {"", "00-0C-29-3A-5B-7C", ""}, {{"Bad IP address"}}},
        // inet_addr's all-ones answer would make an entry for the broadcast address.
        ArpCase{"IP address that is none", {"10.0.0.x", "00-0C-29-3A-5B-7C", ""}, {{"Bad IP address"}}},
        ArpCase{"empty MAC address", {"10.0.0.9", "", ""}, {{"Bad MAC address"}}},
        ArpCase{"colons", {"10.0.0.9", "00:0C:29:3A:5B:7C", ""}, {{"Bad MAC address: 00:0C:29:3A:5B:7C"}}},
        ArpCase{"no separators", {"10.0.0.9", "000C293A5B7C", ""}, {{"Bad MAC address: 000C293A5B7C"}}},
        ArpCase{"seven pairs",
                {"10.0.0.9", "00-0C-29-3A-5B-7C-00", ""},
                {{"Bad MAC address: 00-0C-29-3A-5B-7C-00"}}},
        // The first row is the loopback's: an entry there would do nothing and be told as added.
        ArpCase{"lower case pairs on the interface that reaches the address",
                {"10.0.0.9", "00-0c-29-3a-5b-7c", ""},
                {kAdded},
                5,
                [](FakeIpHelper& ip) {
                    ip.ipAddrTable.value.insert(ip.ipAddrTable.value.begin(),
                                                AddrRow("127.0.0.1", 1, "255.0.0.0"));
                }},
        ArpCase{
            "interface by its address", {"192.168.1.77", "00-0C-29-3A-5B-7C", "192.168.1.10"}, {kAdded}, 3},
        ArpCase{"interface address no interface has",
                {"10.0.0.9", "00-0C-29-3A-5B-7C", "10.0.0.99"},
                {{"Can't find interface 10.0.0.99."}}},
        ArpCase{"interface field that is no address",
                {"10.0.0.9", "00-0C-29-3A-5B-7C", "eth0"},
                {{"Can't find interface eth0."}}},
        ArpCase{"address table unreadable",
                {"10.0.0.9", "00-0C-29-3A-5B-7C", "10.0.0.5"},
                {{"Adding an ARP entry is failed with error:", EIO}},
                0,
                [](FakeIpHelper& ip) { ip.ipAddrTable.result = EIO; }},
        ArpCase{"no route to the address",
                {"10.0.0.9", "00-0C-29-3A-5B-7C", ""},
                {{"Adding an ARP entry is failed with error:", ENETUNREACH}},
                0,
                [](FakeIpHelper& ip) { ip.bestInterface.result = ENETUNREACH; }},
        ArpCase{"system refuses the entry",
                {"10.0.0.9", "00-0C-29-3A-5B-7C", "10.0.0.5"},
                {{"Add an ARP entry:", EPERM}},
                2,
                [](FakeIpHelper& ip) { ip.setIpNetEntry.result = EPERM; }},
        ArpCase{"IPv6 neighbour on the interface that reaches it",
                {"fe80::9", "00-0C-29-3A-5B-7C", ""},
                {kAdded},
                6},
        ArpCase{"IPv6 neighbour by an IPv6 interface address",
                {"fe80::9", "00-0C-29-3A-5B-7C", "fe80::5"},
                {kAdded},
                2},
        ArpCase{"IPv6 neighbour with an IPv4 interface address",
                {"fe80::9", "00-0C-29-3A-5B-7C", "10.0.0.5"},
                {{"Can't find interface 10.0.0.5."}}}),
    [](const auto& info) { return TestNameOf(info.param.what); });

TEST_F(ManageFixture, ArpDeleteNamesTheEntryByInterfaceAndAddress)
{
    m_ip.bestInterface.value = 2;
    ArpManager arp(m_ip, m_log);
    arp.Delete({"192.168.1.77", "garbage is not read", "192.168.1.10"});
    ASSERT_EQ(m_ip.deleteIpNetEntry.calls.size(), 1u);
    EXPECT_EQ(m_ip.deleteIpNetEntry.calls[0].dwIndex, 3u);
    EXPECT_EQ(m_ip.deleteIpNetEntry.calls[0].dwAddr, InetAddr("192.168.1.77"));
    m_ip.deleteIpNetEntry.result = ENOENT;
    arp.Delete({"10.0.0.9", "", ""});
    EXPECT_EQ(m_ip.deleteIpNetEntry.calls.back().dwIndex, 2u);
    EXPECT_EQ(m_ip.bestInterfaceCalls, std::vector<uint32_t>{InetAddr("10.0.0.9")});
    arp.Delete({"fe80::9", "", "fe80::5"});
    ASSERT_EQ(m_ip.deleteIpNet6Entry.calls.size(), 1u);
    EXPECT_EQ(Addr6Text(m_ip.deleteIpNet6Entry.calls[0].addr), "fe80::9");
    arp.Delete({"", "", ""});
    arp.Delete({"10.0.0.9 ", "", ""});
    arp.Delete({"10.0.0.9", "", "10.0.0.99"});
    m_ip.ipAddrTable.result = EIO;
    arp.Delete({"10.0.0.9", "", "10.0.0.5"});
    m_ip.bestInterface.result = ENETUNREACH;
    arp.Delete({"10.0.0.9", "", ""});
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Delete an ARP entry:", 0},
                                       {"Delete an ARP entry:", ENOENT},
                                       {"Delete an ARP entry:", 0},
                                       {"Bad IP address"},
                                       {"Bad IP address"},
                                       {"Can't find interface 10.0.0.99."},
                                       {"Deleting an ARP entry is failed with error:", EIO},
                                       {"Deleting an ARP entry is failed with error:", ENETUNREACH}}));
    EXPECT_EQ(m_ip.deleteIpNetEntry.calls.size(), 2u);
}

TEST_F(ManageFixture, DetectAsksForSixBytesAndFillsTheMacField)
{
    ArpManager arp(m_ip, m_log);
    IpAddress target;
    ASSERT_TRUE(arp.StartDetect("192.168.1.1", target));
    m_ip.sendArp.value = {0x00, 0x0c, 0x29, 0x3a, 0x5b, 0x7c};
    const DetectAnswer answer = RunDetect(m_ip, target);
    ASSERT_EQ(m_ip.sendArpCalls.size(), 1u);
    EXPECT_EQ(m_ip.sendArpCalls[0].destIp, InetAddr("192.168.1.1"));
    EXPECT_EQ(m_ip.sendArpCalls[0].srcIp, 0u);
    EXPECT_EQ(m_ip.sendArpCalls[0].bufferLength, 6u);
    std::string mac;
    ASSERT_TRUE(arp.FinishDetect(answer, mac));
    EXPECT_EQ(mac, "00-0C-29-3A-5B-7C");
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Detect MAC address:", 0}}));

    // An address of no length is an empty field; the answer's own length counts.
    m_ip.sendArp.value.clear();
    ASSERT_TRUE(arp.FinishDetect(RunDetect(m_ip, target), mac));
    EXPECT_EQ(mac, "");
    m_ip.sendArp.value = {0xAB, 0x01};
    ASSERT_TRUE(arp.FinishDetect(RunDetect(m_ip, target), mac));
    EXPECT_EQ(mac, "AB-01");
    m_log.Take();

    m_ip.sendArp.result = ETIMEDOUT;
    mac = "kept";
    EXPECT_FALSE(arp.FinishDetect(RunDetect(m_ip, target), mac));
    EXPECT_EQ(mac, "kept");
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Detecting MAC address is failed with error:", ETIMEDOUT}}));
}

TEST_F(ManageFixture, DetectAsksNothingForAnAddressItCannotAskAbout)
{
    ArpManager arp(m_ip, m_log);
    IpAddress target;
    EXPECT_FALSE(arp.StartDetect("", target));
    EXPECT_FALSE(arp.StartDetect("255.255.255.255", target));
    EXPECT_FALSE(arp.StartDetect("fe80::1", target));
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Bad IP address"},
                                       {"Bad IP address"},
                                       {"Detecting MAC address is failed with error:", EAFNOSUPPORT}}));
}

TEST_F(ManageFixture, ArpListsHoldBothCachesAndTheInterfaceAddresses)
{
    MibIpNetRow a;
    a.dwAddr = InetAddr("10.0.0.1");
    MibIpNetRow b = a;
    b.dwIndex = 3;
    MibIpNet6Row c;
    CopyAddr6("fe80::1", c.addr);
    m_ip.netTable.value = {a, b};
    m_ip.net6Table.value = {c};
    const ArpLists lists = ArpManager(m_ip, m_log).ReadLists();
    EXPECT_EQ(lists.addresses, (std::vector<std::string>{"10.0.0.1", "fe80::1"}));
    EXPECT_EQ(lists.interfaces,
              (std::vector<std::string>{"10.0.0.5", "192.168.1.10", "2001:db8::5", "fe80::5"}));

    m_ip.netTable.result = kNoDataError;
    m_ip.ipAddrTable.result = EIO;
    const ArpLists partial = ArpManager(m_ip, m_log).ReadLists();
    EXPECT_EQ(partial.addresses, std::vector<std::string>{"fe80::1"});
    EXPECT_EQ(partial.interfaces, (std::vector<std::string>{"2001:db8::5", "fe80::5"}));
    EXPECT_TRUE(m_log.Take().empty());
}

} // namespace
} // namespace corvale::test
