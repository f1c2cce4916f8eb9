// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandLine.h"

#include "core/app/ToolCommand.h"
#include "core/conn/IpAddress.h"
#include "core/conn/ReportTime.h"
#include "fakes/FakeIpHelper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;

// Checks the path from command-line words to output: parsing them into CommandLineOptions, then
// writing the reports and exit codes those options ask for. The parsing tests run tables of Args
// through ParseCommandLine and compare the chosen action, settings or exact error text. The report
// tests feed the parsed options to WriteConnectionsReport or RunCommandLine, with FakeIpHelper
// supplying the network tables and failures. Output is collected in a string or in temporary
// files, so it can be compared to the character.
struct Args
{
    // The pointers refer to string literals, which live as long as the program, so copying an Args
    // into a table is harmless.
    std::vector<const char*> argv;
    // The program's name comes first, as in main, so even an empty list gives an argument count of
    // 1.
    Args(std::initializer_list<const char*> args) : argv{"corvale"} { argv.insert(argv.end(), args); }
    CommandLineOptions Parse() const { return ParseCommandLine(int(argv.size()), argv.data()); }
};

std::string Joined(const Args& args)
{
    std::string text;
    // Starts at 1 to leave out the program's name, which is the same in every case.
    for (size_t i = 1; i < args.argv.size(); ++i)
        text += std::string(args.argv[i]) + " ";
    return text;
}

TEST(CommandLine, ArgumentsChooseTheAction)
{
    using A = CommandLineOptions;
    struct Case
    {
        Args args;
        A::Action action;
        // The defaults are what a report without further options must give: both protocols and no
        // service names. Rows that leave them out therefore check exactly that.
        bool tcp = true;
        bool udp = true;
        bool convert = false;
    } cases[] = {
        {{}, A::Gui},
        {{"--"}, A::Gui},
        {{"--help"}, A::Help},
        {{"-h"}, A::Help},
        {{"--version"}, A::Version},
        {{"-V"}, A::Version},
        {{"--report", "connections"}, A::Report},
        {{"--report=connections"}, A::Report},
        {{"--report", "connections", "--"}, A::Report},
        {{"--report", "connections", "--tcp"}, A::Report, true, false},
        {{"--udp", "--report", "connections"}, A::Report, false, true},
        {{"--report", "connections", "--convert", "--tcp", "--tcp"}, A::Report, true, false, true},
        {{"--report"}, A::Invalid},
        {{"--report", "statistics"}, A::Report},
        {{"--report=statistics", "--"}, A::Report},
        {{"--report", "system"}, A::Report},
        {{"--report", "system", "--udp"}, A::Invalid},
        {{"--report", "bogus"}, A::Invalid},
        {{"--report", "statistics", "--tcp"}, A::Invalid},
        {{"--report="}, A::Invalid},
        {{"--tcp"}, A::Invalid},
        {{"--convert"}, A::Invalid},
        {{"--report", "connections", "--tcp", "--udp"}, A::Invalid},
        {{"--report", "connections", "extra"}, A::Invalid},
        {{"--help", "--version"}, A::Invalid},
        {{"-h", "-h"}, A::Invalid},
        {{"-x"}, A::Invalid},
        {{"-"}, A::Invalid},
        {{""}, A::Invalid},
    };
    // One after another in one process: each parse starts afresh whatever the last one left behind.
    for (const Case& c : cases) {
        const std::string name = Joined(c.args);
        const CommandLineOptions options = c.args.Parse();
        EXPECT_EQ(options.action, c.action) << name;
        // The protocol and conversion settings are compared only for reports; for the other
        // actions the table's defaults say nothing.
        if (c.action == A::Report) {
            EXPECT_EQ(options.tcp, c.tcp) << name;
            EXPECT_EQ(options.udp, c.udp) << name;
            EXPECT_EQ(options.convert, c.convert) << name;
        }
        if (c.action == A::Invalid) {
            // Here it is enough that there is some message; ErrorsNameTheOffendingArgument
            // compares the wording.
            EXPECT_FALSE(options.error.empty()) << name;
        }
    }
}

