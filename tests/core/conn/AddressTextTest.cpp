// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AddressText.h"

#include "core/conn/InterfaceNameCache.h"
#include "core/conn/PortNameCache.h"
#include "platform/BoundedChild.h"
#include "platform/Resolver.h"
#include "platform/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale {
namespace {

// Services the Debian services database (netbase) carries; 40123 it does not.
constexpr uint16_t kFtpPort = 21;
constexpr uint16_t kUnknownPort = 40123;

uint32_t Addr(unsigned a, unsigned b, unsigned c, unsigned d)
{
    const unsigned char octets[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    uint32_t addr = 0;
    std::memcpy(&addr, octets, sizeof addr);
    return addr;
}

// The name is read at run time because the expected texts depend on the machine the test runs on.
std::string ThisHostName()
{
    char name[256] = {};
    // The last byte is held back from the call and stays zero, so the buffer is terminated even if
    // the name fills the rest.
    gethostname(name, sizeof name - 1);
    return name;
}

// Look-ups that go to the network's resolver fail within a second when it does not answer.
[[maybe_unused]] const bool kShortResolverWait = setenv("RES_OPTIONS", "timeout:1 attempts:1", 1) == 0;

IpAddress Addr6(const char* text)
{
    Ip6Bytes bytes{};
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A mistyped literal therefore fails the test but still yields an
    // address.
    EXPECT_TRUE(ParseIp6(text, bytes)) << text;
    return IpAddress::V6(bytes);
}

// Builds an IPv4 key; the closing 0 is the udp flag. Ports are passed as plain numbers and
// converted here, because a key holds them in NetPort form, whereas PortText and PortName take the
// plain number.
ConnKey Tcp(uint32_t localAddr, uint16_t localPort, uint32_t remoteAddr, uint16_t remotePort, uint32_t state)
{
    return ConnKey{localAddr, NetPort(localPort), remoteAddr, NetPort(remotePort), state, 0};
}

TEST(AddressText, DottedFormFollowsTheOctetsInMemoryOrder)
{
    EXPECT_EQ(AddressText(0), "0.0.0.0");
    EXPECT_EQ(AddressText(Addr(192, 168, 1, 20)), "192.168.1.20");
    EXPECT_EQ(AddressText(0xFFFFFFFFu), "255.255.255.255");
}

TEST(AddressText, InetAddrKeepsTheClassicParsing)
{
    struct Case
    {
        const char* text;
        uint32_t addr;
    } cases[] = {
        {"127.0.0.1", Addr(127, 0, 0, 1)},
        {"10.1", Addr(10, 0, 0, 1)}, // the short forms of inet_addr
        {"0x7f.1", Addr(127, 0, 0, 1)},
        {"1.2.3.4 trailing", Addr(1, 2, 3, 4)},
        {"", 0xFFFFFFFFu},
        {"300.1.2.3", 0xFFFFFFFFu},
        {"host.example", 0xFFFFFFFFu},
        {" 1.2.3.4", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InetAddr(c.text), c.addr) << c.text;
}

// A port without a service entry falls back to its decimal number, which makes the converted and
// the plain text of 40123 equal. The ends of the range, 0 and 65535, take the same path.
TEST(AddressText, PortsBecomeServiceNamesOnlyWhenConverting)
{
    EXPECT_EQ(PortText(kFtpPort, "tcp", true), "ftp");
    EXPECT_EQ(PortText(kFtpPort, "TCP", true), "ftp"); // protocol names match without regard to case
    EXPECT_EQ(PortText(kFtpPort, "tcp", false), "21");
    EXPECT_EQ(PortText(kUnknownPort, "tcp", true), "40123");
    EXPECT_EQ(PortText(kUnknownPort, "tcp", false), "40123");
    EXPECT_EQ(PortName(53, "UDP"), "domain");
    EXPECT_EQ(PortName(0, "tcp"), "0");
    EXPECT_EQ(PortName(65535, "tcp"), "65535");
}

// States run from 1 to 12, which leaves 0 free to mean "no such state" in StateNumber. The match
// is exact: other letter case or a blank on either side gives 0.
TEST(AddressText, StateNamesAndNumbersRoundTrip)
{
    for (uint32_t state = 1; state <= 12; ++state)
        EXPECT_EQ(StateNumber(StateName(state)), state) << state;
    EXPECT_EQ(StateName(2), "LISTEN");
    EXPECT_EQ(StateName(12), "DELETE_TCB");
    for (uint32_t notAState : {0u, 13u, 0xFFFFFFFFu})
        EXPECT_EQ(StateName(notAState), "N/A") << notAState;
    for (const char* text : {"N/A", "", "listen", "LISTEN ", " LISTEN"})
        EXPECT_EQ(StateNumber(text), 0u) << '"' << text << '"';
}

TEST(AddressText, ColumnTextsOfConnectionRows)
{
    // The closing 1 marks the key as UDP. State 2 gives it the LISTEN text and N/A in both remote
    // columns.
    const ConnKey udp{Addr(0, 0, 0, 0), NetPort(53), 0, 0, 2, 1};
    // The remote end is filled in on purpose: N/A must come from the LISTEN state and not from a
    // zero address or port. The last row of the table is the reverse, where state 0 with remote
    // port 0 shows "0".
    const ConnKey listen = Tcp(Addr(0, 0, 0, 0), kFtpPort, Addr(9, 9, 9, 9), 7, 2);
    const ConnKey established = Tcp(Addr(10, 0, 0, 2), 40000, Addr(10, 0, 0, 1), kFtpPort, 5);
    struct Case
    {
        ConnKey key;
        bool convert;
        // Indexed by column number, so the order must be that of the columns: protocol, local
        // address, local port, remote address, remote port, state.
        std::vector<std::string> texts;
    } cases[] = {
        {udp, true, {"UDP", "0.0.0.0", "domain", "N/A", "N/A", "LISTEN"}},
        {udp, false, {"UDP", "0.0.0.0", "53", "N/A", "N/A", "LISTEN"}},
        {listen, true, {"TCP", "0.0.0.0", "ftp", "N/A", "N/A", "LISTEN"}},
        {established, true, {"TCP", "10.0.0.2", "40000", "10.0.0.1", "ftp", "ESTABLISHED"}},
        {established, false, {"TCP", "10.0.0.2", "40000", "10.0.0.1", "21", "ESTABLISHED"}},
        {Tcp(Addr(1, 2, 3, 4), 80, Addr(5, 6, 7, 8), 0, 0),
         false,
         {"TCP", "1.2.3.4", "80", "5.6.7.8", "0", "N/A"}},
    };
    PortNameCache names; // shared by all rows, as the list shares it within one refresh
    for (const Case& c : cases) {
        for (int column = 0; column < ConnColumnCount; ++column) {
            EXPECT_EQ(ConnColumnText(c.key, column, c.convert), c.texts[size_t(column)])
                << "column " << column << " of " << c.texts[1] << ":" << c.texts[2];
            // The same cache sees rows with and without conversion. After "domain" was stored for
            // port 53, the next row must still show "53", so a cached name may not leak into
            // unconverted text.
            EXPECT_EQ(ConnColumnText(c.key, column, c.convert, &names), c.texts[size_t(column)])
                << "cached, column " << column << " of " << c.texts[1] << ":" << c.texts[2];
        }
    }
    // ConnColumnCount is one past the last column and gives an empty text.
    EXPECT_EQ(ConnColumnText(established, ConnColumnCount, true), "");

    // One port, two services: the cache keeps the protocols apart.
    const ConnKey tcp514 = Tcp(Addr(0, 0, 0, 0), 514, 0, 0, 2);
    const ConnKey udp514{Addr(0, 0, 0, 0), NetPort(514), 0, 0, 2, 1};
    EXPECT_EQ(ConnColumnText(tcp514, ColLocalPort, true, &names), "shell");
    EXPECT_EQ(ConnColumnText(udp514, ColLocalPort, true, &names), "syslog");
}

// Interface names of the test's own, each counted as it is asked for.
int g_namesAsked = 0;
// Index 2 and 3 have names; any other index comes back as its number, so scope 9 is shown as "%9".
// The counter is not reset here, so a test that reads it must zero it first.
std::string TestInterfaceName(uint32_t index)
{
    ++g_namesAsked;
    return index == 2 ? "eth0" : index == 3 ? "wlp3s0" : std::to_string(index);
}

// Starts from a default key and sets the IPv6 fields, leaving udp at its default. The family has
// to be set, as it decides which pair of addresses is read. scopeId is the interface index, with 0
// for none.
ConnKey Tcp6(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state,
             uint32_t scopeId)
{
    ConnKey key;
    key.family = IpFamily::V6;
    key.localAddr6 = Addr6(local).bytes;
    key.localPort = NetPort(localPort);
    key.remoteAddr6 = Addr6(remote).bytes;
    key.remotePort = NetPort(remotePort);
    key.state = state;
    key.scopeId = scopeId;
    return key;
}

// A key bound to an interface names it after both of its IPv6 addresses; scope 0 and IPv4 keys
// (whose scope field the tables never set) are written as ever.
TEST(AddressText, ColumnTextsOfScopedIpv6Rows)
{
    ConnKey udp = Tcp6("fe80::aa:bbff:fecc:ddee", 546, "::", 0, 2, 2);
    udp.udp = 1;
    ConnKey v4 = Tcp(Addr(10, 0, 0, 2), 40000, Addr(10, 0, 0, 1), kFtpPort, 5);
    v4.scopeId = 2;
    struct Case
    {
        ConnKey key;
        std::vector<std::string> texts;
    } cases[] = {
        {Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 2),
         {"TCPv6", "fe80::1%eth0", "22", "fe80::2%eth0", "50000", "ESTABLISHED"}},
        {Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 3),
         {"TCPv6", "fe80::1%wlp3s0", "22", "fe80::2%wlp3s0", "50000", "ESTABLISHED"}},
        {Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 0),
         {"TCPv6", "fe80::1", "22", "fe80::2", "50000", "ESTABLISHED"}},
        {Tcp6("2001:db8::1", 40000, "2001:db8::2", 80, 3, 2),
         {"TCPv6", "2001:db8::1%eth0", "40000", "2001:db8::2%eth0", "80", "SYN_SENT"}},
        {Tcp6("fe80::1", 8080, "fe80::9", 7, 2, 3),
         {"TCPv6", "fe80::1%wlp3s0", "8080", "N/A", "N/A", "LISTEN"}},
        {Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 9),
         {"TCPv6", "fe80::1%9", "22", "fe80::2%9", "50000", "ESTABLISHED"}},
        {Tcp6("::1", 631, "::", 0, 2, 0), {"TCPv6", "::1", "631", "N/A", "N/A", "LISTEN"}},
        {udp, {"UDPv6", "fe80::aa:bbff:fecc:ddee%eth0", "546", "N/A", "N/A", "LISTEN"}},
        {v4, {"TCP", "10.0.0.2", "40000", "10.0.0.1", "21", "ESTABLISHED"}},
    };
    InterfaceNameCache zones(TestInterfaceName);
    for (const Case& c : cases) {
        for (int column = 0; column < ConnColumnCount; ++column)
            EXPECT_EQ(ConnColumnText(c.key, column, false, nullptr, &zones), c.texts[size_t(column)])
                << "column " << column << " of " << c.texts[1];
    }

    // Without a cache the system names the interface: index 1 is the loopback in every namespace.
    const ConnKey onLoopback = Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 1);
    EXPECT_EQ(ConnColumnText(onLoopback, ColLocalAddress, false), "fe80::1%lo");
    EXPECT_EQ(ConnColumnText(onLoopback, ColRemoteAddress, false), "fe80::2%lo");
}

