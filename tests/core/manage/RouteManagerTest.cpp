// SPDX-License-Identifier: GPL-3.0-or-later
// The route manager against the fake platform: the checks before a change, the rows it writes and
// deletes, and its log lines in order.
#include "core/manage/RouteManager.h"

#include "ManageFixture.h"
#include "TestNames.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace corvale::test {
namespace {

constexpr int kSuccess = 0;

std::string DeletedLine(uint32_t index)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", index);
    return std::string("The route (interface index: 0x") + hex + ") is successfully deleted.";
}

RouteFields Fields(std::string dest, std::string mask, std::string gateway, std::string interface = "",
                   uint32_t metric = 1)
{
    return {std::move(dest), std::move(mask), std::move(gateway), std::move(interface), metric};
}

struct AddCase
{
    const char* what;
    RouteFields fields;
    std::vector<LoggedLine> log;
    uint32_t ifIndex = 0; // of the route written; 0 when none is
    std::function<void(FakeIpHelper&)> setup = {};
};

class RouteAdd : public ManageFixture, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(RouteAdd, ChecksEachFieldThenWritesTheRoute)
{
    const AddCase& c = GetParam();
    m_ip.bestInterface.value = 7;
    m_ip.bestInterface6.value = 8;
    if (c.setup)
        c.setup(m_ip);
    RouteManager(m_ip, m_log).Add(c.fields);
    EXPECT_EQ(m_log.Take(), c.log);

    const size_t written = m_ip.setIpForwardEntry.calls.size() + m_ip.setIpForward6Entry.calls.size();
    ASSERT_EQ(written, c.ifIndex != 0 ? 1u : 0u);
    if (c.ifIndex == 0)
        return;
    if (!m_ip.setIpForwardEntry.calls.empty()) {
        const MibIpForwardRow& row = m_ip.setIpForwardEntry.calls[0];
        EXPECT_EQ(AddressText(row.dwForwardDest), c.fields.destination);
        EXPECT_EQ(row.dwForwardMask,
                  c.fields.mask == "255.255.255.255" ? 0xFFFFFFFF : InetAddr(c.fields.mask));
        EXPECT_EQ(AddressText(row.dwForwardNextHop), c.fields.gateway);
        EXPECT_EQ(row.dwForwardIfIndex, c.ifIndex);
        EXPECT_EQ(row.dwForwardPolicy, 0u);
        EXPECT_EQ(row.dwForwardType, 0u);
        EXPECT_EQ(row.dwForwardProto, 3u);
        EXPECT_EQ(row.dwForwardMetric1, c.fields.metric == 0 ? 1u : c.fields.metric);
    } else {
        const MibIpForward6Row& row = m_ip.setIpForward6Entry.calls[0];
        EXPECT_EQ(Addr6Text(row.dest), c.fields.destination);
        EXPECT_EQ(row.prefixLength, uint32_t(std::stoul(c.fields.mask.substr(c.fields.mask[0] == '/'))));
        EXPECT_EQ(Addr6Text(row.nextHop), c.fields.gateway);
        EXPECT_EQ(row.ifIndex, c.ifIndex);
        EXPECT_EQ(row.proto, 3u);
        EXPECT_EQ(row.metric, c.fields.metric);
    }
}

const LoggedLine kAdded{"Add a route entry:", kSuccess};

