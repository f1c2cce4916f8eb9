// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/IpOracle.h"
#include "netns/ManageNetnsFixture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

constexpr uint32_t kStatic = 4;
constexpr uint32_t kDynamic = 3;
const std::string kTail = " policy 0 age 0 as 0";

template <class Table> std::string TableText(const Table& table)
{
    std::string text;
    for (const auto& row : table)
        text += Text(row) + "\n";
    return text;
}

template <class Table> bool HasText(const Table& table, const std::string& text)
{
    return std::any_of(table.begin(), table.end(), [&](const auto& row) { return Text(row) == text; });
}

MibIpForwardRow Route(const std::string& dest, const std::string& mask, const std::string& gateway,
                      uint32_t ifIndex, uint32_t metric)
{
    MibIpForwardRow row;
    row.dwForwardDest = Ipv4(dest);
    row.dwForwardMask = Ipv4(mask);
    row.dwForwardNextHop = Ipv4(gateway);
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardProto = 3;
    row.dwForwardMetric1 = metric;
    return row;
}

MibIpForward6Row Route6(const std::string& dest, uint32_t prefixLength, const std::string& gateway,
                        uint32_t ifIndex, uint32_t metric)
{
    MibIpForward6Row row;
    std::memcpy(row.dest, Ipv6(dest).data(), sizeof row.dest);
    row.prefixLength = prefixLength;
    std::memcpy(row.nextHop, Ipv6(gateway).data(), sizeof row.nextHop);
    row.ifIndex = ifIndex;
    row.metric = metric;
    return row;
}

MibIpNetRow Neighbour(const std::string& addr, uint32_t ifIndex, std::vector<uint8_t> hardware, uint32_t type)
{
    MibIpNetRow row;
    row.dwAddr = Ipv4(addr);
    row.dwIndex = ifIndex;
    row.dwPhysAddrLen = static_cast<uint32_t>(hardware.size());
    std::copy(hardware.begin(), hardware.end(), row.bPhysAddr);
    row.dwType = type;
    return row;
}

MibIpNet6Row Neighbour6(const std::string& addr, uint32_t ifIndex, std::vector<uint8_t> hardware,
                        uint32_t type)
{
    MibIpNet6Row row;
    std::memcpy(row.addr, Ipv6(addr).data(), sizeof row.addr);
    row.dwIndex = ifIndex;
    row.dwPhysAddrLen = static_cast<uint32_t>(hardware.size());
    std::copy(hardware.begin(), hardware.end(), row.bPhysAddr);
    row.dwType = type;
    return row;
}

const std::vector<uint8_t> kMac50 = {0x02, 0, 0, 0, 0, 0x50};
const std::vector<uint8_t> kMac51 = {0x02, 0, 0, 0, 0, 0x51};

using RtnlChangesNetns = ManageNetns;

