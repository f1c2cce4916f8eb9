// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnReport.h"

#include "ReportTime.h"
#include "core/conn/AddressText.h"
#include "core/conn/PortNameCache.h"
#include "platform/ServicesFile.h"
#include "platform/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::kFixedNow;

// Compares the connection report with its exact text: the header, IPv4 and IPv6 rows, filtering,
// interface names, service names and large tables. Small builders make either finished keys or
// system table rows; ReportRows turns the latter into a snapshot, and Rows passes a snapshot
// through WriteRows and joins the pieces it puts out. Ports are stored in network order
// throughout, so tests build them with NetPort and read them with HostPort. The fixture sets UTC
// before its tests run, as the expected header time is a fixed text.
constexpr const char* kColumnLine =
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status\n";

// The state is the raw table number, such as 2 for LISTEN or 5 for ESTABLISHED, and the final 0
// marks the key as not UDP. Remote values are stored even for a listener, which lets tests plant
// stale ones.
ConnKey Tcp(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    return ConnKey{InetAddr(local), NetPort(localPort), InetAddr(remote), NetPort(remotePort), state, 0};
}

// The remote end is zero and the state is 2, which is why UDP lines read N/A and LISTEN.
ConnKey Udp(const char* local, uint16_t localPort)
{
    return ConnKey{InetAddr(local), NetPort(localPort), 0, 0, 2, 1};
}

// A mistyped address fails the test with its text in the message. The check is EXPECT_TRUE because
// a fatal assertion cannot be used in a function that returns a value.
Ip6Bytes Bytes6(const char* text)
{
    Ip6Bytes bytes{};
    EXPECT_TRUE(ParseIp6(text, bytes)) << text;
    return bytes;
}

// Leaves the scope at its default, which prints no interface; tests that need one set scopeId on
// the result.
ConnKey Tcp6(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    ConnKey key;
    key.family = IpFamily::V6;
    key.localAddr6 = Bytes6(local);
    key.localPort = NetPort(localPort);
    key.remoteAddr6 = Bytes6(remote);
    key.remotePort = NetPort(remotePort);
    key.state = state;
    return key;
}

// Starts from a TCP listener with an unspecified remote end and then sets the UDP flag, so the
// address, port and state are filled in one place.
ConnKey Udp6(const char* local, uint16_t localPort)
{
    ConnKey key = Tcp6(local, localPort, "::", 0, MIB_TCP_STATE_LISTEN);
    key.udp = 1;
    return key;
}

// Takes a single scope and stores it as the local one. The report still writes it after both
// addresses, as in "fe80::1%wlp0s20f3" and "fe80::2%wlp0s20f3" for scope 3.
MibTcp6Row Tcp6Row(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort,
                   uint32_t state, uint32_t scopeId = 0)
{
    MibTcp6Row row;
    row.dwState = state;
    const Ip6Bytes localBytes = Bytes6(local);
    const Ip6Bytes remoteBytes = Bytes6(remote);
    std::copy(localBytes.begin(), localBytes.end(), row.ucLocalAddr);
    std::copy(remoteBytes.begin(), remoteBytes.end(), row.ucRemoteAddr);
    row.dwLocalScopeId = scopeId;
    row.dwLocalPort = NetPort(localPort);
    row.dwRemotePort = NetPort(remotePort);
    return row;
}

// Such a row has no remote end or state to fill; the N/A and LISTEN in its line come from the
// conversion and the writer.
MibUdp6Row Udp6Row(const char* local, uint16_t localPort, uint32_t scopeId = 0)
{
    MibUdp6Row row;
    const Ip6Bytes bytes = Bytes6(local);
    std::copy(bytes.begin(), bytes.end(), row.ucLocalAddr);
    row.dwLocalScopeId = scopeId;
    row.dwLocalPort = NetPort(localPort);
    return row;
}