INSTANTIATE_TEST_SUITE_P(
    RouteManager, RouteAdd,
    testing::Values(
        AddCase{
            "empty destination", Fields("", "255.255.255.0", "10.0.0.1"), {{"Bad destination IP address"}}},
        AddCase{"destination of all ones",
                Fields("255.255.255.255", "255.255.255.255", "10.0.0.1"),
                {{"Bad destination IP address"}}},
        AddCase{"destination with text after a blank",
                Fields("10.9.0.0 x", "255.255.0.0", "10.0.0.1"),
                {{"Bad destination IP address"}}},
        AddCase{"empty mask", Fields("10.9.0.0", "", "10.0.0.1"), {{"Bad network mask address"}}},
        AddCase{"empty gateway", Fields("10.9.0.0", "255.255.0.0", ""), {{"Bad gateway address"}}},
        AddCase{"IPv6 gateway of an IPv4 route",
                Fields("10.9.0.0", "255.255.0.0", "fe80::1"),
                {{"Bad gateway address"}}},
        AddCase{"destination outside the mask",
                Fields("10.1.2.0", "255.255.0.0", "10.0.0.1", "10.0.0.5"),
                {{"Invalid network mask:255.255.0.0"}}},
        AddCase{"mask with a gap",
                Fields("10.0.0.0", "255.0.255.0", "10.0.0.1"),
                {{"Invalid network mask:255.0.255.0"}}},
        AddCase{"mask of all ones makes a host route",
                Fields("10.9.8.7", "255.255.255.255", "10.0.0.1", "10.0.0.5"),
                {kAdded},
                2},
        AddCase{"empty interface asks the system",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "", 20),
                {kAdded},
                7},
        AddCase{"metric 0 becomes 1", Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "", 0), {kAdded}, 7},
        AddCase{"no interface reaches the destination",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1"),
                {{"Can't detect interface:", ENETUNREACH}},
                0,
                [](FakeIpHelper& ip) { ip.bestInterface.result = ENETUNREACH; }},
        AddCase{"interface by its address",
                Fields("10.9.0.0", "255.255.0.0", "192.168.1.1", "192.168.1.10"),
                {kAdded},
                3},
        AddCase{"interface address no interface has",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "10.0.0.99"),
                {{"Can't find interface 10.0.0.99."}}},
        AddCase{"interface field that is no address",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "eth0"),
                {{"Can't find interface eth0."}}},
        AddCase{"address table unreadable",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "10.0.0.5"),
                {{"Can't get interface-to-IP address mapping table. Failed with error:", EIO}},
                0,
                [](FakeIpHelper& ip) { ip.ipAddrTable.result = EIO; }},
        AddCase{"gateway outside the interface's subnet",
                Fields("10.9.0.0", "255.255.0.0", "192.168.1.1", "10.0.0.5"),
                {{"Gateway 192.168.1.1 and Interface 10.0.0.5 are not in the same subnet."}}},
        AddCase{"system refuses the route",
                Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "10.0.0.5"),
                {{"Add a route entry:", EEXIST}},
                2,
                [](FakeIpHelper& ip) { ip.setIpForwardEntry.result = EEXIST; }},
        AddCase{"IPv6 route through a link-local gateway",
                Fields("2001:db8:1::", "48", "fe80::1", "2001:db8::5", 5),
                {kAdded},
                2},
        AddCase{
            "IPv6 prefix written with a slash", Fields("2001:db8:1::", "/48", "2001:db8::1"), {kAdded}, 8},
        AddCase{"IPv6 prefix above 128",
                Fields("2001:db8:1::", "/129", "fe80::1"),
                {{"Bad network mask address"}}},
        AddCase{"IPv6 route with an IPv4 mask",
                Fields("2001:db8:1::", "255.255.0.0", "fe80::1"),
                {{"Bad network mask address"}}},
        AddCase{"IPv6 destination outside the prefix",
                Fields("2001:db8:1::1", "/48", "fe80::1"),
                {{"Invalid network mask:/48"}}},
        AddCase{"IPv4 gateway of an IPv6 route",
                Fields("2001:db8:1::", "48", "10.0.0.1"),
                {{"Bad gateway address"}}},
        AddCase{"IPv4 interface of an IPv6 route",
                Fields("2001:db8:1::", "48", "fe80::1", "10.0.0.5"),
                {{"Can't find interface 10.0.0.5."}}},
        AddCase{"IPv6 gateway outside the interface's prefix",
                Fields("2001:db8:1::", "48", "2001:db8:9::1", "2001:db8::5"),
                {{"Gateway 2001:db8:9::1 and Interface 2001:db8::5 are not in the same subnet."}}},
        AddCase{"no IPv6 interface reaches the destination",
                Fields("2001:db8:1::", "48", "fe80::1"),
                {{"Can't detect interface:", ENETUNREACH}},
                0,
                [](FakeIpHelper& ip) { ip.bestInterface6.result = ENETUNREACH; }}),
    [](const auto& info) { return TestNameOf(info.param.what); });

