// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line report against the real kernel: inside a namespace of its own with known sockets,
// `corvale --report connections` must list what `ss -tan4` and `ss -uan4` list there.
#include "JsonLines.h"
#include "netns/NetnsFixture.h"
#include "netns/SsTable.h"
#include "netns/TestSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

constexpr const char* kColumnLine =
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status";
// Indexed by the MIB state number, so the order matters: 2 is LISTEN, 5 ESTABLISHED and 11
// TIME_WAIT.
const char* const kStateNames[] = {"N/A",         "CLOSED",    "LISTEN",    "SYN_SENT",   "SYN_RCVD",
                                   "ESTABLISHED", "FIN_WAIT1", "FIN_WAIT2", "CLOSE_WAIT", "CLOSING",
                                   "LAST_ACK",    "TIME_WAIT", "DELETE_TCB"};

// One socket as ss shows it, with addresses and ports in network byte order, as the tables hold
// them.
struct SsRow
{
    uint32_t state = 0;
    uint32_t localAddr = 0, localPort = 0, remoteAddr = 0, remotePort = 0;

    // The report's sort key. Compared raw on a little-endian machine, port 256 would read as 1 and
    // come before port 21.
    auto HostKey() const
    {
        return std::make_tuple(ntohl(localAddr), ntohs(uint16_t(localPort)), ntohl(remoteAddr),
                               ntohs(uint16_t(remotePort)));
    }
};

// The rows of `ss -H<flags>` in the namespace; fails the test on an unreadable line.
std::vector<SsRow> ReadSs(const NetnsFixture& ns, const std::string& flags)
{
    int status = -1;
    // H drops the column titles, so every line of output is a socket.
    const std::string output = ns.Exec({"ss", "-H" + flags}, &status);
    EXPECT_EQ(status, 0) << "ss -H" << flags;
    std::vector<SsRow> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string state, recvQ, sendQ, local, remote;
        if (!(fields >> state >> recvQ >> sendQ >> local >> remote))
            continue;
        SsRow row;
        row.state = SsStateNumber(state);
        // State 0 means that the word was not recognized. Such a row is left out after the failure
        // is recorded, so it cannot become a wrong expected line.
        const bool ok = row.state != 0 && ParseSsEndpoint(local, row.localAddr, row.localPort) &&
                        ParseSsEndpoint(remote, row.remoteAddr, row.remotePort);
        EXPECT_TRUE(ok) << line;
        if (ok)
            rows.push_back(row);
    }
    // Rows with equal keys would come out in no fixed order; the sockets made by MakeSockets all
    // differ in address or port.
    std::sort(rows.begin(), rows.end(),
              [](const SsRow& a, const SsRow& b) { return a.HostKey() < b.HostKey(); });
    return rows;
}

std::string Dotted(uint32_t addr)
{
    char text[INET_ADDRSTRLEN];
    // inet_ntop expects network order, so the address goes in unconverted.
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}

// The report line that a row must give, written out from the format here.
std::string ExpectedLine(const SsRow& row, bool udp)
{
    // The report shows no peer for a UDP socket or a TCP listener, whatever ss prints as their
    // remote end.
    const bool noRemote = udp || row.state == MIB_TCP_STATE_LISTEN;
    const std::string localPort = std::to_string(ntohs(uint16_t(row.localPort)));
    const std::string remoteAddr = noRemote ? "N/A" : Dotted(row.remoteAddr);
    const std::string remotePort = noRemote ? "N/A" : std::to_string(ntohs(uint16_t(row.remotePort)));
    char line[256];
    std::snprintf(line, sizeof line, "%8s, %14s, %12s, %14s, %12s, %8s", udp ? "UDP" : "TCP",
                  Dotted(row.localAddr).c_str(), localPort.c_str(), remoteAddr.c_str(), remotePort.c_str(),
                  udp ? "LISTEN" : kStateNames[row.state]);
    return line;
}

// "Generated on Tuesday, November 14, 2023 at 22:13:20": English names, the whole line read.
bool IsGeneratedLine(const std::string& line)
{
    std::istringstream in(line);
    // The classic locale makes get_time expect English day and month names, whatever the machine's
    // settings.
    in.imbue(std::locale::classic());
    std::string generated, on;
    std::tm tm{};
    in >> generated >> on >> std::get_time(&tm, " %A, %B %d, %Y at %H:%M:%S");
    // The stream is tested before peek, because peeking at a stream that has already reached its
    // end can set the fail bit. Finding the end there proves that nothing follows the seconds.
    return in && generated == "Generated" && on == "on" && in.peek() == std::char_traits<char>::eof();
}

