// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of each section of the system view, made from recorded tables.
#include "core/sys/SysRows.h"

#include "SysRowsFixture.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace corvale::test {
namespace {

// The number expected on rows that belong to no counted record: plain network parameters, the DNS
// heading, and rows that report an error or a lack of data.
constexpr int kNo = SysRow::kNoNumber;

// The tests fill these tables by hand and pass them to the row builders. GoogleTest makes a new
// fixture object for each test, so a changed result, table or setting does not carry over to the
// next one.
class SysRowsTest : public ::testing::Test
{
protected:
    // Left as constructed, the tables have to count as read without error. A test sets a result
    // field where it wants a failure, and otherwise only fills the tables it needs.
    SysTables m_tables;
    // The tests lean on the defaults here: ifStat and ipInfo start switched on, so a test that
    // wants the shorter lists turns them off itself.
    SysSettings m_settings;
    SysColors m_colors;

    // Runs before each test body. Only the text colours are changed; the background colours keep
    // their defaults.
    void SetUp() override
    {
        // Colours of their own per section, so that a row in the wrong ones shows.
        m_colors.networkText = 0x000001;
        m_colors.adapterText = 0x000002;
        m_colors.interfaceText = 0x000003;
        m_colors.routeText = 0x000004;
        m_colors.arpText = 0x000005;
    }

    // Every row in the section's colours, or every row in the error colours.
    static void ExpectColors(const SysRows& rows, ItemColors colors)
    {
        // An empty list passes this loop with nothing checked, so the callers compare the row
        // texts as well. A failure names the row by its label.
        for (const SysRow& row : rows)
            EXPECT_EQ(row.colors, colors) << row.label;
    }
};

// ---- network parameters

TEST_F(SysRowsTest, NetworkRowsInTheirOrderWithNumberedDnsServers)
{
    // A reference, so the assignments below land in the tables that NetworkRows is given.
    FixedInfo& info = m_tables.params;
    info.hostName = "gateway";
    info.domainName = "example.org";
    info.nodeType = 8;
    info.scopeId = "scope";
    info.enableRouting = true;
    // The mask text is shown as stored, so an IPv6 server can carry a prefix length there. The
    // empty one of the first server becomes "N/A".
    info.dnsServerList = {{"192.0.2.53", ""}, {"2001:db8::53", "/128"}};
    const SysRows rows = NetworkRows(m_tables, m_colors);
    // The DNS heading has no number and an empty value. The servers below it count from 1, and
    // both rows of a pair share the number. The WINS proxy and NetBIOS flags were never set, which
    // gives their "No".
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {kNo, "Host name", "gateway"},
                               {kNo, "Domain", "example.org"},
                               {kNo, "Node type", "Hybrid"},
                               {kNo, "DHCP scope name", "scope"},
                               {kNo, "IP routing enabled", "Yes"},
                               {kNo, "WINS proxy enabled", "No"},
                               {kNo, "NetBIOS resolution uses DNS", "No"},
                               {kNo, "DNS servers used by the local computer:", ""},
                               {1, "    IP Address", "192.0.2.53"},
                               {1, "    Subnet Mask", "N/A"},
                               {2, "    IP Address", "2001:db8::53"},
                               {2, "    Subnet Mask", "/128"},
                           }));
    ExpectColors(rows, m_colors.Of(SysSection::Network));
}

TEST_F(SysRowsTest, EmptyNetworkTextsAndNoDnsServer)
{
    m_tables.params.hostName = "h";
    const SysRows rows = NetworkRows(m_tables, m_colors);
    // Seven parameters, the DNS heading and one address and mask pair: 7 + 1 + 2 = 10. The
    // assertion stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(rows.size(), 10u);
    // The text for an empty value depends on the field: the domain says "Not registered", the
    // scope name says "N/A", and a node type left unset says "Unknown".
    EXPECT_EQ(rows[1].value, "Not registered");
    EXPECT_EQ(rows[2].value, "Unknown");
    EXPECT_EQ(rows[3].value, "N/A");
    // The first entry of the list is part of the record: one pair of N/A, numbered 1.
    EXPECT_EQ(Texts(rows)[8], RowText(1, "    IP Address", "N/A"));
    EXPECT_EQ(Texts(rows)[9], RowText(1, "    Subnet Mask", "N/A"));
}