// Each route is created as ip then lists it, and is gone after its delete; the table lists nothing
// else that was not there before.
TEST_F(RtnlChangesNetns, RoutesOfBothFamiliesAreAddedAndDeletedAsIpLists)
{
    const std::string a0 = std::to_string(m_a0);
    struct Case
    {
        MibIpForwardRow row;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {Route("10.5.0.0", "255.255.0.0", "10.1.0.2", 0, 50),
         "10.5.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 50" + kTail},
        {Route("10.6.0.0", "255.255.255.0", "0.0.0.0", m_a0, 7),
         "10.6.0.0 mask 255.255.255.0 via 0.0.0.0 if " + a0 + " type 3 proto 3 metric 7" + kTail},
        {Route("10.7.0.9", "255.255.255.255", "10.1.0.2", m_a0, 1),
         "10.7.0.9 mask 255.255.255.255 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 1" + kTail},
        {Route("0.0.0.0", "0.0.0.0", "10.1.0.2", 0, 100),
         "0.0.0.0 mask 0.0.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 100" + kTail},
    };
    bool ok = true;
    const std::string before = TableText(IpRoutes(*m_ns, ok));
    for (const Case& c : cases) {
        int added = -1;
        Inside([&] { added = m_helper.SetIpForwardEntry(c.row); });
        ASSERT_EQ(added, 0) << c.listed;
        const MibIpForwardTable listed = IpRoutes(*m_ns, ok);
        EXPECT_TRUE(HasText(listed, c.listed)) << c.listed << "\nin\n" << TableText(listed);
    }
    for (const Case& c : cases) {
        int deleted = -1;
        Inside([&] { deleted = m_helper.DeleteIpForwardEntry(c.row); });
        EXPECT_EQ(deleted, 0) << c.listed;
    }
    EXPECT_EQ(TableText(IpRoutes(*m_ns, ok)), before);

    struct Case6
    {
        MibIpForward6Row row;
        std::string listed;
    };
    const std::vector<Case6> cases6 = {
        {Route6("2001:db8:5::", 64, "2001:db8:1::2", 0, 50),
         "2001:db8:5::/64 via 2001:db8:1::2 if " + a0 + " type 4 proto 3 metric 50"},
        {Route6("2001:db8:6::", 48, "::", m_a0, 7),
         "2001:db8:6::/48 via :: if " + a0 + " type 3 proto 3 metric 7"},
        // The kernel gives a metric of 0 its default.
        {Route6("::", 0, "fe80::2", m_a0, 0), "::/0 via fe80::2 if " + a0 + " type 4 proto 3 metric 1024"},
    };
    const std::string before6 = TableText(IpRoutes6(*m_ns, ok));
    for (const Case6& c : cases6) {
        int added = -1;
        Inside([&] { added = m_helper.SetIpForward6Entry(c.row); });
        ASSERT_EQ(added, 0) << c.listed;
        const MibIpForward6Table listed = IpRoutes6(*m_ns, ok);
        EXPECT_TRUE(HasText(listed, c.listed)) << c.listed << "\nin\n" << TableText(listed);
    }
    for (Case6 c : cases6) {
        c.row.metric = c.row.metric == 0 ? 1024 : c.row.metric;
        int deleted = -1;
        Inside([&] { deleted = m_helper.DeleteIpForward6Entry(c.row); });
        EXPECT_EQ(deleted, 0) << c.listed;
    }
    EXPECT_EQ(TableText(IpRoutes6(*m_ns, ok)), before6);
    ASSERT_TRUE(ok);
}

// Adds that the kernel refuses answer its own code and leave the table as it was.
TEST_F(RtnlChangesNetns, RefusedRoutesAnswerTheKernelsCode)
{
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.2", "metric", "50"});
    Ip(*m_ns, {"-6", "route", "add", "2001:db8:5::/64", "via", "2001:db8:1::2", "metric", "50"});
    struct Case
    {
        const char* what;
        MibIpForwardRow row;
        int error;
    };
    const std::vector<Case> cases = {
        {"duplicate", Route("10.5.0.0", "255.255.0.0", "10.1.0.2", 0, 50), EEXIST},
        {"unreachable gateway", Route("10.8.0.0", "255.255.0.0", "10.9.9.9", 0, 1), ENETUNREACH},
        {"mask with a gap", Route("10.8.0.0", "255.0.255.0", "10.1.0.2", 0, 1), EINVAL},
        {"destination wider than its mask", Route("10.8.1.0", "255.255.0.0", "10.1.0.2", 0, 1), EINVAL},
        {"unknown interface", Route("10.8.0.0", "255.255.0.0", "0.0.0.0", 999, 1), ENODEV},
    };
    bool ok = true;
    const std::string before = TableText(IpRoutes(*m_ns, ok));
    for (const Case& c : cases) {
        int result = -1;
        Inside([&] { result = m_helper.SetIpForwardEntry(c.row); });
        EXPECT_EQ(result, c.error) << c.what;
    }
    EXPECT_EQ(TableText(IpRoutes(*m_ns, ok)), before);

    struct Case6
    {
        const char* what;
        MibIpForward6Row row;
        int error;
    };
    const std::vector<Case6> cases6 = {
        {"duplicate", Route6("2001:db8:5::", 64, "2001:db8:1::2", 0, 50), EEXIST},
        {"unreachable gateway", Route6("2001:db8:8::", 64, "2001:db8:9::1", 0, 1), EHOSTUNREACH},
        {"prefix too long", Route6("2001:db8:8::", 129, "2001:db8:1::2", 0, 1), EINVAL},
    };
    const std::string before6 = TableText(IpRoutes6(*m_ns, ok));
    for (const Case6& c : cases6) {
        int result = -1;
        Inside([&] { result = m_helper.SetIpForward6Entry(c.row); });
        EXPECT_EQ(result, c.error) << c.what;
    }
    EXPECT_EQ(TableText(IpRoutes6(*m_ns, ok)), before6);
    ASSERT_TRUE(ok);
}