// Keeps empty lines, but a final newline adds none, so a report gives five heading lines (the
// first and fourth empty) and then one line per socket.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CommandLineNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the means to make a namespace the tests are skipped, not failed.
        if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        m_ns = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        bool made = false;
        ASSERT_TRUE(m_ns->RunInside([&] { made = MakeSockets(); }));
        ASSERT_TRUE(made) << std::strerror(errno);
        // The kernel finishes closing on its own time, so the tests wait until the last state is
        // visible.
        WaitForTimeWait();
    }

    // Listeners, established pairs, a half-closed pair and a TIME_WAIT, UDP sockets: states that
    // stay as they are while both programs read.
    bool MakeSockets()
    {
        // The three listeners must come first and in this order, because the accepts below pick
        // them by index: 0 is port 21, 1 is 8080 and 2 is 40123.
        m_keep.push_back(TcpListen("127.0.0.1", 21));
        m_keep.push_back(TcpListen("0.0.0.0", 8080));
        m_keep.push_back(TcpListen("127.0.0.2", 40123));
        Fd client = TcpConnect("127.0.0.1", 8080);
        Fd server = TcpAccept(m_keep[1]);
        m_keep.push_back(std::move(client));
        m_keep.push_back(std::move(server));
        // The client closes: it stays in FIN_WAIT2, the accepted end in CLOSE_WAIT.
        Fd halfClient = TcpConnect("127.0.0.1", 21);
        // The accepted end stays open in m_keep; closing it would let the client move on from
        // FIN_WAIT2.
        m_keep.push_back(TcpAccept(m_keep[0]));
        // The accepting side closes first and ends in TIME_WAIT.
        Fd waitClient = TcpConnect("127.0.0.2", 40123);
        Fd waitServer = TcpAccept(m_keep[2]);
        m_keep.push_back(UdpBind("127.0.0.1", 53));
        m_keep.push_back(UdpBind("0.0.0.0", 5353));
        // All sockets are checked before the closes below, which leave their variables empty on
        // purpose.
        for (const Fd& fd : m_keep) {
            if (!fd.Valid())
                return false;
        }
        if (!halfClient.Valid() || !waitClient.Valid() || !waitServer.Valid())
            return false;
        halfClient = Fd();
        waitServer = Fd();
        // Gives the server's FIN time to arrive before the client closes. If both closed at once,
        // the client's end could linger as well, and the count of eight TCP rows would no longer
        // hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waitClient = Fd();
        return true;
    }

    void WaitForTimeWait()
    {
        // Up to 100 tries with 20 ms between them, so about two seconds plus the time ss takes.
        for (int i = 0; i < 100; ++i) {
            const std::string out = m_ns->Exec({"ss", "-Htan4", "state", "time-wait"});
            if (!out.empty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // This failure is not fatal, so the test body still runs and its comparison shows which
        // sockets were there.
        ADD_FAILURE() << "no TIME_WAIT socket appeared";
    }

    // Runs the real program inside the namespace, where it sees just the sockets made here; status
    // receives its exit code.
    std::string Report(const std::vector<std::string>& options, int& status)
    {
        std::vector<std::string> argv = {CORVALE_BINARY, "--report", "connections"};
        argv.insert(argv.end(), options.begin(), options.end());
        return m_ns->Exec(argv, &status);
    }

    std::unique_ptr<NetnsFixture> m_ns;
    // Declared after m_ns, so the sockets are closed before the namespace fixture is destroyed.
    std::vector<Fd> m_keep;
};

TEST_F(CommandLineNetns, ReportListsWhatSsListsInTableOrder)
{
    int status = -1;
    const std::vector<std::string> lines = Lines(Report({}, status));
    ASSERT_EQ(status, 0);
    const std::vector<SsRow> tcp = ReadSs(*m_ns, "tan4");
    const std::vector<SsRow> udp = ReadSs(*m_ns, "uan4");

    // The date depends on the clock, so a placeholder stands in both lists and IsGeneratedLine
    // checks the real line's form.
    std::vector<std::string> expected = {"", "Report: Connections", "(date)", "", kColumnLine};
    for (const SsRow& row : tcp)
        expected.push_back(ExpectedLine(row, false));
    for (const SsRow& row : udp)
        expected.push_back(ExpectedLine(row, true));

    // Stops the test before lines[2] is used on output that is too short.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(IsGeneratedLine(lines[2])) << lines[2];
    std::vector<std::string> got = lines;
    got[2] = "(date)";
    EXPECT_EQ(got, expected);

    // Every state that was made is there.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    for (const char* state : {"LISTEN", "ESTABLISHED", "CLOSE_WAIT", "FIN_WAIT2", "TIME_WAIT"})
        EXPECT_NE(text.find(state), std::string::npos) << state << " missing in\n" << text;
    // Three listeners, two ESTABLISHED ends, and one each of FIN_WAIT2, CLOSE_WAIT and TIME_WAIT.
    // The fixed counts also catch the case where both programs list too little and still agree.
    EXPECT_EQ(tcp.size(), 8u);
    EXPECT_EQ(udp.size(), 2u);
}

TEST_F(CommandLineNetns, OneProtocolAndServiceNames)
{
    int status = -1;
    const std::vector<std::string> tcpOnly = Lines(Report({"--tcp", "--convert"}, status));
    ASSERT_EQ(status, 0);
    const std::vector<SsRow> tcp = ReadSs(*m_ns, "tan4");
    ASSERT_EQ(tcpOnly.size(), 5 + tcp.size());
    // Port 21 has a service name, while 40123 below has none and must stay a number.
    EXPECT_NE(std::find(tcpOnly.begin(), tcpOnly.end(),
                        "     TCP,      127.0.0.1,          ftp,            N/A,          N/A,   LISTEN"),
              tcpOnly.end());
    EXPECT_NE(std::find(tcpOnly.begin(), tcpOnly.end(),
                        "     TCP,      127.0.0.2,        40123,            N/A,          N/A,   LISTEN"),
              tcpOnly.end());

    const std::vector<std::string> udpOnly = Lines(Report({"--udp", "--convert"}, status));
    ASSERT_EQ(status, 0);
    const std::vector<std::string> expectedUdp = {
        "     UDP,        0.0.0.0,         mdns,            N/A,          N/A,   LISTEN",
        "     UDP,      127.0.0.1,       domain,            N/A,          N/A,   LISTEN",
    };
    // Five heading lines and two sockets; the assert also keeps begin() + 5 within the vector.
    ASSERT_EQ(udpOnly.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(udpOnly.begin() + 5, udpOnly.end()), expectedUdp);
}

// Each JSON row as the text report writes its line (null as N/A), then inode, uid, user, bytes sent
// and received, pid and process ("-" where the row has no such field, null as "null").
constexpr const char* kConnectionsScript = R"(
import json, sys
doc = json.load(open(sys.argv[1], 'rb'))
assert doc['report'] == 'connections'
def text(v):
    return 'null' if v is None else str(v)
for r in doc['connections']:
    assert r['protocol'] in ('TCP', 'UDP') and r['family'] in ('IPv4', 'IPv6')
    assert type(r['localPort']) is int and type(r['inode']) is int
    assert (r['uid'] is None) == (r['user'] is None)
    assert r['uid'] is None or (type(r['uid']) is int and type(r['user']) is str)
    assert type(r['state']) is str and type(r['localAddress']) is str
    assert (r['remoteAddress'] is None) == (r['remotePort'] is None)
    assert r['remotePort'] is None or type(r['remotePort']) is int
    for k in ('bytesSent', 'bytesReceived'):
        assert r[k] is None or type(r[k]) is int
    assert r['protocol'] == 'TCP' or r[k] is None
    assert ('pid' in r) == ('process' in r)
    assert r.get('pid') is None or type(r['pid']) is int
    ends = [r['localAddress'], str(r['localPort']),
            'N/A' if r['remoteAddress'] is None else r['remoteAddress'],
            'N/A' if r['remotePort'] is None else str(r['remotePort'])]
    line = '%8s, %14s, %12s, %14s, %12s, %8s' % tuple([r['protocol']] + ends + [r['state']])
    extra = [text(r['inode']), text(r['uid']), text(r['user']), text(r['bytesSent']), text(r['bytesReceived']),
             text(r['pid']) if 'pid' in r else '-', text(r['process']) if 'process' in r else '-']
    print(line + '\t' + '\t'.join(extra))
)";