TEST_F(SysRowsTest, FailedReadOfNetworkParametersIsOneErrorRow)
{
    // EACCES is 13 on Linux, which is where the number in the expected text comes from.
    m_tables.paramsResult = EACCES;
    // A filled-in field beside a failed result: the builder must go by the result and not show
    // what the record still holds.
    m_tables.params.hostName = "left over";
    const SysRows rows = NetworkRows(m_tables, m_colors);
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{{kNo, "Reading parametres are failed", "Error: 13"}}));
    ExpectColors(rows, kSysErrorColors);
}

// ---- adapters

IpAdapterInfo Adapter(std::string name)
{
    IpAdapterInfo adapter;
    // Copied here and moved on the next line. Moving first would leave the name in an unspecified
    // state for this assignment.
    adapter.adapterName = name;
    adapter.description = std::move(name);
    adapter.type = 6;
    // Six bytes, the usual Ethernet length, which the hardware address row writes out in full. The
    // length is kept apart from the bytes, so a test can change it alone.
    SetPhys(adapter.address, adapter.addressLength, {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C});
    return adapter;
}

TEST_F(SysRowsTest, AdapterRowsAllPresentAndNumbered)
{
    IpAdapterInfo first = Adapter("eth0");
    // Three addresses on one adapter give three pairs of rows under a single heading, in list
    // order.
    first.ipAddressList = {{"192.0.2.10", "255.255.255.0"},
                           {"198.51.100.7", "255.255.254.0"},
                           {"203.0.113.1", "255.255.255.255"}};
    first.gatewayList = {{"192.0.2.1", ""}};
    first.dhcpEnabled = true;
    first.dhcpServer = {"192.0.2.1", ""};
    // Zero is shown as a time like any other, the start of 1970, and not as a missing value.
    first.leaseObtained = 0;
    first.leaseExpires = 1700000000;
    IpAdapterInfo second = Adapter("");
    second.description.clear();
    // Interface type 71 has no name in the adapter list, so the row says "Unknown value". The
    // interface names answer "N/A" for the same number.
    second.type = 71;
    // One more than the seven bytes that are written out. The address bytes are still there, but
    // the length alone turns the text into "N/A".
    second.addressLength = 8;
    m_tables.adapters = {first, second};

    const SysRows rows = AdapterRows(m_tables, m_colors);
    // Unlike the network section, the headings here carry the number too, so every row can be
    // traced to its adapter.
    const std::vector<RowText> firstRows = {
        {1, "Name", "eth0"},
        {1, "Description", "eth0"},
        {1, "Hardware address", "00-0C-29-3A-5B-7C"},
        {1, "Type", "Ethernet"},
        {1, "List of IP addresses:", ""},
        {1, "    IP Address", "192.0.2.10"},
        {1, "    Subnet Mask", "255.255.255.0"},
        {1, "    IP Address", "198.51.100.7"},
        {1, "    Subnet Mask", "255.255.254.0"},
        {1, "    IP Address", "203.0.113.1"},
        {1, "    Subnet Mask", "255.255.255.255"},
        {1, "Default Gateway:", ""},
        {1, "    IP Address", "192.0.2.1"},
        {1, "    Subnet Mask", "N/A"},
        {1, "Uses WINS", "No"},
        {1, "Primary WINS server", "N/A"},
        {1, "Secondary WINS server", "N/A"},
        {1, "DHCP enabled", "Yes"},
        {1, "DHCP server", "192.0.2.1"},
        {1, "DHCP lease obtained", "Thu Jan 01 00:00:00 1970"},
        {1, "DHCP lease expires", "Tue Nov 14 22:13:20 2023"},
    };
    // An adapter with nothing filled in has its rows all the same. Its empty address and gateway
    // lists still yield one "N/A" pair each, and the lease times are listed although DHCP is off.
    const std::vector<RowText> secondRows = {
        {2, "Name", "N/A"},
        {2, "Description", "N/A"},
        {2, "Hardware address", "N/A"},
        {2, "Type", "Unknown value"},
        {2, "List of IP addresses:", ""},
        {2, "    IP Address", "N/A"},
        {2, "    Subnet Mask", "N/A"},
        {2, "Default Gateway:", ""},
        {2, "    IP Address", "N/A"},
        {2, "    Subnet Mask", "N/A"},
        {2, "Uses WINS", "No"},
        {2, "Primary WINS server", "N/A"},
        {2, "Secondary WINS server", "N/A"},
        {2, "DHCP enabled", "No"},
        {2, "DHCP server", "N/A"},
        {2, "DHCP lease obtained", "Thu Jan 01 00:00:00 1970"},
        {2, "DHCP lease expires", "Thu Jan 01 00:00:00 1970"},
    };
    // The expected list is one adapter after the other. Comparing it whole catches a missing,
    // extra or misplaced row as well as a wrong text.
    std::vector<RowText> expected = firstRows;
    expected.insert(expected.end(), secondRows.begin(), secondRows.end());
    EXPECT_EQ(Texts(rows), expected);
    ExpectColors(rows, m_colors.Of(SysSection::Adapter));
}