// Collects the pieces handed to the output.
struct Pieces
{
    // Kept apart rather than joined on arrival, because some tests check where the output was cut
    // and how many pieces it took.
    std::vector<std::string> pieces;
    // The callable refers to this object, which therefore has to stay alive and in place until the
    // writer is done.
    ReportOut Out()
    {
        return [this](const std::string& piece) { pieces.push_back(piece); };
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string& piece : pieces)
            text += piece;
        return text;
    }
};

// Interface names of the tests' own, so that no line depends on the host's interfaces.
std::string TestInterfaceName(uint32_t index)
{
    switch (index) {
    case 2:
        return "eth0";
    case 3:
        return "wlp0s20f3";
    // An index without a name becomes its number, so scope 9 is written as "%9".
    default:
        return std::to_string(index);
    }
}

// An empty filter lets every row through. The udp argument is separate from the flag inside each
// key, so callers have to pass the one that fits the snapshot.
std::string Rows(const ConnSnapshot& snapshot, bool udp, bool convert, const RowFilter& passes = {})
{
    Pieces out;
    WriteRows(out.Out(), snapshot, udp, convert, passes, TestInterfaceName);
    return out.Text();
}

class ConnReportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::UseUtc(); }
};

TEST_F(ConnReportTest, HeaderComesAsItsSevenPieces)
{
    Pieces out;
    WriteHeader(out.Out(), kFixedNow);
    // Compares the pieces one by one, so joining or splitting them fails even when the resulting
    // text is the same.
    const std::vector<std::string> expected = {
        "\nReport: Connections\n", "Generated on ", test::kFixedDate, " at ",
        test::kFixedTime,          "\n\n",          kColumnLine,
    };
    EXPECT_EQ(out.pieces, expected);
}

TEST_F(ConnReportTest, HeaderDatesStayEnglishWhateverTheProcessLocale)
{
    const test::GermanLocale german;
    // Without the German locale and its day names the dates would be English anyway, and the test
    // would pass without having tried anything.
    if (!german.active || !test::LocaleNamesDays())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
    Pieces out;
    WriteHeader(out.Out(), kFixedNow);
    // Fatal, because the date is then read by its index, the third of the seven pieces.
    ASSERT_EQ(out.pieces.size(), 7u);
    EXPECT_EQ(out.pieces[2], test::kFixedDate);
}

TEST_F(ConnReportTest, ListenRowOnPort135WithoutConversion)
{
    // The columns are at least 8, 14, 12, 14, 12 and 8 characters wide, aligned to the right. A
    // listener has no remote end, so N/A stands for its address and its port.
    EXPECT_EQ(Rows({Tcp("0.0.0.0", 135, "0.0.0.0", 0, 2)}, false, false),
              "     TCP,        0.0.0.0,          135,            N/A,          N/A,   LISTEN\n");
}