struct JsonRow
{
    std::string line; // as the text report writes it
    std::vector<std::string> extra;
};

std::vector<JsonRow> JsonRows(const std::string& document)
{
    int status = -1;
    const std::string out = JsonLines(document, kConnectionsScript, status);
    EXPECT_EQ(status, 0) << document;
    std::vector<JsonRow> rows;
    for (const std::string& line : Lines(out)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        if (fields.size() != 8) {
            ADD_FAILURE() << line;
            continue;
        }
        rows.push_back({fields[0], std::vector<std::string>(fields.begin() + 1, fields.end())});
    }
    return rows;
}

// The inode of each socket as `ss -e` shows it, keyed by its line in the text report's form.
uint64_t SsInode(const std::string& ssLine)
{
    const size_t at = ssLine.find(" ino:");
    return at == std::string::npos ? 0 : std::stoull(ssLine.substr(at + 5));
}

// The JSON report holds the text report's rows in its order, with the kernel's inode and uid for
// each socket, root's name, and TCP byte counts where the kernel keeps them. A time-wait socket's
// uid 0 is the kernel's, not an owner's: it has no uid and no user.
TEST_F(CommandLineNetns, JsonRowsAreTheTextReportsRows)
{
    for (const std::vector<std::string>& choice : {std::vector<std::string>{}, {"--tcp"}, {"--udp"}}) {
        int status = -1;
        std::vector<std::string> textOptions = choice;
        const std::vector<std::string> text = Lines(Report(textOptions, status));
        ASSERT_EQ(status, 0);
        std::vector<std::string> jsonOptions = choice;
        jsonOptions.push_back("--json");
        const std::string document = Report(jsonOptions, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 1) << "one document, one line";
        const std::vector<JsonRow> rows = JsonRows(document);
        ASSERT_GE(text.size(), 5u);
        ASSERT_EQ(rows.size(), text.size() - 5) << document;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].line, text[i + 5]);
            const bool timeWait = rows[i].line.ends_with("TIME_WAIT");
            EXPECT_EQ(rows[i].extra[1], timeWait ? "null" : "0") << rows[i].line;    // the test runs as root
            EXPECT_EQ(rows[i].extra[2], timeWait ? "null" : "root") << rows[i].line; // its name
            EXPECT_EQ(rows[i].extra[5], "-") << "no owner without --process";
            const bool tcp = rows[i].line.find("TCP,") != std::string::npos;
            // The closed ends (time-wait, the orphaned FIN_WAIT2) have no inode and no counts; every
            // other TCP socket has both.
            const bool closed = rows[i].line.ends_with("TIME_WAIT") || rows[i].line.ends_with("FIN_WAIT2");
            EXPECT_EQ(rows[i].extra[0] == "0", closed) << rows[i].line;
            EXPECT_EQ(rows[i].extra[3] == "null", !tcp || closed) << rows[i].line;
        }
    }

    // The inodes are the kernel's: the same set as ss -e lists.
    int status = -1;
    std::vector<uint64_t> expected;
    for (const char* flags : {"-Htane4", "-Huane4"}) {
        for (const std::string& line : Lines(m_ns->Exec({"ss", flags}, &status)))
            expected.push_back(SsInode(line));
    }
    std::vector<uint64_t> got;
    for (const JsonRow& row : JsonRows(Report({"--json"}, status)))
        got.push_back(std::stoull(row.extra[0]));
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// A connection that carried a known number of bytes shows them at both ends: the sender's count is
// what the peer acknowledged, its SYN included (as ss -ti shows bytes_acked), the receiver's what came.
TEST_F(CommandLineNetns, JsonTrafficCountsTheBytesSent)
{
    constexpr size_t kBytes = 1000;
    const std::string data(kBytes, 'x');
    // m_keep[3] is the client of the connection to port 8080, m_keep[4] its accepted end.
    ASSERT_EQ(write(m_keep[3].Get(), data.data(), data.size()), ssize_t(kBytes));
    std::string sent, received;
    for (int i = 0; i < 100 && received != std::to_string(kBytes); ++i) {
        int status = -1;
        for (const JsonRow& row : JsonRows(Report({"--json", "--tcp"}, status))) {
            if (!row.line.ends_with("ESTABLISHED"))
                continue;
            if (row.line.ends_with(" 8080, ESTABLISHED")) // the client: its remote port
                sent = row.extra[3];
            else
                received = row.extra[4];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent, std::to_string(kBytes + 1));
    EXPECT_EQ(received, std::to_string(kBytes));
}

// The sockets opened here belong to this process: --process names it with its pid and comm.
TEST_F(CommandLineNetns, ProcessNamesTheTestAsTheListenersOwner)
{
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    int status = -1;
    const std::vector<JsonRow> rows = JsonRows(Report({"--json", "--process"}, status));
    ASSERT_EQ(status, 0);
    const std::string listener =
        "     TCP,      127.0.0.1,           21,            N/A,          N/A,   LISTEN";
    const std::string udp = "     UDP,        0.0.0.0,         5353,            N/A,          N/A,   LISTEN";
    size_t found = 0;
    for (const JsonRow& row : rows) {
        if (row.line == listener || row.line == udp) {
            ++found;
            EXPECT_EQ(row.extra[5], std::to_string(getpid())) << row.line;
            EXPECT_EQ(row.extra[6], comm) << row.line;
        }
        // A time-wait socket has no descriptor, so no process.
        if (row.line.ends_with("TIME_WAIT")) {
            EXPECT_EQ(row.extra[5], "null");
        }
    }
    EXPECT_EQ(found, 2u);
}

// The system report's rows as JSON: the text lines, the number null where the text leaves it empty.
TEST_F(CommandLineNetns, SystemJsonRowsAreTheTextReportsLines)
{
    constexpr const char* kScript = R"(
import json, sys
doc = json.load(open(sys.argv[1], 'rb'))
assert doc['report'] == 'system' and doc['failures'] == []
for r in doc['rows']:
    assert r['number'] is None or type(r['number']) is int
    assert all(type(r[k]) is str for k in ('section', 'description', 'value'))
    print('%s\t%s\t%s\t%s' % (r['section'], '' if r['number'] is None else r['number'],
                              r['description'], r['value']))
)";
    int status = -1;
    const std::string text = m_ns->Exec({CORVALE_BINARY, "--report", "system"}, &status);
    ASSERT_EQ(status, 0);
    const std::string document = m_ns->Exec({CORVALE_BINARY, "--report", "system", "--json"}, &status);
    ASSERT_EQ(status, 0);
    const std::string lines = JsonLines(document, kScript, status);
    ASSERT_EQ(status, 0) << document;
    EXPECT_EQ(lines, text);
    EXPECT_NE(text, "");
}