TEST_F(SysRowsTest, AdapterReadsWithoutRows)
{
    // A successful read of an empty table looks the same as the no-data result. EIO is a real
    // failure and shows its number, 5. The adapter table stays empty throughout.
    const struct
    {
        int result;
        RowText row;
    } cases[] = {
        {kNoDataError, {kNo, "No adapter information exists for the local computer", "No data"}},
        {0, {kNo, "No adapter information exists for the local computer", "No data"}},
        {EIO, {kNo, "Reading adapters info are failed", "Error: 5"}},
    };
    for (const auto& c : cases) {
        m_tables.adaptersResult = c.result;
        const SysRows rows = AdapterRows(m_tables, m_colors);
        EXPECT_EQ(Texts(rows), std::vector<RowText>{c.row}) << c.result;
        ExpectColors(rows, kSysErrorColors);
    }
}

// ---- interfaces

TEST_F(SysRowsTest, InterfaceRowsWithAddressAndCounters)
{
    // The interface index is 2 but the rows are numbered 1: the number is the position in the
    // table, while the index serves to find the addresses.
    MibIfRow eth = Link(2, "eth0", 6, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01});
    eth.speed = 25000000000ull; // beyond 32 bits
    eth.dwOperStatus = 2;
    eth.dwAdminStatus = 0;
    // Also above the 32-bit limit of 4294967295, so a counter cut down on its way to the text
    // would show a different number.
    eth.inOctets = 5000000000ull;
    // The counters from here on take the distinct values 1 to 11, so two fields swapped in the
    // rows cannot go unnoticed.
    eth.inUcastPkts = 1;
    eth.inNUcastPkts = 2;
    eth.inDiscards = 3;
    eth.inErrors = 4;
    eth.inUnknownProtos = 5;
    eth.outOctets = 6;
    eth.outUcastPkts = 7;
    eth.outNUcastPkts = 8;
    eth.outDiscards = 9;
    eth.outErrors = 10;
    eth.outQLen = 11;
    m_tables.ifTable = {eth};
    m_tables.addrTable = {Addr(2, "192.0.2.10", "255.255.255.0", 1), Addr(2, "192.0.2.11", "255.255.255.0")};
    // IPv6 differs from IPv4 here: each address of the interface gets a row, in table order and
    // with its prefix length.
    m_tables.addr6Table = {Addr6(2, "2001:db8::10", 64), Addr6(2, "fe80::1", 64)};

    const SysRows rows = InterfaceRows(m_tables, m_settings, m_colors);
    // The address rows stand between the type and the MTU, IPv4 before IPv6, and the counters come
    // last because ifStat is on.
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {1, "Description", "eth0"},
                               {1, "Physical address", "02-00-00-00-00-01"},
                               {1, "Type", "Ethernet"},
                               {1, "Interface address", "192.0.2.10"},
                               {1, "Subnet mask", "255.255.255.0"},
                               {1, "Broadcast address", "255.255.255.255"},
                               {1, "Maximum re-assembly size for received datagrams", "65535"},
                               {1, "IPv6 address", "2001:db8::10/64"},
                               {1, "IPv6 address", "fe80::1/64"},
                               {1, "Maximum Transmission Unit (MTU)", "1500"},
                               {1, "Speed (bits per second)", "25000000000"},
                               {1, "Administratively enabled", "No"},
                               {1, "Operational status", "Disconnected"},
                               {1, "Octets of data received", "5000000000"},
                               {1, "Unicast packets received", "1"},
                               {1, "Non-unicast packets received", "2"},
                               {1, "Discarded packets", "3"},
                               {1, "Discarded erroneous packets", "4"},
                               {1, "Discarded packets with unknown protocol", "5"},
                               {1, "Octets of data sent", "6"},
                               {1, "Unicast packets sent", "7"},
                               {1, "Non-unicast packets sent", "8"},
                               {1, "Discarded packets sent", "9"},
                               {1, "Discarded erroneous packets sent", "10"},
                               {1, "Output queue length", "11"},
                           }));
    ExpectColors(rows, m_colors.Of(SysSection::Interface));
}