TEST_F(ConnReportTest, RowsShowTheirOwnRemoteEndsAndTexts)
{
    // State 11 prints TIME_WAIT, while 0 and 77 have no name and print N/A, though their remote
    // ends are still shown. A text longer than its column is not cut: "ms-wbt-server" has 13
    // characters in a column of 12 and pushes the rest of its line one place to the right.
    struct Case
    {
        const char* name;
        ConnSnapshot rows;
        bool udp;
        bool convert;
        const char* text;
    } cases[] = {
        {"two established rows",
         {Tcp("192.168.1.5", 49152, "10.1.1.1", 21, 5), Tcp("192.168.1.5", 49153, "10.2.2.2", 21, 5)},
         false,
         false,
         "     TCP,    192.168.1.5,        49152,       10.1.1.1,           21, ESTABLISHED\n"
         "     TCP,    192.168.1.5,        49153,       10.2.2.2,           21, ESTABLISHED\n"},
        {"converted ports, a port without an entry as its number, long texts whole",
         {Tcp("192.168.1.5", 49152, "10.1.1.1", 21, 5), Tcp("192.168.1.5", 3389, "10.1.1.1", 40123, 11)},
         false,
         true,
         "     TCP,    192.168.1.5,        49152,       10.1.1.1,          ftp, ESTABLISHED\n"
         "     TCP,    192.168.1.5, ms-wbt-server,       10.1.1.1,        40123, TIME_WAIT\n"},
        {"listen row with stale remote fields",
         {Tcp("127.0.0.1", 21, "10.9.9.9", 99, 2)},
         false,
         true,
         "     TCP,      127.0.0.1,          ftp,            N/A,          N/A,   LISTEN\n"},
        {"vanished and unknown states",
         {Tcp("10.0.0.1", 1, "10.0.0.2", 2, 0), Tcp("10.0.0.1", 1, "10.0.0.2", 2, 77)},
         false,
         false,
         "     TCP,       10.0.0.1,            1,       10.0.0.2,            2,      N/A\n"
         "     TCP,       10.0.0.1,            1,       10.0.0.2,            2,      N/A\n"},
        {"udp rows",
         {Udp("0.0.0.0", 53), Udp("10.0.0.1", 65535)},
         true,
         true,
         "     UDP,        0.0.0.0,       domain,            N/A,          N/A,   LISTEN\n"
         "     UDP,       10.0.0.1,        65535,            N/A,          N/A,   LISTEN\n"},
        {"empty table", {}, false, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.rows, c.udp, c.convert), c.text) << c.name;
}

TEST_F(ConnReportTest, FilterSeesRowsWithoutRemoteEndZeroedAndSkipsRows)
{
    // The first two rows differ only in state, 2 against 5, so a difference in what the filter
    // sees of their remote ends must come from the state.
    const ConnSnapshot snapshot = {Tcp("10.0.0.1", 80, "10.0.0.9", 1234, 2),
                                   Tcp("10.0.0.1", 80, "10.0.0.9", 1234, 5),
                                   Tcp("10.0.0.1", 81, "10.0.0.9", 1235, 5)};
    std::vector<ConnKey> seen;
    // Records the row before giving the verdict, so the rejected row with port 81 is counted among
    // the three seen but is missing from the text.
    const std::string text = Rows(snapshot, false, false, [&seen](const ConnKey& row) {
        seen.push_back(row);
        return HostPort(row.localPort) != 81;
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].remoteAddr, 0u);
    EXPECT_EQ(seen[0].remotePort, 0u);
    EXPECT_EQ(seen[1].remoteAddr, InetAddr("10.0.0.9"));
    EXPECT_EQ(HostPort(seen[1].remotePort), 1234);
    EXPECT_EQ(text, "     TCP,       10.0.0.1,           80,            N/A,          N/A,   LISTEN\n"
                    "     TCP,       10.0.0.1,           80,       10.0.0.9,         1234, ESTABLISHED\n");

    std::vector<ConnKey> udpSeen;
    // The key is written out by hand because Udp would set the remote end to zero, leaving nothing
    // for the writer to clear.
    Rows({ConnKey{InetAddr("10.0.0.1"), NetPort(53), InetAddr("1.1.1.1"), NetPort(9), 2, 1}}, true, false,
         [&udpSeen](const ConnKey& row) {
             udpSeen.push_back(row);
             return true;
         });
    ASSERT_EQ(udpSeen.size(), 1u);
    EXPECT_EQ(udpSeen[0].remoteAddr, 0u);
    EXPECT_EQ(udpSeen[0].remotePort, 0u);
}

