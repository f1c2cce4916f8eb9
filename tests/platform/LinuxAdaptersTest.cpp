// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxAdapters.h"

#include "fakes/FakeIpHelper.h"
#include "platform/TempDir.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace corvale {
namespace {

using test::DataFile;
using test::FakeIpHelper;

uint32_t Addr(const char* dotted)
{
    return inet_addr(dotted);
}

// The array reference admits only buffers of exactly 16 bytes, the size inet_pton writes for IPv6.
// The result goes through out because the assertion needs a function that returns void.
void Addr6(const char* text, uint8_t (&out)[16])
{
    ASSERT_EQ(inet_pton(AF_INET6, text, out), 1) << text;
}

// Builds a row whose length matches the bytes given. An empty mac makes a link without a hardware
// address; a longer one must fit bPhysAddr, as the copy does not check.
MibIfRow Link(uint32_t index, uint32_t type, const char* name, std::initializer_list<uint8_t> mac)
{
    MibIfRow row;
    row.dwIndex = index;
    row.dwType = type;
    row.description = name;
    row.dwPhysAddrLen = uint32_t(mac.size());
    std::copy(mac.begin(), mac.end(), row.bPhysAddr);
    return row;
}

MibIpForwardRow Route(const char* dest, const char* mask, const char* hop, uint32_t index)
{
    MibIpForwardRow row;
    row.dwForwardDest = Addr(dest);
    row.dwForwardMask = Addr(mask);
    row.dwForwardNextHop = Addr(hop);
    row.dwForwardIfIndex = index;
    // The route types of the IP MIB: 4 is indirect, through a next hop, and 3 is direct, for a
    // destination on the link itself.
    row.dwForwardType = row.dwForwardNextHop ? 4 : 3;
    return row;
}

std::string Text(const std::vector<IpAddrString>& list)
{
    std::string text;
    for (const IpAddrString& s : list)
        text += " " + s.ipAddress + "|" + s.ipMask;
    return text;
}

// The hardware address is printed in decimal, so 0x3A shows as 58. The word "wins" appears when at
// least one WINS field is set; expected texts without it thus check that all three are unset.
std::string Text(const IpAdapterInfo& a)
{
    std::string mac;
    for (uint32_t i = 0; i < a.addressLength; ++i)
        mac += (i ? "-" : "") + std::to_string(a.address[i]);
    return a.adapterName + " (" + a.description + ") #" + std::to_string(a.index) + " type " +
           std::to_string(a.type) + " mac " + mac + "\n  addresses" + Text(a.ipAddressList) + "\n  gateways" +
           Text(a.gatewayList) + "\n  dhcp " + (a.dhcpEnabled ? "yes" : "no") + " " + a.dhcpServer.ipAddress +
           "|" + a.dhcpServer.ipMask + " " + std::to_string(a.leaseObtained) + ".." +
           std::to_string(a.leaseExpires) +
           (a.haveWins || !a.primaryWinsServer.ipAddress.empty() || !a.secondaryWinsServer.ipAddress.empty()
                ? " wins"
                : "") +
           "\n";
}

std::string Text(const IpAdapterInfoList& list)
{
    std::string text;
    for (const IpAdapterInfo& a : list)
        text += Text(a);
    return text;
}

// A host with loopback, an Ethernet link with two IPv4 and two IPv6 addresses and three gateways, a
// tunnel without a hardware address, and a link that dhclient manages.
class Adapters : public testing::Test
{
protected:
    void SetUp() override { Reset(); }

    // Builds a new fake each time, so an error or table set by one case cannot carry over into the
    // next. The loop over failing tables calls it for that reason.
    void Reset()
    {
        m_fake = std::make_unique<FakeIpHelper>();
        FakeIpHelper& ip = *m_fake;
        // Two links must be missing from the result for different reasons: wg0 has no hardware
        // address, while loopback has six bytes of one and has to be left out as loopback.
        ip.ifTable.value = {Link(1, 24, "lo", {0, 0, 0, 0, 0, 0}),
                            Link(2, 6, "eth0", {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C}), Link(3, 1, "wg0", {}),
                            Link(4, 6, "cvC", {0xee, 0x86, 0x31, 0x2c, 0xac, 0x99})};
        // Each row is an address, its link's index and its mask. The first row belongs to link 4,
        // so addresses have to be matched by index and not by position.
        ip.ipAddrTable.value = {{Addr("10.66.0.142"), 4, Addr("255.255.255.0"), 1, 65535},
                                {Addr("127.0.0.1"), 1, Addr("255.0.0.0"), 1, 65535},
                                {Addr("192.168.1.10"), 2, Addr("255.255.255.0"), 1, 65535},
                                {Addr("192.168.1.11"), 2, Addr("255.255.255.128"), 1, 65535}};
        MibIpAddr6Row loop6, link6, global6;
        Addr6("::1", loop6.addr);
        loop6.dwIndex = 1;
        loop6.prefixLength = 128;
        Addr6("2001:db8::10", global6.addr);
        global6.dwIndex = 2;
        global6.prefixLength = 64;
        Addr6("fe80::20c:29ff:fe3a:5b7c", link6.addr);
        link6.dwIndex = 2;
        link6.prefixLength = 64;
        ip.ipAddr6Table.value = {loop6, global6, link6};
        ip.forwardTable.value = {
            Route("0.0.0.0", "0.0.0.0", "10.66.0.1", 4), Route("0.0.0.0", "0.0.0.0", "192.168.1.1", 2),
            Route("0.0.0.0", "0.0.0.0", "192.168.1.254", 2), Route("10.0.0.0", "255.0.0.0", "192.168.1.2", 2),
            Route("192.168.1.0", "255.255.255.0", "0.0.0.0", 2)};
        // default6 sets only its next hop and link. Destination and prefix length keep their
        // initial values, which make it the default route.
        MibIpForward6Row default6, onLink6;
        Addr6("fe80::1", default6.nextHop);
        default6.ifIndex = 2;
        Addr6("2001:db8::", onLink6.dest);
        onLink6.prefixLength = 64;
        onLink6.ifIndex = 2;
        ip.forward6Table.value = {default6, onLink6};

        // The other three clients share one path apart from the fixtures, so cvC's lease can come
        // from dhclient alone and not from dhcpcd's file for the same link.
        m_dirs.dhclient = DataFile("leases/dhclient");
        m_dirs.dhcpcd = m_dirs.networkd = m_dirs.networkManager = DataFile("leases/none");
    }

