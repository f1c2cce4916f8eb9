#include "core/conn/ConnReport.h"

#include "ReportTime.h"
#include "core/conn/AddressText.h"
#include "core/conn/PortNameCache.h"
#include "platform/ServicesFile.h"
#include "platform/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::kFixedNow;

constexpr const char* kColumnLine =
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status\n";

ConnKey Tcp(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort, uint32_t state)
{
    return ConnKey{InetAddr(local), NetPort(localPort), InetAddr(remote), NetPort(remotePort), state, 0};
}

ConnKey Udp(const char* local, uint16_t localPort)
{
    return ConnKey{InetAddr(local), NetPort(localPort), 0, 0, 2, 1};
}

// Collects the pieces handed to the output.
struct Pieces
{
    std::vector<std::string> pieces;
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

std::string Rows(const ConnSnapshot& snapshot, bool udp, bool convert, const RowFilter& passes = {})
{
    Pieces out;
    WriteRows(out.Out(), snapshot, udp, convert, passes);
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
    const std::vector<std::string> expected = {
        "\nReport: Connections\n", "Generated on ", test::kFixedDate, " at ",
        test::kFixedTime,          "\n\n",          kColumnLine,
    };
    EXPECT_EQ(out.pieces, expected);
}

TEST_F(ConnReportTest, HeaderDatesStayEnglishWhateverTheProcessLocale)
{
    const test::GermanLocale german;
    if (!german.active || !test::LocaleNamesDays())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
    Pieces out;
    WriteHeader(out.Out(), kFixedNow);
    ASSERT_EQ(out.pieces.size(), 7u);
    EXPECT_EQ(out.pieces[2], test::kFixedDate);
}

TEST_F(ConnReportTest, ListenRowOnPort135WithoutConversion)
{
    EXPECT_EQ(Rows({Tcp("0.0.0.0", 135, "0.0.0.0", 0, 2)}, false, false),
              "     TCP,        0.0.0.0,          135,            N/A,          N/A,   LISTEN\n");
}

TEST_F(ConnReportTest, RowsShowTheirOwnRemoteEndsAndTexts)
{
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
    const ConnSnapshot snapshot = {Tcp("10.0.0.1", 80, "10.0.0.9", 1234, 2),
                                   Tcp("10.0.0.1", 80, "10.0.0.9", 1234, 5),
                                   Tcp("10.0.0.1", 81, "10.0.0.9", 1235, 5)};
    std::vector<ConnKey> seen;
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
    const MibTcpTable tcp = {
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), 0, 0},
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), 0, 0},
        {MIB_TCP_STATE_LISTEN, lo, NetPort(80), InetAddr("10.0.0.1"), NetPort(9)}, // stale remote fields
        {MIB_TCP_STATE_ESTAB, lo, NetPort(80), lo, NetPort(50000)},
        {MIB_TCP_STATE_ESTAB, lo, NetPort(80), lo, NetPort(50000)},
    };
    const MibUdpTable udp = {{0, NetPort(53)}, {0, NetPort(53)}, {lo, NetPort(53)}, {0, NetPort(53)}};

    const ConnSnapshot tcpRows = ReportRows(tcp);
    ASSERT_EQ(tcpRows.size(), tcp.size());
    for (size_t i = 0; i < tcp.size(); ++i) {
        EXPECT_EQ(tcpRows[i].state, tcp[i].dwState) << i;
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

// The names of one table read come from one look at the services file: an edit shows after Clear,
// the next table read's, and not in the middle of a table.
TEST_F(ConnReportTest, ServiceNamesComeFromOneLookAtTheFilePerRead)
{
    test::TempDir dir;
    const auto path = dir.Path() / "services";
    test::WriteBytes(path, "ftp 21/tcp\nfsp 21/udp\nhttp 80/tcp www\n");
    ServicesFile file(path.string());
    PortNameCache names(file);
    char buffer[kDecimalTextSize];
    EXPECT_EQ(names.Name(21, false), "ftp");
    EXPECT_EQ(names.Name(21, true), "fsp");
    EXPECT_EQ(names.Text(80, false, buffer), "http");
    EXPECT_EQ(names.Text(80, true, buffer), "80");
    EXPECT_EQ(names.Name(65535, false), "65535");

    const auto replacement = dir.Path() / "services.new";
    test::WriteBytes(replacement, "ssh 21/tcp\n");
    std::filesystem::rename(replacement, path);
    EXPECT_EQ(names.Name(21, false), "ftp") << "within one read";
    names.Clear();
    EXPECT_EQ(names.Name(21, false), "ssh");
    EXPECT_EQ(names.Text(80, false, buffer), "80");
}

// A large table goes out whole, in order, in a few large pieces rather than one per line.
TEST_F(ConnReportTest, LargeTablesGoOutInFewPieces)
{
    ConnSnapshot snapshot;
    std::string expected;
    for (uint32_t i = 0; i < 100000; ++i) {
        const uint16_t port = uint16_t(1024 + i % 60000);
        const uint32_t third = i / 250;
        const uint32_t fourth = i % 250;
        const std::string remote = "10.0." + std::to_string(third % 256) + "." + std::to_string(fourth);
        snapshot.push_back(Tcp("192.168.0.1", port, remote.c_str(), 443, 5));
        char line[128];
        std::snprintf(line, sizeof line, "%8s, %14s, %12u, %14s, %12s, %8s\n", "TCP", "192.168.0.1",
                      unsigned(port), remote.c_str(), "443", "ESTABLISHED");
        expected += line;
    }
    Pieces out;
    WriteRows(out.Out(), snapshot, false, false, {});
    EXPECT_EQ(out.Text(), expected);
    EXPECT_LE(out.pieces.size(), expected.size() / 65536 + 1);
}

} // namespace
} // namespace corvale