TEST_F(ManageFixture, AddAsksTheSystemForTheDestinationsInterfaceOnlyWhenTheFieldIsEmpty)
{
    m_ip.bestInterface.value = 7;
    RouteManager routes(m_ip, m_log);
    routes.Add(Fields("10.9.0.0", "255.255.0.0", "10.0.0.1"));
    ASSERT_EQ(m_ip.bestInterfaceCalls, std::vector<uint32_t>{InetAddr("10.9.0.0")});
    routes.Add(Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "10.0.0.5"));
    routes.Add(Fields("10.9.0.0", "255.255.0.0", "10.0.0.1", "junk"));
    EXPECT_EQ(m_ip.bestInterfaceCalls.size(), 1u);

    routes.Add(Fields("2001:db8:1::", "48", "fe80::1"));
    ASSERT_EQ(m_ip.bestInterface6Calls.size(), 1u);
    EXPECT_EQ(AddressText(IpAddress::V6(m_ip.bestInterface6Calls[0].dest)), "2001:db8:1::");
    EXPECT_EQ(m_ip.bestInterface6Calls[0].scopeId, 0u);
}

// Routes to 10.9.0.0 on both interfaces and through two gateways, and one elsewhere.
class RouteDelete : public ManageFixture
{
protected:
    RouteDelete()
    {
        m_ip.forwardTable.value = {RouteRow("10.8.0.0", "255.255.0.0", "10.0.0.1", 2),
                                   RouteRow("10.9.0.0", "255.255.0.0", "10.0.0.1", 2),
                                   RouteRow("10.9.0.0", "255.255.0.0", "192.168.1.1", 3),
                                   RouteRow("10.9.0.0", "255.255.255.0", "10.0.0.2", 26)};
        m_ip.forward6Table.value = {Route6Row("2001:db8:1::", 48, "fe80::1", 2),
                                    Route6Row("2001:db8:1::", 64, "::", 2)};
    }

    std::vector<uint32_t> DeletedIndexes() const
    {
        std::vector<uint32_t> indexes;
        for (const MibIpForwardRow& row : m_ip.deleteIpForwardEntry.calls)
            indexes.push_back(row.dwForwardIfIndex);
        return indexes;
    }
};

TEST_F(RouteDelete, EveryRouteThatMatchesTheFilledFieldsGoesEachWithItsLine)
{
    const struct
    {
        RouteFields fields;
        std::vector<uint32_t> deleted;
    } cases[] = {
        {Fields("10.9.0.0", "", ""), {2, 3, 26}},
        {Fields("10.9.0.0", "255.0.0.0", "192.168.1.1", "", 99), {3}},
        {Fields("10.9.0.0", "", "", "10.0.0.5"), {2}},
        {Fields("10.9.0.0", "", "10.0.0.2", "10.0.0.5"), {}},
    };
    for (const auto& c : cases) {
        m_ip.deleteIpForwardEntry.calls.clear();
        RouteManager(m_ip, m_log).Delete(c.fields);
        EXPECT_EQ(DeletedIndexes(), c.deleted) << c.fields.gateway << " " << c.fields.interface;
        std::vector<LoggedLine> expected;
        for (uint32_t index : c.deleted)
            expected.push_back({DeletedLine(index)});
        if (c.deleted.empty())
            expected.push_back({"The route specified was not found"});
        EXPECT_EQ(m_log.Take(), expected);
    }
    // Each deletion hands the system the route as it was read.
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", "", "192.168.1.10"));
    ASSERT_EQ(m_ip.deleteIpForwardEntry.calls.size(), 1u);
    const MibIpForwardRow& row = m_ip.deleteIpForwardEntry.calls[0];
    EXPECT_EQ(row.dwForwardMask, InetAddr("255.255.0.0"));
    EXPECT_EQ(row.dwForwardNextHop, InetAddr("192.168.1.1"));
    EXPECT_EQ(row.dwForwardMetric1, 103u);
}

