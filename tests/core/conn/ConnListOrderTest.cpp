// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnListOrder.h"

#include "core/conn/AddressText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks how the connection list is ordered, filtered and copied as text. ArrangeRows turns keys
// and a sort into a list of row indices, and it is tested on six hand-picked rows and then on
// thousands of generated ones against a plain stable sort. The remaining tests cover how a click
// on a heading changes the sort, how stored numbers become a sort, which rows a search finds and
// how a table is written with tabs. The order and search cases share the rows of Rows(), so their
// expected values rest on its row numbers.
constexpr uint32_t kListen = 2;
constexpr uint32_t kEstablished = 5;
constexpr uint32_t kTimeWait = 11;

uint32_t V4(const char* text)
{
    in_addr addr{};
    inet_pton(AF_INET, text, &addr);
    return addr.s_addr;
}

Ip6Bytes V6(const char* text)
{
    Ip6Bytes bytes{};
    inet_pton(AF_INET6, text, bytes.data());
    return bytes;
}

// Family, protocol flag and scope keep their defaults, which the cases below read as plain TCP
// over IPv4.
ConnKey Tcp4(const char* local, uint16_t lport, const char* remote, uint16_t rport,
             uint32_t state = kEstablished)
{
    ConnKey key;
    key.localAddr = V4(local);
    key.localPort = NetPort(lport);
    key.remoteAddr = V4(remote);
    key.remotePort = NetPort(rport);
    key.state = state;
    return key;
}

ConnKey Tcp6(const char* local, uint16_t lport, const char* remote, uint16_t rport)
{
    ConnKey key;
    key.family = IpFamily::V6;
    key.localAddr6 = V6(local);
    key.localPort = NetPort(lport);
    key.remoteAddr6 = V6(remote);
    key.remotePort = NetPort(rport);
    key.state = kEstablished;
    return key;
}

// The remote end stays at zero: a UDP row has none, is shown as N/A and sorts before the others
// going up.
ConnKey Udp4(const char* local, uint16_t lport)
{
    ConnKey key;
    key.udp = 1;
    key.localAddr = V4(local);
    key.localPort = NetPort(lport);
    key.state = kListen;
    return key;
}

// Rows picked so that the text order differs from the numeric one in every numeric column:
// "9" after "10000" and "10.0.0.2" after "10.0.0.10" as texts, IPv6 "::1" before "1.2.3.4".
const std::vector<ConnKey>& Rows()
{
    // The position in this list is the row number in the expected orders and in the match lists,
    // so new rows go at the end and still need an entry in those lists.
    static const std::vector<ConnKey> rows = {
        /*0*/ Tcp4("10.0.0.10", 9, "192.168.1.2", 443),
        /*1*/ Tcp4("10.0.0.2", 10000, "9.9.9.9", 80, kTimeWait),
        /*2*/ Tcp6("::1", 22, "2001:db8::10", 6000),
        /*3*/ Udp4("0.0.0.0", 53),
        /*4*/ Tcp4("10.0.0.2", 80, "192.168.1.10", 80),
        /*5*/ Tcp6("2001:db8::2", 9, "::1", 22),
    };
    return rows;
}

// The expected list holds row numbers of Rows() in display order, not ranks: {3, 1, ...} means
// that row 3 is shown first.
struct OrderCase
{
    const char* name;
    ConnSort sort;
    std::vector<uint32_t> expected;
};

class ArrangeRowsTest : public testing::TestWithParam<OrderCase>
{
};

TEST_P(ArrangeRowsTest, OrdersByTheColumnsValue)
{
    EXPECT_EQ(ArrangeRows(Rows(), GetParam().sort), GetParam().expected);
}

constexpr auto kUp = ConnSortOrder::Ascending;
constexpr auto kDown = ConnSortOrder::Descending;