TEST(CommandLine, ReportNamesItsKind)
{
    using A = CommandLineOptions;
    // When --report is repeated the last kind counts, and the other options are judged against it:
    // statistics followed by connections accepts --tcp.
    const struct
    {
        Args args;
        A::ReportKind report;
    } cases[] = {
        {{"--report", "connections"}, A::ConnectionsReport},
        {{"--report", "statistics"}, A::StatisticsReport},
        {{"--report", "connections", "--report=statistics"}, A::StatisticsReport},
        {{"--report", "statistics", "--report", "connections", "--tcp"}, A::ConnectionsReport},
        {{"--report=system"}, A::SystemReport},
    };
    for (const auto& c : cases) {
        const CommandLineOptions options = c.args.Parse();
        // Stops at the first row that is not a report, since its kind would mean nothing; the
        // parser's message is printed to show why.
        ASSERT_EQ(options.action, A::Report) << Joined(c.args) << options.error;
        EXPECT_EQ(options.report, c.report) << Joined(c.args);
    }
}

TEST(CommandLine, ErrorsNameTheOffendingArgument)
{
    // The rows fix which argument is blamed as well as the wording. Of two exclusive actions it is
    // the later one, so "-h --version" names --version. Of two options lacking their report it is
    // the first, so "--udp --tcp" names --udp. Numbers are tried just outside their bounds:
    // 2147483648 is one more than a signed 32-bit integer holds, and the twenty nines exceed even
    // 64 bits but must still be quoted digit for digit.
    const struct
    {
        Args args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--report", "connections", "-x"}, "unknown option '-x'"},
        {{"--report=connections", "--tcp=yes"}, "'--tcp' takes no value"},
        {{"--report"}, "'--report' needs the report's name"},
        {{"--report", "bogus"}, "unknown report 'bogus'"},
        {{"--report", "Statistics"}, "unknown report 'Statistics'"},
        {{"--report", "statistics", "--convert"}, "'--convert' belongs to --report connections"},
        {{"--udp", "--report", "statistics"}, "'--udp' belongs to --report connections"},
        {{"--report", "system", "--convert"}, "'--convert' belongs to --report connections"},
        {{"--report", "statistics", "-platform", "offscreen"},
         "the window's option '-platform' does not go with --report"},
        {{"--report", "statistics", "extra"}, "unexpected argument 'extra'"},
        {{"--report", "connections", "extra"}, "unexpected argument 'extra'"},
        {{"file.monitor"}, "unexpected argument 'file.monitor'"},
        {{"--", "-style", "fusion"}, "unexpected argument '-style'"},
        {{"--convert"}, "'--convert' belongs to --report connections"},
        {{"--udp", "--tcp"}, "'--udp' belongs to --report connections"},
        {{"--report", "connections", "--tcp", "--udp"}, "--tcp and --udp exclude each other"},
        {{"-h", "--version"}, "'--version' does not go with '-h'"},
        {{"--version", "--report", "connections"}, "'--report' does not go with '--version'"},
        {{"-V", "-style", "fusion"}, "'-style' does not go with '-V'"},
        {{"--report", "connections", "-platform", "offscreen"},
         "the window's option '-platform' does not go with --report"},
        {{"-style"}, "'-style' needs a value"},
        // The network tools: a host, numbers within the panes' bounds, each option with its tool.
        {{"--ping"}, "'--ping' needs a host name or address"},
        {{"--trace="}, "'--trace' needs a host name or address"},
        {{"--ping", ""}, "'--ping' needs a host name or address"},
        {{"--ping", "h", "-n"}, "'-n' needs a number"},
        {{"--ping", "h", "-n", "0"}, "'-n' takes 1 or more, not 0"},
        {{"--ping", "h", "-n", "-1"}, "'-n' takes 1 or more, not -1"},
        {{"--ping", "h", "-n", "2147483648"}, "'-n' takes 1 or more, not 2147483648"},
        {{"--ping", "h", "-n", "99999999999999999999"}, "'-n' takes 1 or more, not 99999999999999999999"},
        {{"--ping", "h", "-n", "4x"}, "'-n' takes a whole number, not '4x'"},
        {{"--ping", "h", "-n", "+4"}, "'-n' takes a whole number, not '+4'"},
        {{"--ping", "h", "-n", " 4"}, "'-n' takes a whole number, not ' 4'"},
        {{"--ping", "h", "-n", ""}, "'-n' takes a whole number, not ''"},
        {{"--ping", "h", "-s", "1501"}, "'-s' takes 0 to 1500, not 1501"},
        {{"--ping", "h", "-s", "-1"}, "'-s' takes 0 to 1500, not -1"},
        {{"--ping", "h", "-t", "0"}, "'-t' takes 1 to 255, not 0"},
        {{"--ping", "h", "-t", "256"}, "'-t' takes 1 to 255, not 256"},
        {{"--ping", "h", "-w", "0"}, "'-w' takes 1 to 128, not 0"},
        {{"--trace", "h", "-w", "129"}, "'-w' takes 1 to 128, not 129"},
        // A value that looks like the toolkit's word is still the option's.
        {{"--trace", "h", "-w", "-10"}, "'-w' takes 1 to 128, not -10"},
        {{"--trace", "h", "-m", "0"}, "'-m' takes 1 to 128, not 0"},
        {{"--trace", "h", "-m", "129"}, "'-m' takes 1 to 128, not 129"},
        {{"--trace", "h", "-n", "3"}, "'-n' belongs to --ping"},
        {{"--trace", "h", "-s", "3"}, "'-s' belongs to --ping"},
        {{"-t", "3", "--trace", "h"}, "'-t' belongs to --ping"},
        {{"--ping", "h", "-m", "3"}, "'-m' belongs to --trace"},
        {{"-n", "3"}, "'-n' belongs to --ping"},
        {{"-w", "3"}, "'-w' belongs to --ping and --trace"},
        {{"--report", "statistics", "-w", "3"}, "'-w' belongs to --ping and --trace"},
        {{"--ping", "h", "--report", "system"}, "'--report' does not go with '--ping'"},
        {{"--report=connections", "--trace", "h"}, "'--trace' does not go with '--report'"},
        {{"--ping", "h", "--trace", "h"}, "'--trace' does not go with '--ping'"},
        {{"--ping", "h", "--tcp"}, "'--tcp' belongs to --report connections"},
        {{"--ping", "h", "extra"}, "unexpected argument 'extra'"},
        {{"--ping", "h", "-n5"}, "'-n5': the value goes in a word of its own, as '-n 5'"},
        {{"--trace", "h", "-style", "fusion"}, "the window's option '-style' does not go with --trace"},
        {{"--help", "--ping", "h"}, "'--ping' does not go with '--help'"},
        {{"--json"}, "'--json' belongs to --report, --ping and --trace"},
        {{"--json", "-style", "fusion"}, "'--json' belongs to --report, --ping and --trace"},
        {{"--report", "connections", "--process"}, "'--process' needs --json"},
        {{"--report", "statistics", "--json", "--process"}, "'--process' belongs to --report connections"},
        {{"--ping", "h", "--json", "--process"}, "'--process' belongs to --report connections"},
        {{"--process"}, "'--process' belongs to --report connections"},
        {{"--report", "connections", "--json", "--convert"}, "'--convert' does not go with '--json'"},
        {{"--report", "connections", "--json=yes"}, "'--json' takes no value"},
        {{"--version", "--json"}, "'--json' does not go with '--version'"},
    };
    for (const auto& c : cases) {
        const CommandLineOptions options = c.args.Parse();
        EXPECT_EQ(options.action, CommandLineOptions::Invalid) << Joined(c.args);
        // The message is compared without the program's name or a newline; the exit code test sees
        // both on the error stream.
        EXPECT_EQ(options.error, c.error) << Joined(c.args);
    }
}