// A delete hits the route the row names and no other: left to itself the kernel would take a metric
// of 0 or a missing gateway for "any".
TEST_F(RtnlChangesNetns, DeletesTakeOnlyTheRouteTheRowNames)
{
    const std::string a0 = std::to_string(m_a0);
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.2", "metric", "10"});
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.3", "metric", "20"});
    Ip(*m_ns, {"-6", "route", "add", "2001:db8:5::/64", "via", "2001:db8:1::2", "metric", "10"});
    struct Case
    {
        const char* what;
        MibIpForwardRow row;
        int error;
    };
    const std::vector<Case> cases = {
        {"metric 0", Route("10.5.0.0", "255.255.0.0", "10.1.0.2", 0, 0), ESRCH},
        {"other gateway", Route("10.5.0.0", "255.255.0.0", "10.1.0.4", 0, 10), ESRCH},
        {"other interface", Route("10.5.0.0", "255.255.0.0", "10.1.0.2", 1, 10), ESRCH},
        {"other mask", Route("10.5.0.0", "255.255.255.0", "10.1.0.2", 0, 10), ESRCH},
        {"no such destination", Route("10.6.0.0", "255.255.0.0", "0.0.0.0", 0, 10), ESRCH},
        {"mask with a gap", Route("10.5.0.0", "255.0.255.0", "10.1.0.2", 0, 10), EINVAL},
        {"the second by its metric", Route("10.5.0.0", "255.255.0.0", "0.0.0.0", 0, 20), 0},
    };
    for (const Case& c : cases) {
        int result = -1;
        Inside([&] { result = m_helper.DeleteIpForwardEntry(c.row); });
        EXPECT_EQ(result, c.error) << c.what;
    }
    bool ok = true;
    const MibIpForwardTable listed = IpRoutes(*m_ns, ok);
    const std::string kept =
        "10.5.0.0 mask 255.255.0.0 via 10.1.0.2 if " + a0 + " type 4 proto 3 metric 10" + kTail;
    EXPECT_TRUE(HasText(listed, kept)) << TableText(listed);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [&](const MibIpForwardRow& r) { return r.dwForwardDest == Ipv4("10.5.0.0"); }),
              1)
        << TableText(listed);

    int result = -1;
    Inside([&] { result = m_helper.DeleteIpForward6Entry(Route6("2001:db8:5::", 64, "::", 0, 11)); });
    EXPECT_EQ(result, ESRCH);
    Inside(
        [&] { result = m_helper.DeleteIpForward6Entry(Route6("2001:db8:5::", 64, "2001:db8:1::3", 0, 10)); });
    EXPECT_EQ(result, ESRCH);
    Inside([&] { result = m_helper.DeleteIpForward6Entry(Route6("2001:db8:5::", 64, "::", m_a0, 10)); });
    EXPECT_EQ(result, 0);
    const MibIpForward6Table listed6 = IpRoutes6(*m_ns, ok);
    EXPECT_FALSE(std::any_of(listed6.begin(), listed6.end(), [](const MibIpForward6Row& r) {
        return std::equal(r.dest, r.dest + 16, Ipv6("2001:db8:5::").begin());
    })) << TableText(listed6);
    ASSERT_TRUE(ok);
}