// Each name is asked of its source once until Clear, so that a painted list costs no look-ups and
// a renamed interface shows after the next refresh.
TEST(AddressText, InterfaceNamesAreAskedOncePerClear)
{
    InterfaceNameCache zones(TestInterfaceName);
    // The counter is shared by the whole test program, and the test of scoped rows also raises it,
    // so it has to start from zero here.
    g_namesAsked = 0;
    const ConnKey key = Tcp6("fe80::1", 22, "fe80::2", 50000, 5, 2);
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(ConnColumnText(key, ColLocalAddress, false, nullptr, &zones), "fe80::1%eth0");
        EXPECT_EQ(ConnColumnText(key, ColRemoteAddress, false, nullptr, &zones), "fe80::2%eth0");
    }
    EXPECT_EQ(ScopedIp6Text(Addr6("fe80::3").bytes, 3, zones), "fe80::3%wlp3s0");
    // Six texts with scope 2 cost one question and the one text with scope 3 costs another, which
    // makes 2.
    EXPECT_EQ(g_namesAsked, 2);
    zones.Clear();
    EXPECT_EQ(zones.Name(2), "eth0");
    EXPECT_EQ(g_namesAsked, 3);
    // Scope 0 means no interface, so the address is written without a suffix and the source is not
    // asked: the count stays at 3.
    EXPECT_EQ(ScopedIp6Text(Addr6("fe80::3").bytes, 0, zones), "fe80::3");
    EXPECT_EQ(g_namesAsked, 3);
}