// --json goes with every report and both tools; --process with the connections' JSON only.
TEST(CommandLine, JsonAndProcessChooseTheForm)
{
    using A = CommandLineOptions;
    // The flag's place among the words does not matter: --json ahead of --report is accepted like
    // one behind it.
    const struct
    {
        Args args;
        A::Action action;
        bool json;
        bool process;
    } cases[] = {
        {{"--report", "connections"}, A::Report, false, false},
        {{"--report", "connections", "--json"}, A::Report, true, false},
        {{"--json", "--report", "connections", "--tcp", "--process"}, A::Report, true, true},
        {{"--report", "statistics", "--json"}, A::Report, true, false},
        {{"--report", "system", "--json"}, A::Report, true, false},
        {{"--ping", "h", "--json", "-n", "1"}, A::Ping, true, false},
        {{"--trace", "h", "--json"}, A::Trace, true, false},
    };
    for (const auto& c : cases) {
        const A options = c.args.Parse();
        EXPECT_EQ(options.action, c.action) << Joined(c.args) << options.error;
        EXPECT_EQ(options.json, c.json) << Joined(c.args);
        // Checked in each row, so --json alone must not switch the process columns on.
        EXPECT_EQ(options.process, c.process) << Joined(c.args);
    }
}

// Unchanged settings keep the panes' defaults: DNS resolving and don't-fragment on, 100 ms apart.
TEST(CommandLine, PingAndTraceTakeTheirHostAndNumbers)
{
    using A = CommandLineOptions;
    const struct
    {
        Args args;
        A::Action action;
        const char* host;
        // The defaults double as the expected values for options not given. Since rows fill the
        // fields in order, a trace row has to repeat 4, 56 and 255 before it reaches its own two:
        // "-m 1 -w 5" ends in 5, 1, the timeout first and then the hops.
        int32_t count = 4, size = 56, ttl = 255, timeout = 1, maxHops = 30;
    } cases[] = {
        {{"--ping", "127.0.0.1"}, A::Ping, "127.0.0.1"},
        {{"--ping=::1", "-n", "2", "-s", "0", "-t", "1", "-w", "128"}, A::Ping, "::1", 2, 0, 1, 128},
        {{"-n", "2147483647", "--ping", "fe80::1%eth0", "-s", "1500", "-t", "255", "--"},
         A::Ping,
         "fe80::1%eth0",
         2147483647,
         1500},
        // The last of an option given twice counts, as for --report.
        {{"--ping", "a", "--ping", "b", "-n", "3", "-n", "5"}, A::Ping, "b", 5},
        {{"--trace", "host.example", "-m", "1", "-w", "5"}, A::Trace, "host.example", 4, 56, 255, 5, 1},
        {{"-m", "128", "--trace=h"}, A::Trace, "h", 4, 56, 255, 1, 128},
    };
    for (const auto& c : cases) {
        const std::string name = Joined(c.args);
        const CommandLineOptions options = c.args.Parse();
        ASSERT_EQ(options.action, c.action) << name << options.error;
        EXPECT_EQ(options.host, c.host) << name;
        // Each tool has its own settings object. Count, size and ttl are compared for ping only
        // and maxHops for trace only, while the timeout exists in both.
        if (c.action == A::Ping) {
            const PingSettings& ping = options.ping;
            EXPECT_EQ(ping.packetCount, c.count) << name;
            EXPECT_EQ(ping.packetSize, c.size) << name;
            EXPECT_EQ(ping.ttl, c.ttl) << name;
            EXPECT_EQ(ping.timeoutSec, c.timeout) << name;
            EXPECT_EQ(ping.delayMs, 100) << name;
            EXPECT_TRUE(ping.resolveNames && ping.dontFragment && !ping.untilInterrupted) << name;
        } else {
            const TracerSettings& tracer = options.tracer;
            EXPECT_EQ(tracer.maxHops, c.maxHops) << name;
            EXPECT_EQ(tracer.timeoutSec, c.timeout) << name;
            EXPECT_TRUE(tracer.resolveNames) << name;
        }
    }
}