// Rows with equal keys are sockets of their own: each keeps its line, in table order.
TEST_F(ConnReportTest, EveryRowOfTheTableKeepsItsLine)
{
    const uint32_t lo = InetAddr("127.0.0.1");
    // The first three rows would print the same line and so would the last two, so a writer that
    // merged equal rows would come out short.
    const MibTcpTable tcp = {
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), 0, 0},
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), 0, 0},
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), InetAddr("10.0.0.1"), NetPort(9)}, // stale remote fields
        {MIB_TCP_STATE_ESTAB, lo, NetPort(80), lo, NetPort(50000)},
        {MIB_TCP_STATE_ESTAB, lo, NetPort(80), lo, NetPort(50000)},
    };
    // The loopback row stands between equal wildcard rows, so sorting or merging the table would
    // change the expected text.
    const MibUdpTable udp = {{0, NetPort(53)}, {0, NetPort(53)}, {lo, NetPort(53)}, {0, NetPort(53)}};

    const ConnSnapshot tcpRows = ReportRows(tcp);
    ASSERT_EQ(tcpRows.size(), tcp.size());
    for (size_t i = 0; i < tcp.size(); ++i) {
        EXPECT_EQ(tcpRows[i].state, tcp[i].dwState) << i;
        // ReportRows copies even the stale remote port 9 of the third row. It is WriteRows that
        // blanks the remote end of a listener.
        EXPECT_EQ(tcpRows[i].remotePort, tcp[i].dwRemotePort) << i;
        EXPECT_EQ(tcpRows[i].udp, 0) << i;
    }
    const std::string listen =
        "     TCP,      127.0.0.1,           80,            N/A,          N/A,   LISTEN\n";
    const std::string established =
        "     TCP,      127.0.0.1,           80,      127.0.0.1,        50000, ESTABLISHED\n";
    EXPECT_EQ(Rows(tcpRows, false, false), listen + listen + listen + established + established);

    const ConnSnapshot udpRows = ReportRows(udp);
    ASSERT_EQ(udpRows.size(), udp.size());
    EXPECT_EQ(Rows(udpRows, true, false),
              "     UDP,        0.0.0.0,           53,            N/A,          N/A,   LISTEN\n"
              "     UDP,        0.0.0.0,           53,            N/A,          N/A,   LISTEN\n"
              "     UDP,      127.0.0.1,           53,            N/A,          N/A,   LISTEN\n"
              "     UDP,        0.0.0.0,           53,            N/A,          N/A,   LISTEN\n");
}

