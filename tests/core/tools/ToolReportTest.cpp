// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolReport.h"

#include "core/conn/AddressText.h"
#include "core/conn/ReportTime.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvale {
namespace {

using test::kFixedNow;

// Checks the ping and trace reports against golden files and the saving of a report to disk.
// Reply, Timeout and Failure each start from a bare request row and set one outcome on it; lists
// of such rows and a heading go to the report functions with a fixed time. The golden tests
// compare the result byte for byte, while smaller tests cover unescaped text, the file dialog's
// choices, replacing a file and a failed save.
std::string Golden(const std::string& name)
{
    std::string text;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failed read the comparison still runs on whatever text holds.
    EXPECT_EQ(ReadRegularFile(std::string(CORVALE_TEST_DATA) + "/tools/" + name, text), 0) << name;
    return text;
}

// The index counts from 0 but the report from 1: index 0 is printed as "#1". An empty name stands
// for a host without one.
ToolRow Reply(size_t index, const char* source, const char* name, uint8_t type, uint8_t code, uint32_t ms)
{
    ToolRow row = RequestRow(index);
    SetReply(row, AddressFromText(source), name, type, code, ms);
    return row;
}

ToolRow Timeout(size_t index)
{
    ToolRow row = RequestRow(index);
    SetTimeout(row);
    return row;
}

ToolRow Failure(size_t index, const char* message)
{
    ToolRow row = RequestRow(index);
    SetFailure(row, message);
    return row;
}

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kUnreachable = 3;
// This is a code under type 3, not a type of its own; the types are 0, 3 and 11.
constexpr uint8_t kHostUnreachable = 1;
constexpr uint8_t kTimeExceeded = 11;

// A ping run with names looked up: the target answers, a time-out, an answer from another host
// without a name, a request whose answer was not recognised, and a send failure.
const std::vector<ToolRow> kPingRows = {
    Reply(0, "192.0.2.10", "gw.example.net", kEchoReply, 0, 3),
    Timeout(1),
    Reply(2, "198.51.100.7", "", kUnreachable, kHostUnreachable, 12),
    RequestRow(3),
    Failure(4, "SendEcho failed. Error: 101"),
};
// The last field is the data size, printed as "with 56 bytes of data".
const PingReportHeading kPingHeading = {AddressFromText("192.0.2.10"), "gw.example.net", 56};

// A trace with names looked up: a named router, a time-out, a router without a name, the target.
const std::vector<ToolRow> kTracerRows = {
    Reply(0, "10.0.0.1", "router1.lan", kTimeExceeded, 0, 1),
    Timeout(1),
    Reply(2, "10.1.0.1", "", kTimeExceeded, 0, 5),
    Reply(3, "203.0.113.5", "host.example", kEchoReply, 0, 9),
};
const TracerReportHeading kTracerHeading = {AddressFromText("203.0.113.5"), 30, true};

struct GoldenCase
{
    const char* name; // the golden file
    // A function and not a finished string, so that the report is built inside the test, after
    // SetUp has set the time zone. Built in the table it would use the zone of the machine.
    std::function<std::string()> report;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolReportGolden : public testing::TestWithParam<GoldenCase>
{
protected:
    // Needed with the fixed time: the time's text must not depend on where the tests run.
    void SetUp() override { test::UseUtc(); }
};

TEST_P(ToolReportGolden, MatchesByteForByte)
{
    // Line ends count too: the reports use \r\n, so an editor that converts them in a golden text
    // file breaks the match.
    EXPECT_EQ(GetParam().report(), Golden(GetParam().name));
}

const GoldenCase kGoldenCases[] = {
    {"ping.txt", [] { return PingTextReport(kPingHeading, kPingRows, kFixedNow); }},
    {"ping.htm", [] { return PingHtmlReport(kPingHeading, kPingRows, kFixedNow); }},
    {"tracer.txt", [] { return TracerTextReport(kTracerHeading, kTracerRows, kFixedNow); }},
    {"tracer.htm", [] { return TracerHtmlReport(kTracerHeading, kTracerRows, kFixedNow); }},
    // Started without DNS resolving: no name in the heading nor in the rows.
    {"ping_nodns.txt",
     [] {
         // Also the lower edge: a reply after 0 ms and a request with 0 bytes of data.
         const std::vector<ToolRow> rows = {Reply(0, "192.0.2.10", "", kEchoReply, 0, 0), Timeout(1)};
         return PingTextReport({AddressFromText("192.0.2.10"), "", 0}, rows, kFixedNow);
     }},
    {"tracer_nodns.txt",
     [] {
         const std::vector<ToolRow> rows = {Reply(0, "10.0.0.1", "", kTimeExceeded, 0, 1)};
         return TracerTextReport({AddressFromText("203.0.113.5"), 1, false}, rows, kFixedNow);
     }},
    // Empty lists: the heading alone, and the HTML table's headings.
    {"ping_empty.txt",
     [] {
         return PingTextReport({AddressFromText("192.0.2.10"), "gw.example.net", 1500}, {}, kFixedNow);
     }},
    {"tracer_empty.htm",
     [] {
         return TracerHtmlReport({AddressFromText("2001:db8::5"), 128, true}, {}, kFixedNow);
     }},
    // IPv6 target and answers, the longest address text whole.
    {"ping_ipv6.txt",
     [] {
         // The answers carry ICMPv4 types and codes though the addresses are IPv6. The second
         // source has eight non-zero groups, so nothing in it can be shortened to "::".
         const std::vector<ToolRow> rows = {
             Reply(0, "2001:db8::10", "v6.example.net", kEchoReply, 0, 2),
             Reply(1, "2001:db8:ffff:1:2:3:4:5", "", kUnreachable, kHostUnreachable, 7),
         };
         return PingTextReport({AddressFromText("2001:db8::10"), "v6.example.net", 56}, rows, kFixedNow);
     }},
    // Names from reverse look-ups holding markup: escaped in the heading and the rows.
    {"ping_escape.htm",
     [] {
         // The name ends in a ready-made entity. To show it literally its "&" has to be escaped as
         // well, so text that looks escaped gets no exception.
         const std::vector<ToolRow> rows = {
             Reply(0, "192.0.2.10", "<script>alert(\"x\")</script>&amp;", kEchoReply, 0, 3)};
         return PingHtmlReport({AddressFromText("192.0.2.10"), "a<b> & \"c\" 'd'", 56}, rows, kFixedNow);
     }},
};

INSTANTIATE_TEST_SUITE_P(Reports, ToolReportGolden, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "ping.txt" becomes "ping_txt". The results must stay unique: a
                             // golden file named "ping_txt" would clash with it.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

// The text report is no markup: names go in as they are.
TEST(ToolReport, TextKeepsMarkupOfNames)
{
    // A plain TEST has no fixture to set the zone, so it is set here before the report is built.
    test::UseUtc();
    const std::vector<ToolRow> rows = {Reply(0, "192.0.2.10", "<b>&", kEchoReply, 0, 3)};
    const std::string report = PingTextReport({AddressFromText("192.0.2.10"), "a<b>", 56}, rows, kFixedNow);
    EXPECT_NE(report.find("Pinging 192.0.2.10 [a<b>] with 56 bytes of data:\r\n"), std::string::npos);
    EXPECT_NE(report.find("#1\t192.0.2.10 [<b>&]:\tEcho reply, 3 ms\r\n"), std::string::npos);
}

TEST(ToolReport, FileChoices)
{
    const struct
    {
        ToolReportKind kind;
        // A filter is a row of label and pattern pairs split by "|" and closed by "||"; each of
        // these holds two pairs, the report's own type first.
        std::string extension, name, filter;
    } cases[] = {
        {ToolReportKind::PingText, "txt", "PingReport", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
        {ToolReportKind::PingHtml, "htm", "PingReport", "HTML files (*.htm)|*.htm|All files (*.*)|*.*||"},
        {ToolReportKind::TracerText, "txt", "TraceReport", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
        {ToolReportKind::TracerHtml, "htm", "TracerReport", "HTML files (*.htm)|*.htm|All files (*.*)|*.*||"},
    };
    for (const auto& c : cases) {
        const ReportFileChoice& choice = ReportFileChoiceFor(c.kind);
        EXPECT_EQ(choice.extension, c.extension);
        EXPECT_EQ(choice.defaultName, c.name);
        EXPECT_EQ(choice.filter, c.filter);
    }
}

class ToolReportFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which TearDown deletes whole.
        m_dir = std::filesystem::temp_directory_path() / ("corvale-toolreport-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

// An existing, longer file is replaced whole, without a question and without a tail of the old.
TEST_F(ToolReportFile, ReplacesExistingFile)
{
    const std::string path = m_dir / "PingReport.txt";
    // 4096 old bytes against 14 new ones: writing over the start without cutting the file would
    // leave 4082 of the old.
    ASSERT_EQ(WriteFileAtomically(path, std::string(4096, 'x')), 0);
    const std::string report = "Report: Ping\r\n";
    ASSERT_EQ(SaveToolReport(path, report), 0);
    std::string onDisk;
    ASSERT_EQ(ReadRegularFile(path, onDisk), 0);
    EXPECT_EQ(onDisk, report);
}

TEST_F(ToolReportFile, FailureNamesTheSystemError)
{
    // SetUp does not create "missing", so the save fails for want of a parent directory, and
    // SaveToolReport must not create one.
    const std::string path = m_dir / "missing" / "PingReport.txt";
    const int error = SaveToolReport(path, "Report: Ping\r\n");
    // The result is the errno value itself, 0 for success, which ReportFailureMessage then turns
    // into the system's text.
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReportFailureMessage(error), "File operation failed:\nNo such file or directory");
}

} // namespace
} // namespace corvale