TEST_F(SysRowsTest, InterfaceWithoutPhysicalAddressOrAddressRowEndsAtOperationalStatusWithoutCounters)
{
    // Drops the eleven counter rows, so each interface ends at its operational status.
    m_settings.ifStat = false;
    // No address bytes are given. The physical address row is then left out altogether, not shown
    // as "N/A".
    MibIfRow lo = Link(1, "lo", 24);
    // A status without a name, which gives "N/A".
    lo.dwOperStatus = 9;
    // Index 3 becomes number 2, again by position. No address row has index 3, so eth1 goes
    // straight from its type to its MTU.
    m_tables.ifTable = {lo, Link(3, "eth1", 6, {1, 2, 3, 4, 5, 6})};
    m_tables.addrTable = {Addr(1, "127.0.0.1", "255.0.0.0", 0)};

    const SysRows rows = InterfaceRows(m_tables, m_settings, m_colors);
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {1, "Description", "lo"},
                               {1, "Type", "Loopback"},
                               {1, "Interface address", "127.0.0.1"},
                               {1, "Subnet mask", "255.0.0.0"},
                               {1, "Broadcast address", "0.0.0.0"},
                               {1, "Maximum re-assembly size for received datagrams", "65535"},
                               {1, "Maximum Transmission Unit (MTU)", "1500"},
                               {1, "Speed (bits per second)", "10000000"},
                               {1, "Administratively enabled", "Yes"},
                               {1, "Operational status", "N/A"},
                               {2, "Description", "eth1"},
                               {2, "Physical address", "01-02-03-04-05-06"},
                               {2, "Type", "Ethernet"},
                               {2, "Maximum Transmission Unit (MTU)", "1500"},
                               {2, "Speed (bits per second)", "10000000"},
                               {2, "Administratively enabled", "Yes"},
                               {2, "Operational status", "Operational"},
                           }));

    // An address table that could not be read drops only the address rows.
    m_tables.addrResult = EIO;
    // Both address reads have to fail for this check, and both tables still hold an entry for
    // interface 1. Neither entry may appear, since a failed result outweighs the contents.
    m_tables.addr6Result = EIO;
    m_tables.addr6Table = {Addr6(1, "::1", 128)};
    const SysRows without = InterfaceRows(m_tables, m_settings, m_colors);
    // Labels are enough here, as the values were compared above. The loopback loses its four
    // address rows, from 10 to 6, and eth1 keeps its 7, which makes 13.
    EXPECT_EQ(Labels(without),
              (std::vector<std::string>{"Description", "Type", "Maximum Transmission Unit (MTU)",
                                        "Speed (bits per second)", "Administratively enabled",
                                        "Operational status", "Description", "Physical address", "Type",
                                        "Maximum Transmission Unit (MTU)", "Speed (bits per second)",
                                        "Administratively enabled", "Operational status"}));
}