TEST(CommandLineBinary, ExitCodesOfTheProgram)
{
    int status = -1;
    EXPECT_EQ(NetnsFixture::Run({CORVALE_BINARY, "--version"}, &status), "corvale " CORVALE_VERSION "\n");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(NetnsFixture::Run({CORVALE_BINARY, "--help"}, &status).starts_with("Usage: corvale"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(NetnsFixture::Run({CORVALE_BINARY, "--report", "connections", "--tcp", "--udp"}, &status), "");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(NetnsFixture::Run({CORVALE_BINARY, "--frobnicate"}, &status), "");
    EXPECT_EQ(status, 2);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--json"},
                                                 {"--report", "connections", "--process"},
                                                 {"--report", "system", "--json", "--process"},
                                                 {"--report", "connections", "--json", "--convert"}}) {
        std::vector<std::string> argv = {CORVALE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(NetnsFixture::Run(argv, &status), "") << args.back();
        EXPECT_EQ(status, 2) << args.back();
    }
}

TEST(CommandLineBinary, ReportNeedsNoDisplay)
{
    int status = -1;
    // env -i clears the whole environment, DISPLAY included, and only PATH is set again. This runs
    // outside the test namespace, where the sockets are unknown, so just the heading is compared.
    const std::string out = NetnsFixture::Run(
        {"env", "-i", "PATH=/usr/bin:/bin", CORVALE_BINARY, "--report", "connections"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.starts_with("\nReport: Connections\nGenerated on ")) << out;
}

} // namespace
} // namespace corvale::test