// Five fields whatever is empty; what a reverse zone may hold cannot split a line or reach the
// terminal as a control sequence.
TEST(CommandLine, ToolRowLinesAreFiveTabSeparatedPrintableFields)
{
    // Rows are numbered from 0 here and from 1 in the printed line: request 0 prints as 1 and
    // request 9 as 10.
    ToolRow reply = RequestRow(0);
    // The address is in network byte order: on a little-endian machine 0x0100007F lies in memory
    // as 7F 00 00 01, which is 127.0.0.1. The last argument is the time that ends the line.
    SetReply(reply, IpAddress::V4(0x0100007F), "localhost", 0, 0, 3);
    ToolRow router = RequestRow(1);
    Ip6Bytes bytes{};
    ASSERT_TRUE(ParseIp6("2001:db8::1", bytes));
    // 11 and 0 are the ICMP type and code for a time to live exceeded in transit. The empty name
    // must still leave its field, hence two tabs in a row in the expected line.
    SetReply(router, IpAddress::V6(bytes), "", 11, 0, 12);
    ToolRow timeout = RequestRow(2);
    // Without a reply the address, name and time are empty, but all four tabs remain, so a reader
    // that splits on tabs finds the same fields.
    SetTimeout(timeout);
    ToolRow hostile = RequestRow(9);
    // Tab, escape, newline and delete each turn into one question mark. The printable "[2J" after
    // the escape stays, as it does nothing without it.
    SetReply(hostile, IpAddress::V4(0x0100007F), "a\tb\x1b[2J\nc\x7f", 0, 0, 0);
    const struct
    {
        // Only a reference, so the rows built above must outlive the table.
        const ToolRow& row;
        const char* line;
    } cases[] = {
        {reply, "1\t127.0.0.1\tlocalhost\tEcho reply\t3"},
        {router, "2\t2001:db8::1\t\tTime to live exceeded\t12"},
        {timeout, "3\t\t\tTimeout by receiving\t"},
        {hostile, "10\t127.0.0.1\ta?b?[2J?c?\tEcho reply\t0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolRowLine(c.row), c.line);
}

TEST(CommandLine, TheToolkitsOptionsGoToTheWindowInTheirOrder)
{
    using V = std::vector<std::string>;
    // In the last row -h is the value of -title, so it must not open the help. The closing "--" is
    // consumed by the parser and is absent from the window's words.
    const struct
    {
        Args args;
        V windowArgs;
    } cases[] = {
        // A session manager restarts the program with -session; the known options take their value.
        {{"-session", "10d1e5f6_1700000000"}, V{"-session", "10d1e5f6_1700000000"}},
        {{"-platform", "offscreen", "-style", "fusion", "-reverse"},
         V{"-platform", "offscreen", "-style", "fusion", "-reverse"}},
        {{"-display", ":1", "-style=fusion", "-qwindowgeometry", "640x480+0+0"},
         V{"-display", ":1", "-style=fusion", "-qwindowgeometry", "640x480+0+0"}},
        // Unknown ones are single words; after "--" nothing is an option.
        {{"-widgetcount", "-someday", "--"}, V{"-widgetcount", "-someday"}},
        {{"-title", "-h"}, V{"-title", "-h"}},
    };
    for (const auto& c : cases) {
        const CommandLineOptions options = c.args.Parse();
        EXPECT_EQ(options.action, CommandLineOptions::Gui) << Joined(c.args) << options.error;
        EXPECT_EQ(options.windowArgs, c.windowArgs) << Joined(c.args);
    }
    // An option that the parser handles itself is not passed on to the window as well.
    EXPECT_TRUE(Args{"-h"}.Parse().windowArgs.empty());
}

// Holds a fake with one listening and one established TCP socket and one UDP socket, the rows that
// kTcpRows and kUdpRows spell out. A test changes the fake's tables or results to bring about
// other rows or failures.
class CommandLineReport : public ::testing::Test
{
protected:
    // The expected header is exact to the second, so the time zone of the machine must not shift
    // it.
    static void SetUpTestSuite() { test::UseUtc(); }
    void SetUp() override
    {
        // 10.0.0.1 and 10.0.0.2 in network order, written byte by byte.
        const unsigned char a[4] = {10, 0, 0, 1};
        const unsigned char b[4] = {10, 0, 0, 2};
        // Copying the bytes keeps network order on any host; an integer literal would depend on
        // the host's byte order.
        std::memcpy(&m_a, a, 4);
        std::memcpy(&m_b, b, 4);
        // The fields are state, local address and port, then remote address and port. State 2
        // prints as LISTEN and 5 as ESTABLISHED.
        m_ip.SetTcp({{2, 0, Port(135), 0, 0}, {5, m_a, Port(49152), m_b, Port(21)}});
        m_ip.SetUdp({{m_a, Port(53)}});
    }
    // Swaps the two bytes, giving the network-order form that the tables hold on a little-endian
    // host: 135 is 0x0087 and becomes 0x8700, 49152 is 0xC000 and becomes 0x00C0.
    static uint32_t Port(uint16_t port) { return uint32_t((port >> 8) | ((port & 0xFF) << 8)); }

    // Runs the writer with a fixed time and appends its pieces to text, so a test that calls it
    // twice has to clear the text between. The piece count tells "nothing was written" apart from
    // "an empty piece was written".
    int Report(const CommandLineOptions& options, std::string& text, std::string& error,
               int* pieces = nullptr)
    {
        int count = 0;
        const int rc = WriteConnectionsReport(
            m_ip, options, test::kFixedNow,
            [&](const std::string& piece) {
                text += piece;
                ++count;
            },
            error);
        if (pieces)
            *pieces = count;
        return rc;
    }

    FakeIpHelper m_ip;
    uint32_t m_a = 0;
    uint32_t m_b = 0;
};

// Begins with an empty line and has another before the column names. The date is test::kFixedNow
// in UTC.
constexpr const char* kHeader =
    "\nReport: Connections\n"
    "Generated on Tuesday, November 14, 2023 at 22:13:20\n\n"
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status\n";
// The widths are minimums: ESTABLISHED is longer than its eight-character column and is written
// whole.
constexpr const char* kTcpRows =
    "     TCP,        0.0.0.0,          135,            N/A,          N/A,   LISTEN\n"
    "     TCP,       10.0.0.1,        49152,       10.0.0.2,           21, ESTABLISHED\n";
constexpr const char* kUdpRows =
    "     UDP,       10.0.0.1,           53,            N/A,          N/A,   LISTEN\n";

TEST_F(CommandLineReport, OneBlockWithTcpRowsThenUdpRowsFromSortedReads)
{
    std::string text, error;
    ASSERT_EQ(Report(Args{"--report", "connections"}.Parse(), text, error), 0);
    EXPECT_EQ(text, std::string(kHeader) + kTcpRows + kUdpRows);
    // The fake remembers whether its last read asked for sorted rows; it returns fixed tables, so
    // the printed order alone would not show this.
    EXPECT_TRUE(m_ip.lastSorted);
    EXPECT_TRUE(error.empty());
}

TEST_F(CommandLineReport, ProtocolChoiceAndConversion)
{
    std::string text, error;
    ASSERT_EQ(Report(Args{"--report", "connections", "--udp"}.Parse(), text, error), 0);
    EXPECT_EQ(text, std::string(kHeader) + kUdpRows);
    // A protocol that was not asked for must not even be read, so a failure there cannot spoil the
    // report.
    EXPECT_EQ(m_ip.tcpReads, 0);

    text.clear();
    ASSERT_EQ(Report(Args{"--report", "connections", "--tcp", "--convert"}.Parse(), text, error), 0);
    // 135 and 21 have service names; 49152 has none and stays a number.
    EXPECT_EQ(text,
              std::string(kHeader) +
                  "     TCP,        0.0.0.0,        epmap,            N/A,          N/A,   LISTEN\n"
                  "     TCP,       10.0.0.1,        49152,       10.0.0.2,          ftp, ESTABLISHED\n");
    EXPECT_EQ(m_ip.udpReads, 1); // only the first report read it
}

// The IPv6 sockets come with the IPv4 ones of their protocol, from the same read.
TEST_F(CommandLineReport, BothFamiliesInEachProtocolsRows)
{
    // The addresses are left at their zero default, which prints as "::".
    MibTcp6Row listen6;
    listen6.dwState = MIB_TCP_STATE_LISTEN;
    listen6.dwLocalPort = Port(22);
    MibTcp6Row established6;
    established6.dwState = MIB_TCP_STATE_ESTAB;
    const uint8_t host[16] = {0x20, 0x01, 0x0d, 0xb8, 0xaa, 0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    std::memcpy(established6.ucLocalAddr, host, sizeof host);
    // Setting only the last of the sixteen bytes gives the loopback address.
    established6.ucRemoteAddr[15] = 1; // ::1
    established6.dwLocalPort = Port(50000);
    established6.dwRemotePort = Port(21);
    m_ip.SetTcp6({listen6, established6});
    MibUdp6Row udp6;
    udp6.dwLocalPort = Port(53);
    m_ip.SetUdp6({udp6});

    std::string text, error;
    ASSERT_EQ(Report(Args{"--report", "connections", "--convert"}.Parse(), text, error), 0);
    // The local address column of the TCPv6 rows grows to 17 characters, the length of
    // 2001:db8:aaaa::10, and the listener's "::" is padded to match. The other groups keep a width
    // of 14, so a long address moves only its own group.
    EXPECT_EQ(text,
              std::string(kHeader) +
                  "     TCP,        0.0.0.0,        epmap,            N/A,          N/A,   LISTEN\n"
                  "     TCP,       10.0.0.1,        49152,       10.0.0.2,          ftp, ESTABLISHED\n"
                  "   TCPv6,                ::,          ssh,            N/A,          N/A,   LISTEN\n"
                  "   TCPv6, 2001:db8:aaaa::10,        50000,            ::1,          ftp, ESTABLISHED\n"
                  "     UDP,       10.0.0.1,       domain,            N/A,          N/A,   LISTEN\n"
                  "   UDPv6,             ::,       domain,            N/A,          N/A,   LISTEN\n");
    EXPECT_EQ(m_ip.tcpReads, 1);
    EXPECT_EQ(m_ip.udpReads, 1);
    EXPECT_TRUE(m_ip.lastSorted);
}

TEST_F(CommandLineReport, AFailedReadWritesNothingAndSaysWhy)
{
    // Only the UDP read fails; the TCP rows are still there to be read.
    m_ip.SetUdp({}, EACCES);
    std::string text, error;
    int pieces = 0;
    EXPECT_EQ(Report(Args{"--report", "connections"}.Parse(), text, error, &pieces), EACCES);
    // No piece at all, not even the header or the TCP rows: the reads have to succeed before the
    // first write, or a failed run would leave half a report.
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(error, "corvale: reading the UDP table failed: Permission denied\n");

    // Now both tables fail. The TCP failure decides the message and the returned code, and the UDP
    // one, still set to EACCES, is not mentioned.
    m_ip.SetTcp({}, EPERM);
    error.clear();
    EXPECT_EQ(Report(Args{"--report", "connections"}.Parse(), text, error, &pieces), EPERM);
    EXPECT_EQ(error, "corvale: reading the TCP table failed: Operation not permitted\n");
}

// Runs the command line with the standard streams replaced by temporary files.
struct Streams
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Closing a file made by tmpfile also deletes it. Each block of a test makes its own Streams,
    // so no output carries over.
    ~Streams()
    {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string Contents(std::FILE* file)
    {
        // Flushed before the position moves back to the start, so that text still in the buffer is
        // part of what is read.
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[4096];
        // Reads until a read yields nothing, so output longer than the buffer is collected whole.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        return text;
    }
};

TEST_F(CommandLineReport, ExitCodesAndStreams)
{
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--help"}.Parse(), m_ip, s.out, s.err), kExitOk);
        EXPECT_EQ(Streams::Contents(s.out), UsageText());
        EXPECT_EQ(Streams::Contents(s.err), "");
    }
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--version"}.Parse(), m_ip, s.out, s.err), kExitOk);
        EXPECT_EQ(Streams::Contents(s.out), "corvale " CORVALE_VERSION "\n");
    }
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections", "--bogus"}.Parse(), m_ip, s.out, s.err),
                  kExitUsage);
        EXPECT_EQ(Streams::Contents(s.out), "");
        // A usage error puts both the message and the usage text on the error stream, keeping
        // standard output empty for a program that reads it.
        EXPECT_EQ(Streams::Contents(s.err), "corvale: unknown option '--bogus'\n" + UsageText());
    }
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections"}.Parse(), m_ip, s.out, s.err), kExitOk);
        const std::string out = Streams::Contents(s.out);
        // RunCommandLine is given no time, so the date varies from run to run. Only the text
        // before it and the rows after it are compared.
        EXPECT_TRUE(out.starts_with("\nReport: Connections\nGenerated on ")) << out;
        EXPECT_TRUE(out.ends_with(std::string(kTcpRows) + kUdpRows)) << out;
        EXPECT_EQ(Streams::Contents(s.err), "");
    }
    {
        // Changes the fake for the rest of the test, so this block has to come after the
        // successful report.
        m_ip.SetTcp({}, ENOMEM);
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections"}.Parse(), m_ip, s.out, s.err), kExitFailure);
        EXPECT_EQ(Streams::Contents(s.out), "");
        EXPECT_EQ(Streams::Contents(s.err),
                  "corvale: reading the TCP table failed: Cannot allocate memory\n");
    }
}