// With true, the wildcard and the loopback address both become this machine's own name. With
// false, the wildcard stays in dotted form and the loopback goes through the reverse look-up,
// which gives "localhost".
TEST(AddressText, HostNamesTreatWildcardAndLoopbackApart)
{
    const std::string host = ThisHostName();
    // Stops the test, since the comparisons below mean nothing against an empty name.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(HostName(true, Addr(0, 0, 0, 0)), host);
    EXPECT_EQ(HostName(false, Addr(0, 0, 0, 0)), "0.0.0.0");
    EXPECT_EQ(HostName(true, Addr(127, 0, 0, 1)), host);
    EXPECT_EQ(HostName(false, Addr(127, 0, 0, 1)), "localhost");
    // TEST-NET-1 has no reverse entry: the dotted form stands in.
    EXPECT_EQ(HostName(false, Addr(192, 0, 2, 1)), "192.0.2.1");
}

TEST(AddressText, ReverseLookupGivesTheOfficialName)
{
    std::string name;
    // ASSERT, because the name is only worth comparing when the look-up succeeded.
    ASSERT_TRUE(LookupHostByAddress(Addr(127, 0, 0, 1), name));
    EXPECT_EQ(name, "localhost"); // the first name of the hosts file's 127.0.0.1 line
}

TEST(AddressText, PropertyTextsJoinNameAndNumber)
{
    const std::string host = ThisHostName();
    EXPECT_EQ(PropertyAddressText("0.0.0.0", true), host + " [0.0.0.0]");
    EXPECT_EQ(PropertyAddressText("127.0.0.1", true), host + " [127.0.0.1]");
    EXPECT_EQ(PropertyAddressText("127.0.0.1", false), "localhost [127.0.0.1]");
    EXPECT_EQ(PropertyAddressText("192.0.2.1", false), "192.0.2.1 [192.0.2.1]");
    // A scoped list text: the address is looked up, the text is shown whole.
    EXPECT_EQ(PropertyAddressText("::1%lo", false), "localhost [::1%lo]");

    // Ports differ from addresses here: brackets appear only when both a service name and a number
    // are known. "ftp" and "21" both give "ftp [21]", while "40123" and "nosuchservice" come back
    // as they are.
    struct Case
    {
        const char* text;
        const char* protocol;
        const char* expected;
    } cases[] = {
        {"ftp", "tcp", "ftp [21]"},
        {"21", "tcp", "ftp [21]"},
        {"ftp", "TCP", "ftp [21]"},
        {"21", "TCP", "ftp [21]"},
        {"domain", "udp", "domain [53]"},
        {"40123", "tcp", "40123"},
        {"N/A", "TCP", "N/A"},
        {"nosuchservice", "tcp", "nosuchservice"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyPortText(c.text, c.protocol), c.expected) << c.text << "/" << c.protocol;
}

// No protocol is passed, and the result is in NetPort form, ready to compare with a key's port.
// Text that is neither a service nor a number gives 0.
TEST(AddressText, PortFromTextReversesThePortColumn)
{
    struct Case
    {
        const char* text;
        uint32_t port;
    } cases[] = {
        {"ftp", NetPort(21)}, {"21", NetPort(21)}, {"40123", NetPort(40123)}, {"N/A", 0}, {"abc", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortFromText(c.text), c.port) << c.text;
}

TEST(AddressText, ResolveAddressTakesDottedTextThenNames)
{
    // 7 is a marker that none of the look-ups yields, so the check after the failed call can show
    // that the output was left alone.
    uint32_t addr = 7;
    EXPECT_TRUE(ResolveAddress("10.1.2.3", addr));
    EXPECT_EQ(addr, Addr(10, 1, 2, 3));
    EXPECT_TRUE(ResolveAddress("localhost", addr));
    EXPECT_EQ(addr, Addr(127, 0, 0, 1));
    addr = 7;
    // The .invalid domain is reserved and never resolves, so this fails whatever resolver is in
    // use.
    EXPECT_FALSE(ResolveAddress("no-such-host.invalid", addr));
    EXPECT_EQ(addr, 7u);
}

// IPv6 as IPv4: the wildcard and loopback addresses apart, a documentation address that has no
// reverse entry as its compressed text; IPv4 through the same overload as before.
TEST(AddressText, Ipv6HostNamesAndPropertyTexts)
{
    const std::string host = ThisHostName();
    ASSERT_FALSE(host.empty());
    struct Case
    {
        const char* text;
        // Changes the answer for the wildcard and loopback addresses only; 2001:db8::99 is listed
        // with both values and gives the same text.
        bool resolveLocal;
        std::string name;
    } cases[] = {
        {"::", true, host},
        {"::", false, "::"},
        {"::1", true, host},
        {"::1", false, "localhost"},
        {"2001:db8::99", false, "2001:db8::99"},
        {"2001:db8::99", true, "2001:db8::99"},
        {"0.0.0.0", true, host},
        {"127.0.0.1", false, "localhost"},
        {"192.0.2.1", false, "192.0.2.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostName(c.resolveLocal, AddressFromText(c.text)), c.name)
            << c.text << " " << c.resolveLocal;
        // The expected property text is built from the same table entry, which ties the two
        // functions together: the name part must be what HostName returns.
        EXPECT_EQ(PropertyAddressText(c.text, c.resolveLocal), c.name + " [" + c.text + "]")
            << c.text << " " << c.resolveLocal;
    }
    std::string name;
    // The look-up itself reports failure; the address text seen in the table is the fallback added
    // by HostName.
    EXPECT_FALSE(LookupHostByAddress(Addr6("2001:db8::99").bytes, name));
}

TEST(AddressText, ResolveAddressOfEitherFamily)
{
    struct Case
    {
        const char* text;
        IpAddress addr;
    } cases[] = {
        {"2001:db8::5", Addr6("2001:db8::5")},           {"::1", Addr6("::1")},
        {"::ffff:192.0.2.1", Addr6("::ffff:192.0.2.1")}, {"10.1.2.3", IpAddress::V4(Addr(10, 1, 2, 3))},
        {"10.1", IpAddress::V4(Addr(10, 0, 0, 1))}, // inet_addr's short form, as for IPv4 alone
    };
    for (const Case& c : cases) {
        // Starts from an address that no row expects, so a call that returned true without writing
        // its result would fail the next check.
        IpAddress addr = Addr6("1::1");
        EXPECT_TRUE(ResolveAddress(c.text, addr)) << c.text;
        EXPECT_EQ(addr, c.addr) << c.text;
    }
    // Neither an unknown name nor a malformed IPv6 text may change the output.
    IpAddress untouched = Addr6("1::1");
    EXPECT_FALSE(ResolveAddress("no-such-host.invalid", untouched));
    EXPECT_FALSE(ResolveAddress("2001:db8::zz", untouched));
    EXPECT_EQ(untouched, Addr6("1::1"));
}

// Names from a hosts file of the test's own, put in the system's place in a mount namespace of a
// child: the reverse look-ups of both families and the name look-up that answers either.
TEST(AddressText, Ipv6NamesFromTheHostsFile)
{
    // Replacing /etc/hosts for one process needs a mount namespace, so without root the test is
    // skipped rather than failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace with a hosts file of its own";
    test::TempDir dir;
    const std::string hosts = (dir.Path() / "hosts").string();
    // The first name on a line is the official one and the rest are aliases. A reverse look-up of
    // 2001:db8::10 must therefore give "named6.example", while "named6" still resolves forward.
    test::WriteBytes(hosts, "127.0.0.1 localhost\n"
                            "::1 localhost ip6-localhost ip6-loopback\n"
                            "2001:db8::10 named6.example named6\n"
                            "192.0.2.7 named4.example named4\n");
    const std::string host = ThisHostName();
    // The checks run in a child so that the replaced hosts file does not touch the other tests. A
    // gtest failure recorded there would be lost with the child's memory, so results travel back
    // as text in report.
    const test::ChildResult result = test::RunBounded(30, [&](std::string& report) {
        // An empty string means the file is in place. Otherwise the reason becomes the report, and
        // the parent fails on it instead of testing against the system's own file.
        if (const std::string why = test::BindPrivately(hosts, "/etc/hosts"); !why.empty()) {
            report = why;
            return;
        }
        // Writes only on a mismatch, so an empty report means that no check failed, and one run
        // can list several failures.
        const auto check = [&report](const std::string& what, const std::string& got,
                                     const std::string& want) {
            if (got != want)
                report += what + ": got '" + got + "', want '" + want + "'\n";
        };
        // Picks the overload by family, since the look-up takes raw bytes for IPv6 and a 32-bit
        // value for IPv4.
        const auto reverse = [](const IpAddress& addr) {
            std::string name;
            const bool found = addr.IsV6() ? LookupHostByAddress(addr.bytes, name)
                                           : LookupHostByAddress(addr.V4Value(), name);
            return found ? name : "(none)";
        };
        check("reverse ::1", reverse(Addr6("::1")), "localhost");
        check("reverse 2001:db8::10", reverse(Addr6("2001:db8::10")), "named6.example");
        check("reverse 2001:db8::99", reverse(Addr6("2001:db8::99")), "(none)");
        check("reverse 127.0.0.1", reverse(IpAddress::V4(Addr(127, 0, 0, 1))), "localhost");
        check("host name 2001:db8::10", HostName(false, Addr6("2001:db8::10")), "named6.example");
        check("host name 2001:db8::99", HostName(true, Addr6("2001:db8::99")), "2001:db8::99");
        check("property 2001:db8::10", PropertyAddressText("2001:db8::10", false),
              "named6.example [2001:db8::10]");
        check("property ::1", PropertyAddressText("::1", true), host + " [::1]");
        check("property 2001:db8::99", PropertyAddressText("2001:db8::99", false),
              "2001:db8::99 [2001:db8::99]");

        // The prefix records which family was chosen, so a right-looking text of the wrong kind
        // would not pass.
        const auto resolve = [](const char* name) {
            IpAddress addr;
            return ResolveAddress(name, addr) ? (addr.IsV6() ? "v6 " : "v4 ") + AddressText(addr) : "(none)";
        };
        check("resolve named6", resolve("named6"), "v6 2001:db8::10");
        check("resolve named4.example", resolve("named4.example"), "v4 192.0.2.7");
        // The 32-bit overload can only hold IPv4, so a name with nothing but an IPv6 entry must
        // fail there although the other overload resolves it.
        uint32_t v4 = 0;
        check("IPv4 resolve of an IPv6-only name", ResolveAddress("named6", v4) ? AddressText(v4) : "(none)",
              "(none)");
    });
    // Checked apart from the report, because a child that stopped early could also leave an empty
    // report.
    EXPECT_TRUE(result.finished) << result.Describe();
    EXPECT_EQ(result.report, "");
}

// The logging thread converts ports beside the window's thread: each answer must be its own.
TEST(AddressText, ConversionsOnSeveralThreadsKeepTheirOwnAnswers)
{
    const std::pair<uint16_t, const char*> expected[] = {
        {21, "ftp"}, {22, "ssh"}, {53, "domain"}, {kUnknownPort, "40123"}};
    std::vector<std::thread> threads;
    // One counter per thread, sized before any thread starts, so the threads write to separate
    // elements that never move and no lock is needed.
    std::vector<int> mismatches(8, 0);
    for (size_t t = 0; t < mismatches.size(); ++t) {
        // t is captured by value, because the loop changes it while the threads already run; the
        // vectors are shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The thread number shifts the starting point: thread 0 begins with port 21,
                // thread 1 with 22, and thread 5 with 22 again, as 5 % 4 = 1. Neighbouring threads
                // thus tend to ask for different ports at once, and an answer kept in shared
                // storage would show up as a wrong name.
                const auto& [port, name] = expected[(t + size_t(i)) % std::size(expected)];
                std::string host;
                if (PortName(port, "tcp") != name || !LookupHostByAddress(Addr(127, 0, 0, 1), host) ||
                    host != "localhost")
                    ++mismatches[t];
            }
        });
    }
    // All threads must have ended before the counters are read, and a thread object that is
    // destroyed while still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < mismatches.size(); ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
} // namespace corvale