// IPv6 rows follow the IPv4 rows of their protocol. The IPv4 lines are what they were; the IPv6 lines
// line up among themselves, each address column as wide as its longest address (with its interface)
// among them, and the other columns as in IPv4 lines (long port names and states written whole).
TEST_F(ConnReportTest, BothFamiliesInOneBlockWithTheIpv6ColumnsWidened)
{
    const uint32_t lo = InetAddr("127.0.0.1");
    const MibTcpTable tcp = {
        {MIB_TCP_STATE_LISTEN, 0, NetPort(22), 0, 0},
        {MIB_TCP_STATE_ESTAB, lo, NetPort(22), lo, NetPort(50000)},
    };
    const MibTcp6Table tcp6 = {
        Tcp6Row("::", 22, "::", 0, MIB_TCP_STATE_LISTEN),
        Tcp6Row("::1", 8080, "2001:db8::9", 7, MIB_TCP_STATE_LISTEN), // stale remote fields
        Tcp6Row("2001:db8:85a3::7334", 22, "2001:db8:ff::2:3", 50123, MIB_TCP_STATE_ESTAB),
        Tcp6Row("fe80::1", 49152, "fe80::2", 443, MIB_TCP_STATE_TIME_WAIT, 3),
    };
    const MibUdpTable udp = {{0, NetPort(53)}};
    const MibUdp6Table udp6 = {Udp6Row("::", 53), Udp6Row("fe80::aa:bbff:fecc:ddee", 546, 2)};

    const ConnSnapshot tcpRows = ReportRows(tcp, tcp6);
    ASSERT_EQ(tcpRows.size(), tcp.size() + tcp6.size());
    // Index 5 is the fourth IPv6 row, after two IPv4 rows, and the only one given a scope.
    EXPECT_EQ(tcpRows[5].scopeId, 3u);
    // The IPv6 local column is 19 wide, set by "2001:db8:85a3::7334", and the remote one 17, set
    // by "fe80::2%wlp0s20f3". The stale "2001:db8::9" of the second listener counts for nothing,
    // as N/A is written in its place.
    EXPECT_EQ(Rows(tcpRows, false, false),
              "     TCP,        0.0.0.0,           22,            N/A,          N/A,   LISTEN\n"
              "     TCP,      127.0.0.1,           22,      127.0.0.1,        50000, ESTABLISHED\n"
              "   TCPv6,                  ::,           22,               N/A,          N/A,   LISTEN\n"
              "   TCPv6,                 ::1,         8080,               N/A,          N/A,   LISTEN\n"
              "   TCPv6, 2001:db8:85a3::7334,           22,  2001:db8:ff::2:3,        50123, ESTABLISHED\n"
              "   TCPv6,   fe80::1%wlp0s20f3,        49152, fe80::2%wlp0s20f3,          443, TIME_WAIT\n");
    // Converting ports changes only the port texts: 22, 8080 and 443 become names, ports without
    // an entry stay numbers, and the address columns keep their widths.
    EXPECT_EQ(Rows(tcpRows, false, true),
              "     TCP,        0.0.0.0,          ssh,            N/A,          N/A,   LISTEN\n"
              "     TCP,      127.0.0.1,          ssh,      127.0.0.1,        50000, ESTABLISHED\n"
              "   TCPv6,                  ::,          ssh,               N/A,          N/A,   LISTEN\n"
              "   TCPv6,                 ::1,     http-alt,               N/A,          N/A,   LISTEN\n"
              "   TCPv6, 2001:db8:85a3::7334,          ssh,  2001:db8:ff::2:3,        50123, ESTABLISHED\n"
              "   TCPv6,   fe80::1%wlp0s20f3,        49152, fe80::2%wlp0s20f3,        https, TIME_WAIT\n");

    const ConnSnapshot udpRows = ReportRows(udp, udp6);
    ASSERT_EQ(udpRows.size(), udp.size() + udp6.size());
    // The local column grows to the 28 characters of "fe80::aa:bbff:fecc:ddee%eth0", while the
    // remote one, holding nothing but N/A, stays at the minimum of 14. The IPv4 line keeps its own
    // widths.
    EXPECT_EQ(
        Rows(udpRows, true, true),
        "     UDP,        0.0.0.0,       domain,            N/A,          N/A,   LISTEN\n"
        "   UDPv6,                           ::,       domain,            N/A,          N/A,   LISTEN\n"
        "   UDPv6, fe80::aa:bbff:fecc:ddee%eth0, dhcpv6-client,            N/A,          N/A,   LISTEN\n");

    // Without IPv6 rows nothing changes, whichever reader made the rows.
    EXPECT_EQ(Rows(ReportRows(tcp, {}), false, false), Rows(ReportRows(tcp), false, false));
    EXPECT_EQ(Rows(ReportRows(udp, {}), true, false), Rows(ReportRows(udp), true, false));
}