// The counters, one a line; a protocol that cannot be read is told and left out, the others go out.
TEST_F(CommandLineReport, StatisticsReportLinesAndExitCodes)
{
    // This special value must come out as the word "Variable" and not as a number.
    m_ip.tcpStats.value.dwMaxConn = kDynamicMaxConn;
    // Above 2147483647, the largest signed 32-bit value, so a counter printed as signed would show
    // up negative.
    m_ip.icmpStats.value.out.dwAddrMaskReps = 4000000000u;
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "statistics"}.Parse(), m_ip, s.out, s.err), kExitOk);
        const std::string out = Streams::Contents(s.out);
        // Each counter is one line, so counting newlines checks that none is missing or doubled.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 69);
        EXPECT_TRUE(out.starts_with("TCP\t0\tRetransmission time-out (RTO) algorithm\tOther\n"
                                    "TCP\t1\tMinimum retransmission time-out\t0\n"
                                    "TCP\t2\tMaximum retransmission time-out\t0\n"
                                    "TCP\t3\tMaximum number of connections\tVariable\n"))
            << out;
        EXPECT_TRUE(out.ends_with("ICMP\t25\tAddress mask replies sent\t4000000000\n")) << out;
        EXPECT_EQ(Streams::Contents(s.err), "");
        // The sum is zero only if neither counter moved.
        EXPECT_EQ(m_ip.tcpReads + m_ip.udpReads, 0) << "no connection table is read";
    }
    {
        // One failed protocol makes the exit code a failure, even though the others are still
        // written.
        m_ip.ipStats.result = EACCES;
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "statistics"}.Parse(), m_ip, s.out, s.err), kExitFailure);
        const std::string out = Streams::Contents(s.out);
        // The IP section accounts for 23 of the 69 lines, so 46 remain.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 69 - 23);
        EXPECT_NE(out.find("UDP\t4\t"), std::string::npos);
        // The ICMP lines do not trip this check: in "ICMP" the letter before P is M, so "IP"
        // followed by a tab occurs only in the IP section.
        EXPECT_EQ(out.find("IP\t"), std::string::npos);
        EXPECT_EQ(Streams::Contents(s.err), "corvale: reading the IP statistics failed: Permission denied\n");
    }
    // On Linux every write to this device fails with "No space left on device". Output is
    // buffered, so the error may not appear until the flush, and the program has to notice it
    // there too.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    Streams s;
    EXPECT_EQ(RunCommandLine(Args{"--report", "statistics"}.Parse(), m_ip, full, s.err), kExitFailure);
    std::fclose(full);
    // The IP read is still set to fail, yet the error stream holds the write failure alone.
    EXPECT_EQ(Streams::Contents(s.err), "corvale: writing the report failed: No space left on device\n");
}