TEST_F(SysRowsTest, InterfaceDescriptionsByLength)
{
    // Both ends of the limit: 255 characters are shown in full, while 256 gives "N/A" and not a
    // shortened text. An empty description gives "N/A" too.
    const struct
    {
        size_t length;
        bool shown;
    } cases[] = {{0, false}, {1, true}, {255, true}, {256, false}, {300, false}};
    for (const auto& c : cases) {
        // The table is replaced on each pass, so the first row always belongs to the length under
        // test.
        m_tables.ifTable = {Link(1, std::string(c.length, 'x'), 6)};
        const SysRows rows = InterfaceRows(m_tables, m_settings, m_colors);
        // Indexing an empty vector is undefined, so the test must stop here if no row was made.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].value, c.shown ? std::string(c.length, 'x') : "N/A") << c.length;
    }
}

TEST_F(SysRowsTest, FailedInterfaceReadIsOneErrorRow)
{
    // ENOBUFS is 105 on Linux. The table is filled on purpose: the loopback entry must not follow
    // the error row.
    m_tables.ifResult = ENOBUFS;
    m_tables.ifTable = {Link(1, "lo", 24)};
    const SysRows rows = InterfaceRows(m_tables, m_settings, m_colors);
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{{kNo, "Reading interface table are failed", "Error: 105"}}));
    ExpectColors(rows, kSysErrorColors);
}

// ---- routes

TEST_F(SysRowsTest, RouteRowsWithAndWithoutInterfaceAddress)
{
    // Only interface 2 has an address. The second route leaves through interface 9, so its
    // interface address row is missing, not empty.
    m_tables.addrTable = {Addr(2, "192.0.2.10", "255.255.255.0")};
    // The metric 0xFFFFFFFF means unused and is shown as that word. The second route has metric 0,
    // which is a real value and shown as "0".
    MibIpForwardRow gateway = Route("0.0.0.0", "0.0.0.0", "192.0.2.1", 2, 0xFFFFFFFF, 4, 10002);
    gateway.dwForwardPolicy = 7;
    gateway.dwForwardNextHopAS = 64512;
    // Protocol 15 lies just past the last of the consecutive named numbers, so it falls back to
    // "Unknown value".
    m_tables.routes = {gateway, Route("198.51.100.0", "255.255.255.0", "0.0.0.0", 9, 0, 3, 15)};
    const SysRows rows = RouteRows(m_tables, m_settings, m_colors);
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {1, "Destination IP address", "0.0.0.0"},
                               {1, "Destination subnet mask", "0.0.0.0"},
                               {1, "Next-hop address", "192.0.2.1"},
                               {1, "Interface address", "192.0.2.10"},
                               {1, "Metric", "Unused"},
                               {1, "Conditions for multi-path route", "7"},
                               {1, "Route type", "Remote"},
                               {1, "Route protocol", "NT_AUTOSTATIC"},
                               {1, "Autonomous system number of the next hop", "64512"},
                               {2, "Destination IP address", "198.51.100.0"},
                               {2, "Destination subnet mask", "255.255.255.0"},
                               {2, "Next-hop address", "0.0.0.0"},
                               {2, "Metric", "0"},
                               {2, "Conditions for multi-path route", "0"},
                               {2, "Route type", "Local"},
                               {2, "Route protocol", "Unknown value"},
                               {2, "Autonomous system number of the next hop", "0"},
                           }));
    ExpectColors(rows, m_colors.Of(SysSection::Route));

    m_settings.ipInfo = false;
    // Without ipInfo each route loses its last four rows: conditions, type, protocol and
    // autonomous system. The first goes from 9 to 5, the second from 8 to 4.
    EXPECT_EQ(RouteRows(m_tables, m_settings, m_colors).size(), 5u + 4u);
}