TEST_F(RouteDelete, RefusedFieldsDeleteNothing)
{
    const struct
    {
        RouteFields fields;
        LoggedLine line;
    } cases[] = {
        {Fields("", "", ""), {"Bad destination IP address"}},
        {Fields("255.255.255.255", "", ""), {"Bad destination IP address"}},
        // Gateway and interface fields that are filled in but name nothing must not mean "any".
        {Fields("10.9.0.0", "", "255.255.255.255"), {"Bad gateway address"}},
        {Fields("10.9.0.0", "", "10.0.0.1 "), {"Bad gateway address"}},
        {Fields("10.9.0.0", "", "", "eth0"), {"Can't find interface eth0."}},
        {Fields("10.9.0.0", "", "", "10.0.0.99"), {"Can't find interface 10.0.0.99."}},
        {Fields("10.7.0.0", "", ""), {"The route specified was not found"}},
    };
    for (const auto& c : cases) {
        RouteManager(m_ip, m_log).Delete(c.fields);
        EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{c.line})) << c.fields.destination;
    }
    EXPECT_TRUE(m_ip.deleteIpForwardEntry.calls.empty());
}

TEST_F(RouteDelete, AFailureEndsTheWalk)
{
    m_ip.deleteIpForwardEntry.result = EPERM;
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", ""));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Couldn't delete:", EPERM}}));
    EXPECT_EQ(m_ip.deleteIpForwardEntry.calls.size(), 1u);

    m_ip.deleteIpForwardEntry.result = 0;
    m_ip.ipAddrTable.result = EIO;
    const int reads = m_ip.forwardTable.calls;
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", "", "10.0.0.5"));
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{
                  {"Can't get interface-to-IP address mapping table. Failed with error:", EIO}}));
    EXPECT_EQ(m_ip.forwardTable.calls, reads);
}

TEST_F(RouteDelete, AnUnreadableOrEmptyTableIsTold)
{
    m_ip.forwardTable.result = kNoDataError;
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", ""));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"No entries in route table."},
                                                     {"The route specified was not found"}}));
    m_ip.forwardTable.result = EIO;
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", ""));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Failed with error:", EIO}}));
    m_ip.forwardTable.result = 0;
    m_ip.forwardTable.value.clear();
    RouteManager(m_ip, m_log).Delete(Fields("10.9.0.0", "", ""));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"The route specified was not found"}}));
    EXPECT_TRUE(m_ip.deleteIpForwardEntry.calls.empty());
}

TEST_F(RouteDelete, IPv6RoutesComeFromTheIPv6Table)
{
    RouteManager(m_ip, m_log).Delete(Fields("2001:db8:1::", "", "fe80::1", "2001:db8::5"));
    ASSERT_EQ(m_ip.deleteIpForward6Entry.calls.size(), 1u);
    EXPECT_EQ(m_ip.deleteIpForward6Entry.calls[0].prefixLength, 48u);
    RouteManager(m_ip, m_log).Delete(Fields("2001:db8:1::", "", ""));
    EXPECT_EQ(m_ip.deleteIpForward6Entry.calls.size(), 3u);
    EXPECT_EQ(m_log.Take(),
              std::vector<LoggedLine>(3, {"The route (interface index: 0x2) is successfully deleted."}));
    RouteManager(m_ip, m_log).Delete(Fields("2001:db8:1::", "", "10.0.0.1"));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{{"Bad gateway address"}}));
    EXPECT_TRUE(m_ip.deleteIpForwardEntry.calls.empty());
}

TEST_F(RouteDelete, ListsHoldEachDestinationOnceAndTheInterfaceAddresses)
{
    const RouteLists lists = RouteManager(m_ip, m_log).ReadLists();
    const std::vector<std::string> destinations{"10.8.0.0", "10.9.0.0", "2001:db8:1::"};
    EXPECT_EQ(lists.destinations, destinations);
    // The gateway list offers the destinations, not the next hops.
    EXPECT_EQ(lists.gateways, destinations);
    EXPECT_EQ(lists.interfaces,
              (std::vector<std::string>{"10.0.0.5", "192.168.1.10", "2001:db8::5", "fe80::5"}));

    m_ip.forwardTable.result = EIO;
    m_ip.ipAddr6Table.result = EAFNOSUPPORT;
    const RouteLists partial = RouteManager(m_ip, m_log).ReadLists();
    EXPECT_EQ(partial.destinations, std::vector<std::string>{"2001:db8:1::"});
    EXPECT_EQ(partial.interfaces, (std::vector<std::string>{"10.0.0.5", "192.168.1.10"}));
    EXPECT_TRUE(m_log.Take().empty());
}

} // namespace
} // namespace corvale::test