// Rows bound to an interface name it after both addresses, so that the same endpoints on two
// interfaces are two lines apart; the zones widen the columns as any address does. Rows of scope 0
// are written as before, whatever their addresses.
TEST_F(ConnReportTest, ScopedIpv6LinesNameTheirInterface)
{
    ConnKey onEth0 = Tcp6("fe80::1", 22, "fe80::2", 50000, MIB_TCP_STATE_ESTAB);
    onEth0.scopeId = 2;
    // Same endpoints, other interface: the name after the address is all that tells the two lines
    // apart.
    ConnKey onOther = onEth0;
    onOther.scopeId = 3;
    ConnKey boundGlobal = Tcp6("2001:db8::1", 40000, "2001:db8::2", 80, MIB_TCP_STATE_SYN_SENT);
    boundGlobal.scopeId = 2; // bound to the device: the kernel names its interface too
    ConnKey gone = onEth0;
    gone.scopeId = 9; // no such interface
    ConnKey listener = Tcp6("fe80::1", 8080, "::", 0, MIB_TCP_STATE_LISTEN);
    listener.scopeId = 3;
    const ConnSnapshot tcp = {
        Tcp("10.0.0.1", 22, "10.0.0.2", 50000, MIB_TCP_STATE_ESTAB),
        onEth0,
        onOther,
        Tcp6("fe80::1", 22, "fe80::2", 50000, MIB_TCP_STATE_ESTAB),
        boundGlobal,
        gone,
        listener,
    };
    // Both address columns are 17 wide because of the names on wlp0s20f3. The fourth IPv6 line has
    // the same addresses as the first but scope 0, so it gets no "%" at all, while the listener
    // names its interface only after the local address.
    EXPECT_EQ(Rows(tcp, false, false),
              "     TCP,       10.0.0.1,           22,       10.0.0.2,        50000, ESTABLISHED\n"
              "   TCPv6,      fe80::1%eth0,           22,      fe80::2%eth0,        50000, ESTABLISHED\n"
              "   TCPv6, fe80::1%wlp0s20f3,           22, fe80::2%wlp0s20f3,        50000, ESTABLISHED\n"
              "   TCPv6,           fe80::1,           22,           fe80::2,        50000, ESTABLISHED\n"
              "   TCPv6,  2001:db8::1%eth0,        40000,  2001:db8::2%eth0,           80, SYN_SENT\n"
              "   TCPv6,         fe80::1%9,           22,         fe80::2%9,        50000, ESTABLISHED\n"
              "   TCPv6, fe80::1%wlp0s20f3,         8080,               N/A,          N/A,   LISTEN\n");

    ConnKey udp = Udp6("fe80::aa:bbff:fecc:ddee", 546);
    udp.scopeId = 2;
    // The wide row stands before "::", and both get 28 characters: widths are worked out over the
    // IPv6 rows together and not line by line.
    EXPECT_EQ(
        Rows({Udp("0.0.0.0", 53), udp, Udp6("::", 53)}, true, false),
        "     UDP,        0.0.0.0,           53,            N/A,          N/A,   LISTEN\n"
        "   UDPv6, fe80::aa:bbff:fecc:ddee%eth0,          546,            N/A,          N/A,   LISTEN\n"
        "   UDPv6,                           ::,           53,            N/A,          N/A,   LISTEN\n");

    // The system's own names when no source is given: index 1 is the loopback in every namespace.
    ConnKey onLoopback = onEth0;
    onLoopback.scopeId = 1;
    Pieces out;
    // The interface source is left out here, so the names come from the system instead of
    // TestInterfaceName.
    WriteRows(out.Out(), {onLoopback}, false, false, {});
    EXPECT_EQ(out.Text(),
              "   TCPv6,     fe80::1%lo,           22,     fe80::2%lo,        50000, ESTABLISHED\n");
}