// The interface of the kernel's own route look-up, or its reason when the address cannot be reached.
TEST_F(RtnlChangesNetns, BestInterfaceIsTheKernelsLookUp)
{
    Ip(*m_ns, {"link", "add", "a1", "type", "veth", "peer", "name", "b1", "netns", m_peer->Name()});
    Ip(*m_ns, {"link", "set", "a1", "up"});
    Ip(*m_peer, {"link", "set", "b1", "up"});
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.2"});
    Ip(*m_ns, {"route", "add", "10.6.0.0/16", "dev", "a1"});
    Ip(*m_ns, {"route", "add", "unreachable", "10.8.0.0/16"});
    Ip(*m_ns, {"route", "add", "prohibit", "10.9.0.0/16"});
    Ip(*m_ns, {"-6", "route", "add", "2001:db8:6::/64", "dev", "a1"});
    Ip(*m_ns, {"-6", "route", "add", "unreachable", "2001:db8:8::/64"});
    const uint32_t a1 = Index("a1");
    const uint32_t lo = Index("lo");
    struct Case
    {
        const char* dest;
        int error;
        uint32_t index;
    };
    for (const Case& c : std::vector<Case>{
             {"10.1.0.2", 0, m_a0},
             {"10.5.3.4", 0, m_a0},
             {"10.6.3.4", 0, a1},
             {"10.1.0.1", 0, lo},
             {"192.0.2.1", ENETUNREACH, 0},
             {"10.8.0.1", EHOSTUNREACH, 0},
             {"10.9.0.1", EACCES, 0},
         }) {
        uint32_t index = 12345;
        int result = -1;
        Inside([&] { result = m_helper.GetBestInterface(Ipv4(c.dest), index); });
        EXPECT_EQ(result, c.error) << c.dest;
        EXPECT_EQ(index, c.index) << c.dest;
    }
    struct Case6
    {
        const char* dest;
        uint32_t scope;
        int error;
        uint32_t index;
    };
    for (const Case6& c : std::vector<Case6>{
             {"2001:db8:1::2", 0, 0, m_a0},
             {"2001:db8:6::9", 0, 0, a1},
             {"fe80::9", a1, 0, a1},
             {"fe80::9", m_a0, 0, m_a0},
             {"2001:db8:99::1", 0, ENETUNREACH, 0},
             {"2001:db8:8::1", 0, EHOSTUNREACH, 0},
         }) {
        uint32_t index = 12345;
        int result = -1;
        const std::array<uint8_t, 16> dest = Ipv6(c.dest);
        uint8_t bytes[16];
        std::copy(dest.begin(), dest.end(), bytes);
        Inside([&] { result = m_helper.GetBestInterface6(bytes, c.scope, index); });
        EXPECT_EQ(result, c.error) << c.dest << "%" << c.scope;
        EXPECT_EQ(index, c.index) << c.dest << "%" << c.scope;
    }
}

// Static entries become permanent and dynamic ones reachable, either replacing what the cache held;
// deletes take the entry of the address on the interface.
TEST_F(RtnlChangesNetns, NeighboursOfBothFamiliesAreSetAndDeletedAsIpLists)
{
    const std::string a0 = std::to_string(m_a0);
    Ip(*m_ns, {"neigh", "add", "10.1.0.52", "lladdr", "02:00:00:00:00:52", "dev", "a0", "nud", "stale"});
    struct Case
    {
        MibIpNetRow row;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {Neighbour("10.1.0.50", m_a0, kMac50, kStatic),
         "10.1.0.50 if " + a0 + " hw (6)02:00:00:00:00:50 type 4"},
        {Neighbour("10.1.0.51", m_a0, kMac51, kDynamic),
         "10.1.0.51 if " + a0 + " hw (6)02:00:00:00:00:51 type 3"},
        {Neighbour("10.1.0.52", m_a0, kMac50, kStatic),
         "10.1.0.52 if " + a0 + " hw (6)02:00:00:00:00:50 type 4"},
    };
    bool ok = true;
    for (const Case& c : cases) {
        int result = -1;
        Inside([&] { result = m_helper.SetIpNetEntry(c.row); });
        ASSERT_EQ(result, 0) << c.listed;
    }
    MibIpNetTable listed = IpNeighbours(*m_ns, ok);
    for (const Case& c : cases)
        EXPECT_TRUE(HasText(listed, c.listed)) << c.listed << "\nin\n" << TableText(listed);
    for (const Case& c : cases) {
        int result = -1;
        MibIpNetRow key;
        key.dwAddr = c.row.dwAddr;
        key.dwIndex = c.row.dwIndex;
        Inside([&] { result = m_helper.DeleteIpNetEntry(key); });
        EXPECT_EQ(result, 0) << c.listed;
    }
    listed = IpNeighbours(*m_ns, ok);
    EXPECT_TRUE(listed.empty()) << TableText(listed);

    const std::vector<MibIpNet6Row> rows6 = {
        Neighbour6("2001:db8:1::50", m_a0, kMac50, kStatic),
        Neighbour6("2001:db8:1::51", m_a0, kMac51, kDynamic),
    };
    const std::vector<std::string> listed6Texts = {
        "2001:db8:1::50 if " + a0 + " hw (6)02:00:00:00:00:50 type 4",
        "2001:db8:1::51 if " + a0 + " hw (6)02:00:00:00:00:51 type 3",
    };
    for (const MibIpNet6Row& row : rows6) {
        int result = -1;
        Inside([&] { result = m_helper.SetIpNet6Entry(row); });
        ASSERT_EQ(result, 0);
    }
    MibIpNet6Table listed6 = IpNeighbours6(*m_ns, ok);
    for (const std::string& text : listed6Texts)
        EXPECT_TRUE(HasText(listed6, text)) << text << "\nin\n" << TableText(listed6);
    for (const MibIpNet6Row& row : rows6) {
        int result = -1;
        Inside([&] { result = m_helper.DeleteIpNet6Entry(row); });
        EXPECT_EQ(result, 0);
    }
    listed6 = IpNeighbours6(*m_ns, ok);
    EXPECT_FALSE(std::any_of(listed6.begin(), listed6.end(), [](const MibIpNet6Row& r) {
        return r.addr[0] == 0x20 && r.addr[15] >= 0x50;
    })) << TableText(listed6);
    ASSERT_TRUE(ok);
}

