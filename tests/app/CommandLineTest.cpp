/*
 * Checks the command line from its arguments to its output: parsing into options, the exact report
 * text, and the exit code with what goes to each stream. Args builds an argv and parses it. The
 * fixture's fake tables then feed either WriteConnectionsReport, with a fixed time so that whole
 * texts can be compared, or RunCommandLine, whose output is caught in temporary files.
 */
#include "app/CommandLine.h"

#include "conn/ReportTime.h"
#include "fakes/FakeIpHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;

struct Args
{
    std::vector<const char*> argv;
    // Puts the program name in argv[0], so a case lists just its real arguments. Only the pointers
    // are stored, so the strings must outlive the Args, as literals do.
    Args(std::initializer_list<const char*> args) : argv{"corvale"} { argv.insert(argv.end(), args); }
    CommandLineOptions Parse() const { return ParseCommandLine(int(argv.size()), argv.data()); }
};

TEST(CommandLine, ArgumentsChooseTheAction)
{
    using A = CommandLineOptions;
    struct Case
    {
        Args args;
        A::Action action;
        // A case that leaves these three out expects both protocols and no conversion. They are
        // compared for Report cases alone.
        bool tcp = true;
        bool udp = true;
        bool convert = false;
    } cases[] = {
        {{}, A::Gui},
        {{"--help"}, A::Help},
        {{"--version"}, A::Version},
        {{"--report", "connections"}, A::Report},
        {{"--report=connections"}, A::Report},
        {{"--report", "connections", "--tcp"}, A::Report, true, false},
        {{"--udp", "--report", "connections"}, A::Report, false, true},
        {{"--report", "connections", "--convert", "--tcp", "--tcp"}, A::Report, true, false, true},
        {{"--report"}, A::Invalid},
        {{"--report", "statistics"}, A::Invalid},
        {{"--report="}, A::Invalid},
        {{"--tcp"}, A::Invalid},
        {{"--convert"}, A::Invalid},
        {{"--report", "connections", "--tcp", "--udp"}, A::Invalid},
        {{"--report", "connections", "extra"}, A::Invalid},
        {{"--help", "--version"}, A::Invalid},
        {{"-h"}, A::Invalid},
        {{""}, A::Invalid},
    };
    for (const Case& c : cases) {
        std::string name;
        // Starts at 1 to leave the program name out of the failure label.
        for (size_t i = 1; i < c.args.argv.size(); ++i)
            name += std::string(c.args.argv[i]) + " ";
        const CommandLineOptions options = c.args.Parse();
        EXPECT_EQ(options.action, c.action) << name;
        if (c.action == A::Report) {
            EXPECT_EQ(options.tcp, c.tcp) << name;
            EXPECT_EQ(options.udp, c.udp) << name;
            EXPECT_EQ(options.convert, c.convert) << name;
        }
        if (c.action == A::Invalid) {
            // A refused command line must also say why, since RunCommandLine prints a message for
            // it.
            EXPECT_FALSE(options.error.empty()) << name;
        }
    }
}

class CommandLineReport : public ::testing::Test
{
protected:
    // The expected header holds a fixed time of day, so the zone is set before the suite's first
    // test.
    static void SetUpTestSuite() { test::UseUtc(); }
    void SetUp() override
    {
        // 10.0.0.1 and 10.0.0.2 in network order, written byte by byte.
        const unsigned char a[4] = {10, 0, 0, 1};
        const unsigned char b[4] = {10, 0, 0, 2};
        std::memcpy(&m_a, a, 4);
        std::memcpy(&m_b, b, 4);
        m_ip.SetTcp({{2, 0, Port(135), 0, 0}, {5, m_a, Port(49152), m_b, Port(21)}});
        m_ip.SetUdp({{m_a, Port(53)}});
    }
    // Swaps the two bytes, so that 135 (0x0087) becomes 0x8700, which a little-endian machine
    // stores as 00 87, the network order that the tables use.
    static uint32_t Port(uint16_t port) { return uint32_t((port >> 8) | ((port & 0xFF) << 8)); }