TEST_F(SysRowsTest, Ipv6RoutesFollowTheIpv4OnesNumberedOn)
{
    m_settings.ipInfo = false;
    // Interface 2 has an IPv6 address and no IPv4 one. Both families have a route through it, and
    // only the IPv6 route may show an interface address.
    m_tables.addr6Table = {Addr6(2, "2001:db8::10", 64)};
    m_tables.routes = {Route("192.0.2.0", "255.255.255.0", "0.0.0.0", 2, 100)};
    // The first route finds its address on interface 2; the second uses interface 5, which has
    // none. The 4 and 3 at the end stay out of sight while ipInfo is off.
    m_tables.routes6 = {Route6("2001:db8::", 64, "::", 2, 256), Route6("::", 0, "fe80::1", 5, 1024, 4, 3)};
    const SysRows rows = RouteRows(m_tables, m_settings, m_colors);
    // The count runs on from the IPv4 route, so the IPv6 routes are 2 and 3. Their mask row holds
    // a prefix length, and the interface address is written without one.
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {1, "Destination IP address", "192.0.2.0"},
                               {1, "Destination subnet mask", "255.255.255.0"},
                               {1, "Next-hop address", "0.0.0.0"},
                               {1, "Metric", "100"},
                               {2, "Destination IP address", "2001:db8::"},
                               {2, "Destination subnet mask", "/64"},
                               {2, "Next-hop address", "::"},
                               {2, "Interface address", "2001:db8::10"},
                               {2, "Metric", "256"},
                               {3, "Destination IP address", "::"},
                               {3, "Destination subnet mask", "/0"},
                               {3, "Next-hop address", "fe80::1"},
                               {3, "Metric", "1024"},
                           }));
    ExpectColors(rows, m_colors.Of(SysSection::Route));
}

TEST_F(SysRowsTest, FailedRouteReadsAreErrorRowsBesideTheOtherFamily)
{
    m_settings.ipInfo = false;
    m_tables.routeResult = EPERM;
    m_tables.routes6 = {Route6("::1", 128, "::", 1)};
    SysRows rows = RouteRows(m_tables, m_settings, m_colors);
    // One error row for IPv4 and four rows for the IPv6 route, which has no interface address.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Texts(rows)[0], RowText(kNo, "Reading IP route entries are failed", "Error: 1"));
    EXPECT_EQ(rows[0].colors, kSysErrorColors);
    // The error row takes no number, so the first route that was read is still number 1.
    EXPECT_EQ(Texts(rows)[1], RowText(1, "Destination IP address", "::1"));
    EXPECT_EQ(rows[1].colors, m_colors.Of(SysSection::Route));

    // The failure changes sides: IPv4 reads well again and IPv6 fails, with its route from before
    // still in the table. The error row then stands last, where the IPv6 routes would have been.
    m_tables.routeResult = 0;
    m_tables.routes = {Route("10.0.0.0", "255.0.0.0", "0.0.0.0", 1)};
    m_tables.route6Result = EIO;
    rows = RouteRows(m_tables, m_settings, m_colors);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Texts(rows).back(), RowText(kNo, "Reading IP route entries are failed", "Error: 5"));
    EXPECT_EQ(rows.back().colors, kSysErrorColors);

    // A system without IPv6 shows its IPv4 routes alone.
    m_tables.route6Result = EAFNOSUPPORT;
    // EAFNOSUPPORT is not reported as an error for IPv6. Only the four rows of the IPv4 route
    // remain.
    EXPECT_EQ(RouteRows(m_tables, m_settings, m_colors).size(), 4u);
}

// ---- ARP cache