// A delete names its link: the same address's entry on another link stays.
TEST_F(RtnlChangesNetns, ANeighbourDeleteLeavesTheSameAddressOnAnotherLink)
{
    Ip(*m_ns, {"link", "add", "a1", "type", "veth", "peer", "name", "b1", "netns", m_peer->Name()});
    Ip(*m_ns, {"link", "set", "a1", "up"});
    const uint32_t a1 = Index("a1");
    Ip(*m_ns, {"neigh", "add", "10.1.0.60", "lladdr", "02:00:00:00:00:60", "dev", "a0", "nud", "permanent"});
    Ip(*m_ns, {"neigh", "add", "10.1.0.60", "lladdr", "02:00:00:00:00:61", "dev", "a1", "nud", "permanent"});
    Ip(*m_ns, {"-6", "neigh", "add", "2001:db8:1::60", "lladdr", "02:00:00:00:00:60", "dev", "a0", "nud",
               "permanent"});
    Ip(*m_ns, {"-6", "neigh", "add", "2001:db8:1::60", "lladdr", "02:00:00:00:00:61", "dev", "a1", "nud",
               "permanent"});
    int result = -1;
    MibIpNetRow key;
    key.dwAddr = Neighbour("10.1.0.60", m_a0, kMac50, kStatic).dwAddr;
    key.dwIndex = m_a0;
    Inside([&] { result = m_helper.DeleteIpNetEntry(key); });
    EXPECT_EQ(result, 0);
    Inside([&] { result = m_helper.DeleteIpNet6Entry(Neighbour6("2001:db8:1::60", m_a0, kMac50, kStatic)); });
    EXPECT_EQ(result, 0);

    bool ok = true;
    const std::string a1Text = std::to_string(a1);
    const MibIpNetTable listed = IpNeighbours(*m_ns, ok);
    EXPECT_TRUE(HasText(listed, "10.1.0.60 if " + a1Text + " hw (6)02:00:00:00:00:61 type 4"))
        << TableText(listed);
    EXPECT_FALSE(HasText(listed, "10.1.0.60 if " + std::to_string(m_a0) + " hw (6)02:00:00:00:00:60 type 4"))
        << TableText(listed);
    const MibIpNet6Table listed6 = IpNeighbours6(*m_ns, ok);
    EXPECT_TRUE(HasText(listed6, "2001:db8:1::60 if " + a1Text + " hw (6)02:00:00:00:00:61 type 4"))
        << TableText(listed6);
    EXPECT_FALSE(
        HasText(listed6, "2001:db8:1::60 if " + std::to_string(m_a0) + " hw (6)02:00:00:00:00:60 type 4"))
        << TableText(listed6);
    ASSERT_TRUE(ok);
}