    int Report(const CommandLineOptions& options, std::string& text, std::string& error,
               int* pieces = nullptr)
    {
        int count = 0;
        const int rc = WriteConnectionsReport(
            m_ip, options, test::kFixedNow,
            [&](const std::string& piece) {
                // Appends without clearing, so a test that compares the text of a second report
                // must empty it first.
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

constexpr const char* kHeader =
    "\nReport: Connections\n"
    "Generated on Tuesday, November 14, 2023 at 22:13:20\n\n"
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status\n";
// The column widths are minimums: ESTABLISHED is longer than its column and is written whole. A
// listener has no peer, so both remote columns say N/A.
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
    // The fixture's rows are already in sorted order, so the text alone would not reveal an
    // unsorted read; the flag does.
    EXPECT_TRUE(m_ip.lastSorted);
    EXPECT_TRUE(error.empty());
}

TEST_F(CommandLineReport, ProtocolChoiceAndConversion)
{
    std::string text, error;
    ASSERT_EQ(Report(Args{"--report", "connections", "--udp"}.Parse(), text, error), 0);
    EXPECT_EQ(text, std::string(kHeader) + kUdpRows);
    // Leaving TCP out must skip reading its table, not just printing its rows.
    EXPECT_EQ(m_ip.tcpReads, 0);

    text.clear();
    ASSERT_EQ(Report(Args{"--report", "connections", "--tcp", "--convert"}.Parse(), text, error), 0);
    // With conversion, 135 and 21 become service names, while 49152 has none and stays a number.
    EXPECT_EQ(text,
              std::string(kHeader) +
                  "     TCP,        0.0.0.0,        epmap,            N/A,          N/A,   LISTEN\n"
                  "     TCP,       10.0.0.1,        49152,       10.0.0.2,          ftp, ESTABLISHED\n");
    EXPECT_EQ(m_ip.udpReads, 1); // only the first report read it
}

TEST_F(CommandLineReport, AFailedReadWritesNothingAndSaysWhy)
{
    // TCP still reads well here, so zero pieces shows that both tables are read before the header
    // or any row is written.
    m_ip.SetUdp({}, EACCES);
    std::string text, error;
    int pieces = 0;
    EXPECT_EQ(Report(Args{"--report", "connections"}.Parse(), text, error, &pieces), EACCES);
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(error, "corvale: reading the UDP table failed: Permission denied\n");

    // Both reads would now fail with different codes; the TCP error is the one that must come
    // back.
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
    // Closing a tmpfile stream also deletes its file.
    ~Streams()
    {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string Contents(std::FILE* file)
    {
        // The same stream was just written to, and C requires a flush or a reposition before
        // reading from it.
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[4096];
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
        // An unknown argument spoils an otherwise good report command: nothing reaches standard
        // output, and the message and usage go to the error stream.
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections", "--bogus"}.Parse(), m_ip, s.out, s.err),
                  kExitUsage);
        EXPECT_EQ(Streams::Contents(s.out), "");
        EXPECT_EQ(Streams::Contents(s.err), "corvale: unknown argument '--bogus'\n" + UsageText());
    }
    {
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections"}.Parse(), m_ip, s.out, s.err), kExitOk);
        const std::string out = Streams::Contents(s.out);
        // RunCommandLine is given no time, so the date is left out of the comparison and only the
        // text around it is checked.
        EXPECT_TRUE(out.starts_with("\nReport: Connections\nGenerated on ")) << out;
        EXPECT_TRUE(out.ends_with(std::string(kTcpRows) + kUdpRows)) << out;
        EXPECT_EQ(Streams::Contents(s.err), "");
    }
    {
        // This changes the fixture's table for the rest of the test, so the block must stay after
        // the successful report.
        m_ip.SetTcp({}, ENOMEM);
        Streams s;
        EXPECT_EQ(RunCommandLine(Args{"--report", "connections"}.Parse(), m_ip, s.out, s.err), kExitFailure);
        EXPECT_EQ(Streams::Contents(s.out), "");
        EXPECT_EQ(Streams::Contents(s.err),
                  "corvale: reading the TCP table failed: Cannot allocate memory\n");
    }
}

TEST_F(CommandLineReport, AFailedWriteIsReported)
{
    // This device opens normally but fails each write with ENOSPC. A report this short can sit in
    // the stdio buffer, so the error may not show until a flush, and RunCommandLine must notice it
    // there too.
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