// Going down is not the mirror of going up: by protocol, rows 0, 1 and 4 tie as TCP and keep that
// order both ways. Status goes by its text, so ESTABLISHED (5) precedes LISTEN (2), which the
// numbers would turn round.
INSTANTIATE_TEST_SUITE_P(
    Columns, ArrangeRowsTest,
    testing::Values(
        OrderCase{"table_order", {}, {0, 1, 2, 3, 4, 5}},
        OrderCase{"table_order_keeps_its_column", {ColLocalPort, ConnSortOrder::Table}, {0, 1, 2, 3, 4, 5}},
        // TCP < TCPv6 < UDP as texts; equal texts keep the table order.
        OrderCase{"protocol_up", {ColProtocol, kUp}, {0, 1, 4, 2, 5, 3}},
        OrderCase{"protocol_down", {ColProtocol, kDown}, {3, 2, 5, 0, 1, 4}},
        // IPv4 by value (10.0.0.2 before 10.0.0.10), then IPv6 by value (::1 before 2001:db8::2).
        OrderCase{"local_address_up", {ColLocalAddress, kUp}, {3, 1, 4, 0, 2, 5}},
        OrderCase{"local_address_down", {ColLocalAddress, kDown}, {5, 2, 0, 1, 4, 3}},
        // 9 < 22 < 53 < 80 < 10000 as numbers.
        OrderCase{"local_port_up", {ColLocalPort, kUp}, {0, 5, 2, 3, 4, 1}},
        OrderCase{"local_port_down", {ColLocalPort, kDown}, {1, 4, 3, 2, 0, 5}},
        // The UDP row has no remote end: it comes first going up.
        OrderCase{"remote_address_up", {ColRemoteAddress, kUp}, {3, 1, 0, 4, 5, 2}},
        OrderCase{"remote_port_up", {ColRemotePort, kUp}, {3, 5, 1, 4, 0, 2}},
        OrderCase{"remote_port_down", {ColRemotePort, kDown}, {2, 0, 1, 4, 5, 3}},
        // ESTABLISHED < LISTEN < TIME_WAIT as texts.
        OrderCase{"status_up", {ColStatus, kUp}, {0, 2, 4, 5, 3, 1}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(ArrangeRows, LeavesOutTheRowsNotShownInEitherOrder)
{
    // One flag per row, zero for hidden: rows 1 and 4 drop out. The result still holds the
    // original row numbers, not positions among the shown rows.
    const std::vector<uint8_t> shown = {1, 0, 1, 1, 0, 1};
    EXPECT_EQ(ArrangeRows(Rows(), {}, &shown), (std::vector<uint32_t>{0, 2, 3, 5}));
    EXPECT_EQ(ArrangeRows(Rows(), {ColLocalPort, kUp}, &shown), (std::vector<uint32_t>{0, 5, 2, 3}));
}

// Many rows of both families with few distinct values per field, so that every digit of the key
// decides somewhere and ties are plenty: the order must be the stable comparison sort's.
TEST(ArrangeRows, ManyRowsAgreeWithAStableSortByTheComparison)
{
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    std::vector<ConnKey> keys;
    for (int i = 0; i < 3000; ++i) {
        ConnKey key;
        key.udp = uint8_t(pick(2));
        key.state = key.udp ? kListen : 1 + pick(12);
        // Nine ports are possible, 0 to 2, 30000 to 30002 and 60000 to 60002, so that both the
        // high and the low byte decide and many rows tie.
        key.localPort = NetPort(uint16_t(pick(3) * 30000 + pick(3)));
        key.remotePort = NetPort(uint16_t(pick(4) << pick(16)));
        if (pick(2)) {
            key.family = IpFamily::V6;
            // These are the first and last bytes of the two 8-byte halves of the address, so a
            // comparison that skips or swaps a half is noticed.
            for (const size_t byte : {0, 7, 8, 15}) {
                key.localAddr6[byte] = uint8_t(pick(3) * 100);
                key.remoteAddr6[byte] = uint8_t(pick(3) * 100);
            }
            // Scopes of 70000 and 140000 do not fit in 16 bits, so a scope cut short would sort
            // wrongly.
            key.scopeId = pick(3) * 70000;
        } else {
            key.localAddr = V4(pick(2) ? "10.0.0.2" : "192.168.3.1") + (pick(3) << 24);
            key.remoteAddr = pick(3) << pick(32);
        }
        keys.push_back(key);
    }
    for (int column = 0; column < ConnColumnCount; ++column) {
        for (const ConnSortOrder order : {kUp, kDown}) {
            std::vector<uint32_t> expected(keys.size());
            std::iota(expected.begin(), expected.end(), 0u);
            // Descending tests for c > 0 instead of reversing the result; equal rows then compare
            // false both ways and the stable sort leaves them in table order.
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                const int c = CompareByColumn(keys[a], keys[b], column);
                return order == kUp ? c < 0 : c > 0;
            });
            EXPECT_EQ(ArrangeRows(keys, {column, order}), expected) << column << " " << int(order);
        }
    }
}

TEST(ArrangeRows, TellsApartIpv6AddressesOnTwoInterfaces)
{
    ConnKey a = Tcp6("fe80::1", 1, "fe80::2", 2);
    ConnKey b = a;
    // The addresses are equal, so the scope alone decides, 3 after 2. The other columns must not
    // notice it, hence the tie on the port.
    a.scopeId = 3;
    b.scopeId = 2;
    EXPECT_GT(CompareByColumn(a, b, ColLocalAddress), 0);
    EXPECT_EQ(CompareByColumn(a, b, ColLocalPort), 0);
}

struct ClickCase
{
    const char* name;
    ConnSort before;
    int column;
    ConnSort after;
};

class NextSortTest : public testing::TestWithParam<ClickCase>
{
};

TEST_P(NextSortTest, CyclesUpDownAndBack)
{
    EXPECT_EQ(NextSort(GetParam().before, GetParam().column), GetParam().after);
}

// A third click on the same heading returns to the default sort. Another column starts upwards
// whatever the direction before, and a column outside the list leaves the sort as it was.
INSTANTIATE_TEST_SUITE_P(
    Clicks, NextSortTest,
    testing::Values(ClickCase{"first", {}, ColLocalPort, {ColLocalPort, kUp}},
                    ClickCase{"second", {ColLocalPort, kUp}, ColLocalPort, {ColLocalPort, kDown}},
                    ClickCase{"third", {ColLocalPort, kDown}, ColLocalPort, {}},
                    ClickCase{"other_column", {ColLocalPort, kDown}, ColStatus, {ColStatus, kUp}},
                    ClickCase{"outside", {ColStatus, kUp}, ConnListColumnCount, {ColStatus, kUp}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Column and order are raw numbers here, since stored values can be anything; a bad one in either
// place must give the default sort.
struct StoredCase
{
    const char* name;
    uint32_t column;
    uint32_t order;
    ConnSort sort;
};

class SortFromStoredTest : public testing::TestWithParam<StoredCase>
{
};

TEST_P(SortFromStoredTest, ReadsOnlyValidPairs)
{
    EXPECT_EQ(SortFromStored(GetParam().column, GetParam().order), GetParam().sort);
}

// Order 0 also drops the column, so the result equals the default sort. 0xFFFFFFFF would be -1 as
// a signed number and pass a check against the upper bound alone.
INSTANTIATE_TEST_SUITE_P(Values, SortFromStoredTest,
                         testing::Values(StoredCase{"up", ColStatus, 1, {ColStatus, kUp}},
                                         StoredCase{"down", ColProtocol, 2, {ColProtocol, kDown}},
                                         StoredCase{"table", ColStatus, 0, {}},
                                         StoredCase{"bad_order", ColStatus, 3, {}},
                                         StoredCase{"bad_column", ConnListColumnCount, 1, {}},
                                         StoredCase{"all_ones", 0xFFFFFFFF, 1, {}}),
                         [](const testing::TestParamInfo<StoredCase>& info) {
                             return std::string(info.param.name);
                         });

struct SearchCase
{
    const char* name;
    const char* text;
    std::vector<bool> matches; // per row of Rows()
};

class ConnSearchTest : public testing::TestWithParam<SearchCase>
{
};

TEST_P(ConnSearchTest, MatchesAnyColumnsTextIgnoringCase)
{
    const ConnSearch search(GetParam().text);
    std::vector<bool> got;
    for (const ConnKey& key : Rows())
        got.push_back(search.Matches(key, false));
    EXPECT_EQ(got, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConnSearchTest,
    testing::Values(SearchCase{"empty_shows_all", "", {true, true, true, true, true, true}},
                    SearchCase{"protocol_lower_case", "udp", {false, false, false, true, false, false}},
                    SearchCase{"v6_suffix", "TCPV6", {false, false, true, false, false, true}},
                    SearchCase{"address_part", "10.0.0.", {true, true, false, false, true, false}},
                    SearchCase{"remote_na", "n/a", {false, false, false, true, false, false}},
                    SearchCase{"port_digits", "443", {true, false, false, false, false, false}},
                    SearchCase{"state", "time_", {false, true, false, false, false, false}},
                    SearchCase{"ipv6_text", "DB8::", {false, false, true, false, false, true}},
                    SearchCase{"nothing", "zzz", {false, false, false, false, false, false}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(TabSeparatedText, HeadingLineThenRowsWithSeparatorsInCellsBlanked)
{
    // A tab or line break inside a cell would shift the columns or split the row, so it becomes a
    // space: "2\n" turns into "2 ". An empty cell still gets its tab, and a table without rows
    // gives the heading line alone.
    EXPECT_EQ(TabSeparatedText({"A", "B"}, {{"1", "x\ty"}, {"2\n", ""}}), "A\tB\n1\tx y\n2 \t\n");
    EXPECT_EQ(TabSeparatedText({"A"}, {}), "A\n");
}

} // namespace
} // namespace corvale