TEST_F(SysRowsTest, ArpRowsOfBothFamilies)
{
    m_tables.addrTable = {Addr(2, "192.0.2.10", "255.255.255.0")};
    // Interface 2 has an address in each family, and a neighbour is shown with the one of its own
    // family.
    m_tables.addr6Table = {Addr6(2, "fe80::10", 64)};
    // The second neighbour is on interface 7, which has no address, so that row is left out. Its
    // missing hardware address keeps its row with an empty value, unlike an interface without one.
    m_tables.neighbours = {Neighbour(2, "192.0.2.1", {0, 0x0C, 0x29, 0x3A, 0x5B, 0x7C}, 4),
                           Neighbour(7, "198.51.100.9", {}, 2)};
    m_tables.neighbours6 = {Neighbour6(2, "fe80::1", {2, 0, 0, 0, 0, 1}, 3)};
    const SysRows rows = ArpRows(m_tables, m_colors);
    // Numbering runs on across the families: the IPv6 neighbour is 3, after two IPv4 ones.
    EXPECT_EQ(Texts(rows), (std::vector<RowText>{
                               {1, "Interface address", "192.0.2.10"},
                               {1, "IP address", "192.0.2.1"},
                               {1, "Physical address", "00-0C-29-3A-5B-7C"},
                               {1, "Type", "Static"},
                               {2, "IP address", "198.51.100.9"},
                               {2, "Physical address", ""},
                               {2, "Type", "Invalid"},
                               {3, "Interface address", "fe80::10"},
                               {3, "IP address", "fe80::1"},
                               {3, "Physical address", "02-00-00-00-00-01"},
                               {3, "Type", "Dynamic"},
                           }));
    ExpectColors(rows, m_colors.Of(SysSection::Arp));
}

TEST_F(SysRowsTest, ArpReadsWithoutRows)
{
    // With both tables empty, a single row says so, also where IPv6 is not supported. A failure in
    // either family replaces that row, and two failures give two rows, IPv4 first. The comparison
    // is case-sensitive: "No Data" here, "No data" for the adapters.
    const struct
    {
        int result;
        int result6;
        std::vector<RowText> rows;
    } cases[] = {
        {kNoDataError, kNoDataError, {{kNo, "No entries in ARP cache", "No Data"}}},
        {0, 0, {{kNo, "No entries in ARP cache", "No Data"}}},
        {kNoDataError, EAFNOSUPPORT, {{kNo, "No entries in ARP cache", "No Data"}}},
        {EACCES, kNoDataError, {{kNo, "Reading ARP table are failed", "Error: 13"}}},
        {kNoDataError, EIO, {{kNo, "Reading ARP table are failed", "Error: 5"}}},
        {EACCES,
         EIO,
         {{kNo, "Reading ARP table are failed", "Error: 13"},
          {kNo, "Reading ARP table are failed", "Error: 5"}}},
    };
    for (const auto& c : cases) {
        m_tables.netResult = c.result;
        m_tables.net6Result = c.result6;
        const SysRows rows = ArpRows(m_tables, m_colors);
        EXPECT_EQ(Texts(rows), c.rows) << c.result << " " << c.result6;
        ExpectColors(rows, kSysErrorColors);
    }
}

// ---- one section by its number

TEST_F(SysRowsTest, SectionRowsAnswerForEachSection)
{
    // With these reads failing, each section shrinks to one row whose label tells which builder
    // answered. The IPv6 route and neighbour results are left alone; their empty tables add no
    // row.
    m_tables.paramsResult = EIO;
    m_tables.adaptersResult = EIO;
    m_tables.ifResult = EIO;
    m_tables.routeResult = EIO;
    m_tables.netResult = EIO;
    const struct
    {
        SysSection section;
        const char* label;
    } cases[] = {
        {SysSection::Network, "Reading parametres are failed"},
        {SysSection::Adapter, "Reading adapters info are failed"},
        {SysSection::Interface, "Reading interface table are failed"},
        {SysSection::Route, "Reading IP route entries are failed"},
        {SysSection::Arp, "Reading ARP table are failed"},
    };
    for (const auto& c : cases) {
        const SysRows rows = SectionRows(c.section, m_tables, m_settings, m_colors);
        // Guards the index below, and would also catch a section that adds rows of its own beside
        // the error.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].label, c.label);
    }
}

} // namespace
} // namespace corvale::test