    int Read(IpAdapterInfoList& adapters)
    {
        return ReadAdaptersInfo(*m_fake, DhcpLeases::Read(m_dirs), adapters);
    }
    FakeIpHelper& Ip() { return *m_fake; }

    std::unique_ptr<FakeIpHelper> m_fake;
    DhcpLeaseDirs m_dirs;
};

// The link's name fills both the adapter name and the description. IPv6 rows follow the IPv4 ones
// and carry "/64" in place of a mask. A link without a lease has no DHCP server and both times at
// 0.
const char* const kEth0 = "eth0 (eth0) #2 type 6 mac 0-12-41-58-91-124\n"
                          "  addresses 192.168.1.10|255.255.255.0 192.168.1.11|255.255.255.128"
                          " 2001:db8::10|/64 fe80::20c:29ff:fe3a:5b7c|/64\n"
                          "  gateways 192.168.1.1| 192.168.1.254| fe80::1|\n"
                          "  dhcp no | 0..0\n";
// dhclient's last lease for cvC, which expires at 23:03:08 on Dec 18 2026 after 720 seconds.
const char* const kCvC = "cvC (cvC) #4 type 6 mac 238-134-49-44-172-153\n"
                         "  addresses 10.66.0.142|255.255.255.0\n"
                         "  gateways 10.66.0.1|\n"
                         "  dhcp yes 10.66.0.1| 1797634268..1797634988\n";

TEST_F(Adapters, LinksWithHardwareAddressesWithTheirAddressesGatewaysAndLeases)
{
    IpAdapterInfoList adapters;
    ASSERT_EQ(Read(adapters), 0);
    EXPECT_EQ(Text(adapters), std::string(kEth0) + kCvC);
}

TEST_F(Adapters, AnAddressLengthAboveTheRecordsRoomIsCut)
{
    Ip().ifTable.value = {Link(7, 1, "ip6gre0", {1, 2, 3, 4, 5, 6, 7, 8})};
    // Link set the length to the 8 bytes it was given, so the larger value is written afterwards.
    // The result has to stop at kMaxPhysAddrLen, or readers of address would run past its end.
    Ip().ifTable.value[0].dwPhysAddrLen = 16;
    IpAdapterInfoList adapters;
    ASSERT_EQ(Read(adapters), 0);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].addressLength, kMaxPhysAddrLen);
}

TEST_F(Adapters, AHostWithoutAdaptersHasNoData)
{
    Ip().ifTable.value.resize(1); // loopback alone
    // Starts with one element, so the empty list at the end shows that the call cleared it.
    IpAdapterInfoList adapters(1);
    EXPECT_EQ(Read(adapters), kNoDataError);
    EXPECT_TRUE(adapters.empty());
}

TEST_F(Adapters, TablesThatCannotBeReadFailTheList)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeIpHelper&)> fail;
        int result;
    };
    // Each case fails one table and expects that same error back unchanged. The codes vary so that
    // a fixed error would not pass.
    const Case cases[] = {
        {"links", [](FakeIpHelper& ip) { ip.ifTable.result = EIO; }, EIO},
        {"addresses", [](FakeIpHelper& ip) { ip.ipAddrTable.result = ENOBUFS; }, ENOBUFS},
        {"IPv6 addresses", [](FakeIpHelper& ip) { ip.ipAddr6Table.result = EIO; }, EIO},
        {"routes", [](FakeIpHelper& ip) { ip.forwardTable.result = EAGAIN; }, EAGAIN},
        {"IPv6 routes", [](FakeIpHelper& ip) { ip.forward6Table.result = EIO; }, EIO},
    };
    for (const Case& c : cases) {
        // Undoes the previous case first; otherwise an earlier table's error would be the one
        // returned.
        Reset();
        c.fail(Ip());
        IpAdapterInfoList adapters(1);
        EXPECT_EQ(Read(adapters), c.result) << c.name;
        EXPECT_TRUE(adapters.empty()) << c.name;
    }

    // A kernel without IPv6 has no IPv6 tables: the adapters stand without IPv6 rows.
    Reset();
    // EAFNOSUPPORT on the two IPv6 tables counts as empty tables, where EIO on the same tables
    // fails the whole list.
    Ip().ipAddr6Table.result = EAFNOSUPPORT;
    Ip().forward6Table.result = EAFNOSUPPORT;
    IpAdapterInfoList adapters;
    ASSERT_EQ(Read(adapters), 0);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(Text(adapters[0].ipAddressList), " 192.168.1.10|255.255.255.0 192.168.1.11|255.255.255.128");
    EXPECT_EQ(Text(adapters[0].gatewayList), " 192.168.1.1| 192.168.1.254|");
}

} // namespace
} // namespace corvale