// The filter sees every row in snapshot order, IPv6 rows without a remote end cleared; the lines it
// drops do not widen the columns, and an IPv4 row after IPv6 rows keeps its own widths and place.
TEST_F(ConnReportTest, FilteredIpv6RowsAndRowsInAnyOrder)
{
    // Mixes the families and includes a listener with a remote end set. The third row's local
    // address has 38 characters, which would widen the column visibly if a dropped row still
    // counted.
    const ConnSnapshot snapshot = {
        Tcp("10.0.0.1", 80, "10.0.0.9", 1234, 5),
        Tcp6("2001:db8::1", 80, "2001:db8::2", 1234, 2),
        Tcp6("2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 80, "2001:db8::2", 1234, 5),
        Tcp6("2001:db8::1", 443, "2001:db8::3", 50000, 5),
        Tcp("10.0.0.1", 81, "10.0.0.9", 1235, 5),
    };
    std::vector<ConnKey> seen;
    const std::string text = Rows(snapshot, false, false, [&seen](const ConnKey& row) {
        seen.push_back(row);
        // IsV6 is asked first, so that IPv4 rows pass without their IPv6 address being looked at.
        return !row.IsV6() || row.localAddr6 != Bytes6("2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff");
    });
    ASSERT_EQ(seen.size(), snapshot.size());
    // Row by row the ports are 80, 80, 80, 443 and 81, which shows that the dropped row was
    // offered too and that the order was kept.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].localPort, snapshot[i].localPort) << i;
    // The listener's remote end is already cleared when the filter sees it, though the snapshot
    // holds 2001:db8::2 and port 1234; its local address is untouched.
    EXPECT_EQ(seen[1].remoteAddr6, Ip6Bytes{}) << "listener";
    EXPECT_EQ(seen[1].remotePort, 0u);
    EXPECT_EQ(seen[1].localAddr6, Bytes6("2001:db8::1"));
    EXPECT_EQ(seen[3].remoteAddr6, Bytes6("2001:db8::3"));
    EXPECT_EQ(HostPort(seen[3].remotePort), 50000);
    // With the 38 character row gone, the longest address left has 11 characters, so the columns
    // fall back to the minimum of 14.
    EXPECT_EQ(text, "     TCP,       10.0.0.1,           80,       10.0.0.9,         1234, ESTABLISHED\n"
                    "   TCPv6,    2001:db8::1,           80,            N/A,          N/A,   LISTEN\n"
                    "   TCPv6,    2001:db8::1,          443,    2001:db8::3,        50000, ESTABLISHED\n"
                    "     TCP,       10.0.0.1,           81,       10.0.0.9,         1235, ESTABLISHED\n");

    std::vector<ConnKey> udpSeen;
    // Udp6 leaves the remote end unspecified, so one is set by hand to prove that the writer
    // clears it for UDP, both for the filter and in the text.
    ConnKey connected = Udp6("2001:db8::1", 53);
    connected.remoteAddr6 = Bytes6("2001:db8::53");
    connected.remotePort = NetPort(9);
    const std::string udpText =
        Rows({connected, Udp("10.0.0.1", 53)}, true, false, [&udpSeen](const ConnKey& row) {
            udpSeen.push_back(row);
            return true;
        });
    ASSERT_EQ(udpSeen.size(), 2u);
    EXPECT_EQ(udpSeen[0].remoteAddr6, Ip6Bytes{});
    EXPECT_EQ(udpSeen[0].remotePort, 0u);
    EXPECT_EQ(udpText, "   UDPv6,    2001:db8::1,           53,            N/A,          N/A,   LISTEN\n"
                       "     UDP,       10.0.0.1,           53,            N/A,          N/A,   LISTEN\n");
}

// The names of one table read come from one look at the services file: an edit shows after Clear,
// the next table read's, and not in the middle of a table.
TEST_F(ConnReportTest, ServiceNamesComeFromOneLookAtTheFilePerRead)
{
    test::TempDir dir;
    const auto path = dir.Path() / "services";
    // Port 21 has a different name for each protocol and port 80 an entry for tcp only, so a cache
    // that mixed up the protocols would give a wrong name.
    test::WriteBytes(path, "ftp 21/tcp\nfsp 21/udp\nhttp 80/tcp www\n");
    ServicesFile file(path.string());
    PortNameCache names(file);
    // Room for a port written as a decimal number, which Text gives when the port has no name, as
    // for 80 over UDP.
    char buffer[kDecimalTextSize];
    EXPECT_EQ(names.Name(21, false), "ftp");
    EXPECT_EQ(names.Name(21, true), "fsp");
    EXPECT_EQ(names.Text(80, false, buffer), "http");
    EXPECT_EQ(names.Text(80, true, buffer), "80");
    EXPECT_EQ(names.Name(65535, false), "65535");

    // The new text is written to a second file and renamed over the first, so a reader finds
    // either the old content or the new, not a half-written file.
    const auto replacement = dir.Path() / "services.new";
    test::WriteBytes(replacement, "ssh 21/tcp\n");
    std::filesystem::rename(replacement, path);
    // The file on disk already says ssh; the cache has to keep to what it read before.
    EXPECT_EQ(names.Name(21, false), "ftp") << "within one read";
    names.Clear();
    EXPECT_EQ(names.Name(21, false), "ssh");
    // The new file has no line for port 80, so the name http must be gone as well, not just the
    // one that was replaced.
    EXPECT_EQ(names.Text(80, false, buffer), "80");
}

// A large table goes out whole, in order, in a few large pieces rather than one per line; with IPv6
// rows after the IPv4 ones too.
TEST_F(ConnReportTest, LargeTablesGoOutInFewPieces)
{
    constexpr uint32_t kRows = 100000;
    for (const bool withIpv6 : {false, true}) {
        ConnSnapshot snapshot;
        std::string expected;
        for (uint32_t i = 0; i < kRows; ++i) {
            // Runs from 1024 to 61023 and then starts again, so the value stays within 16 bits.
            const uint16_t port = uint16_t(1024 + i % 60000);
            // Addresses repeat after 64000 rows and ports after 60000, so no two rows are alike:
            // row 64000 has the address of row 0 but port 5024 instead of 1024. A lost, doubled or
            // misplaced row therefore shows in the text.
            const uint32_t third = i / 250;
            const uint32_t fourth = i % 250;
            const std::string remote = "10.0." + std::to_string(third % 256) + "." + std::to_string(fourth);
            snapshot.push_back(Tcp("192.168.0.1", port, remote.c_str(), 443, 5));
            char line[128];
            // The expected line is formatted here on its own, with the column widths spelled out,
            // rather than with the writer under test.
            std::snprintf(line, sizeof line, "%8s, %14s, %12u, %14s, %12s, %8s\n", "TCP", "192.168.0.1",
                          unsigned(port), remote.c_str(), "443", "ESTABLISHED");
            expected += line;
        }
        // Remote addresses of 38 characters, all four digits in their last two groups.
        for (uint32_t i = 0; withIpv6 && i < kRows; ++i) {
            const uint16_t port = uint16_t(1024 + i % 60000);
            char remote[kIp6TextSize];
            // Adding 0x1000 keeps four digits in the last two groups: row 4097 ends in 1001:1001.
            // There are no leading zeros to drop, so this text is the same as the one the report
            // writes.
            std::snprintf(remote, sizeof remote, "2001:db8:ffff:ffff:ffff:ffff:%04x:%04x", 0x1000 + i / 4096,
                          0x1000 + i % 4096);
            snapshot.push_back(Tcp6("2001:db8:1:2:3:4:5:6", port, remote, 443, 5));
            char line[160];
            // The widths 20 and 38 are the lengths of the local and remote addresses, which are
            // the same in each IPv6 row; the IPv4 lines before them stay at 14.
            std::snprintf(line, sizeof line, "%8s, %20s, %12u, %38s, %12s, %8s\n", "TCPv6",
                          "2001:db8:1:2:3:4:5:6", unsigned(port), remote, "443", "ESTABLISHED");
            expected += line;
        }
        Pieces out;
        WriteRows(out.Out(), snapshot, false, false, {});
        // Megabytes of text: the first line that differs says enough.
        const std::string text = out.Text();
        // Given both ends, the search stops at the shorter text, so output that was cut off is
        // handled too.
        const auto [got, want] = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
        // Goes back to the line break before the difference. In the first line there is none, and
        // npos + 1 wraps round to 0, the start of the text.
        const size_t lineStart = expected.rfind('\n', size_t(want - expected.begin())) + 1;
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both texts in full on a
        // failure.
        EXPECT_TRUE(text == expected)
            << "with IPv6 " << withIpv6 << ", line "
            << expected.substr(lineStart, expected.find('\n', lineStart) - lineStart);
        // Allows one piece for each full 64 KiB and one for the rest. The IPv4 lines have 82
        // characters, so 100000 of them make 8200000 and allow 126 pieces; with the IPv6 lines of
        // 112 the limit is 297.
        EXPECT_LE(out.pieces.size(), expected.size() / 65536 + 1) << "with IPv6 " << withIpv6;
    }
}

} // namespace
} // namespace corvale