// Every row of every section, one a line; a failed read is its failure row and is told as well.
TEST_F(CommandLineReport, SystemReportLinesAndExitCodes)
{
    m_ip.networkParams.value.hostName = "host";
    // One interface with default fields is enough to get the numbered IF rows; the adapter and ARP
    // tables stay empty and show their placeholder rows.
    m_ip.ifTable.value = {MibIfRow{}};
    m_ip.ifTable.value[0].description = "lo";
    // Type 24 must be printed by its name, "Loopback".
    m_ip.ifTable.value[0].dwType = 24;
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "system"}.Parse(), m_ip, s.out, s.err), kExitOk);
        const std::string out = Streams::Contents(s.out);
        EXPECT_TRUE(out.starts_with("NET\t\tHost name\thost\nNET\t\tDomain\tNot registered\n")) << out;
        EXPECT_NE(out.find("\nAdapter\t\tNo adapter information exists for the local computer\tNo data\n"),
                  std::string::npos);
        EXPECT_NE(out.find("\nIF\t1\tType\tLoopback\n"), std::string::npos);
        // Spans the end of one section and the start of the next, which fixes their order as well
        // as the two rows. ARP's row has no number, so its field is empty between two tabs.
        EXPECT_NE(out.find("\nIF\t1\tOutput queue length\t0\nARP\t\tNo entries in ARP cache\tNo Data\n"),
                  std::string::npos);
        EXPECT_EQ(Streams::Contents(s.err), "");
        EXPECT_EQ(m_ip.tcpReads + m_ip.udpReads, 0) << "no connection table is read";
    }
    {
        // Only the routing table fails; the interface and other rows can still be read.
        m_ip.forwardTable.result = EACCES;
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "system"}.Parse(), m_ip, s.out, s.err), kExitFailure);
        // The row carries the number and the error stream the words: EACCES is 13 on Linux,
        // "Permission denied".
        EXPECT_NE(Streams::Contents(s.out).find("\nIP\t\tReading IP route entries are failed\tError: 13\n"),
                  std::string::npos);
        EXPECT_EQ(Streams::Contents(s.err), "corvale: reading the routing table failed: Permission denied\n");
    }
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    Streams s;
    EXPECT_EQ(RunCommandLine(Args{"--report", "system"}.Parse(), m_ip, full, s.err), kExitFailure);
    std::fclose(full);
    // The routing table still fails here, but as with the statistics only the failed write is
    // told.
    EXPECT_EQ(Streams::Contents(s.err), "corvale: writing the report failed: No space left on device\n");
}

TEST_F(CommandLineReport, AFailedWriteIsReported)
{
    // The fake's tables are all readable in this test, so the failure can come only from writing.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    Streams s;
    EXPECT_EQ(RunCommandLine(Args{"--report", "connections"}.Parse(), m_ip, full, s.err), kExitFailure);
    std::fclose(full);
    EXPECT_EQ(Streams::Contents(s.err), "corvale: writing the report failed: No space left on device\n");
}

} // namespace
} // namespace corvale