TEST_F(RtnlChangesNetns, RefusedNeighbourChangesAnswerTheirCode)
{
    MibIpNetRow beyondTheRow = Neighbour("10.1.0.50", m_a0, kMac50, kStatic);
    beyondTheRow.dwPhysAddrLen = kMaxPhysAddrLen + 1;
    struct Case
    {
        const char* what;
        MibIpNetRow row;
        bool set;
        int error;
    };
    const std::vector<Case> cases = {
        {"invalid type", Neighbour("10.1.0.50", m_a0, kMac50, 2), true, EINVAL},
        {"address too long for the link", Neighbour("10.1.0.50", m_a0, {1, 2, 3, 4, 5, 6, 7, 8}, kStatic),
         true, EINVAL},
        {"address too short for the link", Neighbour("10.1.0.50", m_a0, {1, 2, 3, 4}, kStatic), true, EINVAL},
        {"length beyond the row", beyondTheRow, true, EINVAL},
        {"unknown interface", Neighbour("10.1.0.50", 999, kMac50, kStatic), true, ENODEV},
        {"delete of no entry", Neighbour("10.1.0.50", m_a0, {}, kStatic), false, ENOENT},
    };
    for (const Case& c : cases) {
        int result = -1;
        Inside([&] { result = c.set ? m_helper.SetIpNetEntry(c.row) : m_helper.DeleteIpNetEntry(c.row); });
        EXPECT_EQ(result, c.error) << c.what;
    }
    bool ok = true;
    const MibIpNetTable listed = IpNeighbours(*m_ns, ok);
    EXPECT_TRUE(listed.empty()) << TableText(listed);
}

// Without CAP_NET_ADMIN every change answers the kernel's EPERM, and nothing changes.
TEST_F(RtnlChangesNetns, ChangesWithoutTheCapabilityAnswerEperm)
{
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.2", "metric", "10"});
    Ip(*m_ns, {"-6", "route", "add", "2001:db8:5::/64", "via", "2001:db8:1::2", "metric", "10"});
    Ip(*m_ns, {"neigh", "add", "10.1.0.50", "lladdr", "02:00:00:00:00:50", "dev", "a0", "nud", "permanent"});
    Ip(*m_ns, {"-6", "neigh", "add", "2001:db8:1::50", "lladdr", "02:00:00:00:00:50", "dev", "a0", "nud",
               "permanent"});
    bool ok = true;
    const std::string routes = TableText(IpRoutes(*m_ns, ok));
    const std::string routes6 = TableText(IpRoutes6(*m_ns, ok));
    const std::string neighbours = TableText(IpNeighbours(*m_ns, ok));

    const MibIpForwardRow route = Route("10.5.0.0", "255.255.0.0", "10.1.0.2", 0, 10);
    const MibIpForward6Row route6 = Route6("2001:db8:5::", 64, "2001:db8:1::2", 0, 10);
    const MibIpNetRow neighbour = Neighbour("10.1.0.50", m_a0, kMac51, kStatic);
    const MibIpNet6Row neighbour6 = Neighbour6("2001:db8:1::50", m_a0, kMac51, kStatic);
    const MibIpForwardRow newRoute = Route("10.6.0.0", "255.255.0.0", "10.1.0.2", 0, 10);
    const MibIpForward6Row newRoute6 = Route6("2001:db8:6::", 64, "2001:db8:1::2", 0, 10);
    const std::vector<int> results = AsNobody({
        [&](LinuxIpHelper& ip) { return ip.SetIpForwardEntry(newRoute); },
        [&](LinuxIpHelper& ip) { return ip.DeleteIpForwardEntry(route); },
        [&](LinuxIpHelper& ip) { return ip.SetIpForward6Entry(newRoute6); },
        [&](LinuxIpHelper& ip) { return ip.DeleteIpForward6Entry(route6); },
        [&](LinuxIpHelper& ip) { return ip.SetIpNetEntry(neighbour); },
        [&](LinuxIpHelper& ip) { return ip.DeleteIpNetEntry(neighbour); },
        [&](LinuxIpHelper& ip) { return ip.SetIpNet6Entry(neighbour6); },
        [&](LinuxIpHelper& ip) { return ip.DeleteIpNet6Entry(neighbour6); },
    });
    EXPECT_EQ(results, std::vector<int>(8, EPERM));
    EXPECT_EQ(TableText(IpRoutes(*m_ns, ok)), routes);
    EXPECT_EQ(TableText(IpRoutes6(*m_ns, ok)), routes6);
    EXPECT_EQ(TableText(IpNeighbours(*m_ns, ok)), neighbours);
    ASSERT_TRUE(ok);
}

} // namespace
} // namespace corvale::test
