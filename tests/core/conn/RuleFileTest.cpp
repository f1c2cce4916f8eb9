// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/RuleFile.h"

#include "ReportTime.h"
#include "core/conn/AddressText.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedChild.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {
namespace {

using test::kFixedNow;

// Checks rule lists as text in both directions: FormatRules and ParseRules work on strings, then
// WriteRules and ReadRules go through real files. Tests state a rule as RuleFields, which Rule
// turns into a ConnRule, so written and read lists compare with ==, and Describe prints a rule
// when they differ. FormatRules is given the fixed time kFixedNow and the suite sets the zone to
// UTC first, so the header is a known constant. WriteRules takes no time, so the disk tests match
// only the header text around the date. Work that could hang or must be killed runs in a child
// process.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Holds no "; ", so ParseRules skips these lines when a written list is read back. Tests also use
// its length to cut the header off and compare only the rule lines.
const std::string kMonitorHeader = "List: Monitor\r\n"
                                   "Generated on Tuesday, November 14, 2023 at 22:13:20 by Corvale\r\n"
                                   "\r\n";

uint32_t Addr(const char* dotted)
{
    return InetAddr(dotted);
}

// "!" for the all-ones value of a malformed address; IPv6 texts as AddressFromText reads them.
IpAddress AddrOf(const char* text)
{
    // The all-ones value is an IPv4 address even when the malformed text looks like IPv6, so
    // 2001:db8::1::2 is expected as 255.255.255.255.
    return text[0] == '!' ? IpAddress::V4(kNone) : AddressFromText(text);
}

// A rule from the fields that differ from the default rule.
struct RuleFields
{
    // The tests name these fields with designated initializers, which must follow the declaration
    // order, so moving a field here breaks the cases that use it.
    int32_t protocol = RuleAny;
    const char* localAddr = nullptr;
    // -1 means unset because 0 is a real port: .localPort = 0 sets the use flag and is written as
    // "0", while -1 is written as "*".
    int localPort = -1;
    const char* remoteAddr = nullptr;
    int remotePort = -1;
    // 64 bits wide, so that -1 for unset fits beside the whole uint32_t range. State 0 is a set
    // state and is written as N/A.
    int64_t state = -1;
    int32_t action = ActionAlarm;
};

// Sets a value only together with its use flag. A test that needs a value without its flag has to
// fill a ConnRule by hand.
ConnRule Rule(const RuleFields& fields)
{
    ConnRule rule;
    rule.protocol = fields.protocol;
    if (fields.localAddr) {
        rule.useLocalAddr = true;
        // Goes through the setter because the address may be of either family; the plain localAddr
        // member takes a 32-bit value.
        SetRuleLocalAddress(rule, AddrOf(fields.localAddr));
    }
    if (fields.localPort >= 0) {
        rule.useLocalPort = true;
        // Ports are kept in the form NetPort gives, which HostPort turns back for printing.
        // Comparing a rule with a bare port number would fail.
        rule.localPort = NetPort(uint16_t(fields.localPort));
    }
    if (fields.remoteAddr) {
        rule.useRemoteAddr = true;
        SetRuleRemoteAddress(rule, AddrOf(fields.remoteAddr));
    }
    if (fields.remotePort >= 0) {
        rule.useRemotePort = true;
        rule.remotePort = NetPort(uint16_t(fields.remotePort));
    }
    if (fields.state >= 0) {
        rule.useState = true;
        rule.state = uint32_t(fields.state);
    }
    rule.action = fields.action;
    return rule;
}

// Prints values even when their flag is 0, so a mismatch in an unused value still shows. "lp 1:53"
// is local port 53 in use, and "lp 0:" starts a port that is not.
std::string Describe(const ConnRule& r)
{
    std::ostringstream s;
    s << "{proto " << r.protocol << ", la " << r.useLocalAddr << ":" << AddressText(RuleLocalAddress(r))
      << ", lp " << r.useLocalPort << ":" << HostPort(r.localPort) << ", ra " << r.useRemoteAddr << ":"
      << AddressText(RuleRemoteAddress(r)) << ", rp " << r.useRemotePort << ":" << HostPort(r.remotePort)
      << ", st " << r.useState << ":" << r.state << ", act " << r.action << "}";
    return s.str();
}

class RuleFileTest : public ::testing::Test
{
protected:
    // Runs once before the first test of a suite and is inherited by RuleFileOnDisk. Without it
    // the hour, and near midnight the day, in the header would depend on the machine's zone.
    static void SetUpTestSuite() { test::UseUtc(); }
};

TEST_F(RuleFileTest, MonitorFileWithTheDocumentedRuleIsWrittenByteForByte)
{
    const ConnRuleList list = {
        Rule({.protocol = RuleTcp, .localPort = 80, .state = 5, .action = ActionClose})};
    // The "; " after the action belongs to the format: the reader takes an action without it as
    // missing, so a line ending in "Alarm" would come back as Close.
    EXPECT_EQ(FormatRules(list, true, kFixedNow),
              kMonitorHeader + "TCP; *; 80; *; *; ESTABLISHED; Close; \r\n");
}

TEST_F(RuleFileTest, FilterFileHeaderAndEmptyList)
{
    // An empty list still gives the full header with its blank line. The second argument picks the
    // word Filter or Monitor and is the only trace of the list's kind.
    EXPECT_EQ(FormatRules({}, false, kFixedNow),
              "List: Filter\r\nGenerated on Tuesday, November 14, 2023 at 22:13:20 by Corvale\r\n\r\n");
}

TEST_F(RuleFileTest, DatesStayEnglishWhateverTheProcessLocale)
{
    // The destructor puts the classic locale back on each way out, the skip included, so later
    // tests are not run in German.
    const test::GermanLocale german;
    // Two conditions, because a locale that loads but leaves strftime in English would let the
    // comparison below pass without testing anything.
    if (!german.active || !test::LocaleNamesDays())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
    EXPECT_EQ(FormatRules({}, true, kFixedNow), kMonitorHeader);
}

TEST_F(RuleFileTest, EachFieldIsWrittenAsItsUseFlagSays)
{
    struct Case
    {
        RuleFields rule;
        // The expected line without its CRLF, which the loop adds.
        const char* line;
    } cases[] = {
        {{}, "ANY; *; *; *; *; *; Alarm; "},
        {{.protocol = RuleUdp, .localAddr = "10.0.0.1", .localPort = 53},
         "UDP; 10.0.0.1; 53; *; *; *; Alarm; "},
        {{.protocol = RuleTcp,
          .localAddr = "0.0.0.0",
          .localPort = 0,
          .remoteAddr = "192.168.200.254",
          .remotePort = 65535,
          .state = 2},
         "TCP; 0.0.0.0; 0; 192.168.200.254; 65535; LISTEN; Alarm; "},
        {{.state = 0}, "ANY; *; *; *; *; N/A; Alarm; "},
        {{.state = 12}, "ANY; *; *; *; *; DELETE_TCB; Alarm; "},
        {{.localAddr = "!"}, "ANY; 255.255.255.255; *; *; *; *; Alarm; "},
        {{.protocol = 7, .action = 5}, "ANY; *; *; *; *; *; Close; "},
        {{.action = -1}, "ANY; *; *; *; *; *; Close; "},
        // IPv6 addresses in their compressed text, in the same fields.
        {{.protocol = RuleTcp,
          .localAddr = "2001:0DB8:0:0:0:0:0:0001",
          .localPort = 443,
          .remoteAddr = "2001:db8:0:0:1:0:0:1",
          .state = 5},
         "TCP; 2001:db8::1; 443; 2001:db8::1:0:0:1; *; ESTABLISHED; Alarm; "},
        {{.protocol = RuleUdp, .localAddr = "::", .localPort = 53}, "UDP; ::; 53; *; *; *; Alarm; "},
        {{.localAddr = "::ffff:10.0.0.1", .remoteAddr = "10.0.0.1"},
         "ANY; ::ffff:10.0.0.1; *; 10.0.0.1; *; *; Alarm; "},
    };
    for (const Case& c : cases) {
        // One rule per call, so what follows the header is exactly that rule's line.
        const std::string text = FormatRules({Rule(c.rule)}, true, kFixedNow);
        EXPECT_EQ(text.substr(kMonitorHeader.size()), std::string(c.line) + "\r\n") << c.line;
    }
}

TEST_F(RuleFileTest, ValuesWithoutTheirFlagAreNotWritten)
{
    // Filled directly, since Rule would set the flags too. ANY and Alarm in the expected line come
    // from the defaults of ConnRule.
    ConnRule rule;
    rule.localAddr = Addr("1.2.3.4");
    rule.localPort = NetPort(99);
    rule.state = 5;
    EXPECT_EQ(FormatRules({rule}, true, kFixedNow).substr(kMonitorHeader.size()),
              "ANY; *; *; *; *; *; Alarm; \r\n");
}

// Fields left out of rule are expected unset, but the action then defaults to Alarm. A line whose
// action is missing or unknown must therefore name ActionClose.
struct ParseCase
{
    const char* line;
    RuleFields rule;
};

// Every line is read as the only rule line of a file.
TEST_F(RuleFileTest, RuleLinesAreReadFieldByField)
{
    // Ports keep their low 16 bits: 70000 becomes 70000 - 65536 = 4464, and -1 becomes 65535. An
    // unknown or empty state still sets the flag, with state 0, whereas an empty address or port
    // stays unset; only "*" leaves the state unset.
    const ParseCase cases[] = {
        {"UDP; *; 53; *; *; *; Close; ", {.protocol = RuleUdp, .localPort = 53, .action = ActionClose}},
        {"TCP; *; 80; *; *; ESTABLISHED; Close; ",
         {.protocol = RuleTcp, .localPort = 80, .state = 5, .action = ActionClose}},
        {"TCP; 10.0.0.1; 1024; 10.0.0.2; 8080; SYN_SENT; Alarm; ",
         {.protocol = RuleTcp,
          .localAddr = "10.0.0.1",
          .localPort = 1024,
          .remoteAddr = "10.0.0.2",
          .remotePort = 8080,
          .state = 3}},
        {"ANY; *; *; *; *; *; Alarm; ", {}},
        // Protocols compare exactly; anything else is any protocol.
        {"tcp; *; *; *; *; *; Alarm; ", {}},
        {" TCP; *; *; *; *; *; Alarm; ", {}},
        {"; *; *; *; *; *; Alarm; ", {}},
        // Fewer separators: missing addresses and ports unset, a missing state set to 0, a missing action
        // closes.
        {"TCP; 10.0.0.1; ",
         {.protocol = RuleTcp, .localAddr = "10.0.0.1", .state = 0, .action = ActionClose}},
        {"UDP; ", {.protocol = RuleUdp, .state = 0, .action = ActionClose}},
        {"UDP; *; 53; *; *; *; Alarm;", {.protocol = RuleUdp, .localPort = 53, .action = ActionClose}},
        {"UDP; *; 53; *; *; *; Alarm", {.protocol = RuleUdp, .localPort = 53, .action = ActionClose}},
        {"UDP; *; 53; *; *; *; Close;", {.protocol = RuleUdp, .localPort = 53, .action = ActionClose}},
        // Blanks are removed from values; "*" anywhere in a field leaves it unset.
        {"TCP;  1 0.0.0.9 ;  8 0 ; *; *;  LISTEN ;  Alarm ; ",
         {.protocol = RuleTcp, .localAddr = "10.0.0.9", .localPort = 80, .state = 2}},
        {"TCP; 10.*.0.1; 8*; *x; x*; LIS*TEN; Cl*ose; ", {.protocol = RuleTcp}},
        // Empty and N/A values stay unset, but a state field names a state or 0.
        {"ANY; N/A; N/A; N/A; N/A; N/A; Alarm; ", {.state = 0}},
        {"ANY; ;  ; ; ; ; Alarm; ", {.state = 0}},
        {"ANY; *; *; *; *; listen; Alarm; ", {.state = 0}},
        // Malformed values: the all-ones address, atoi's port, flags set.
        {"ANY; 300.1.2.3; abc; host; 12abc; *; Alarm; ",
         {.localAddr = "!", .localPort = 0, .remoteAddr = "!", .remotePort = 12}},
        {"ANY; *; 70000; *; -1; *; Alarm; ", {.localPort = 70000 & 0xFFFF, .remotePort = 0xFFFF}},
        {"ANY; *; 99999999999999999999; *; *; *; Alarm; ", {.localPort = 0xFFFF}},
        // IPv6 addresses, blanks removed as from any value; one that does not read as IPv6 is
        // malformed like any other address.
        {"TCP; 2001:DB8::1; 80; fe80::1; 8080; *; Alarm; ",
         {.protocol = RuleTcp,
          .localAddr = "2001:db8::1",
          .localPort = 80,
          .remoteAddr = "fe80::1",
          .remotePort = 8080}},
        {"ANY;  : : 1 ; *; ::ffff:192.0.2.1; *; *; Alarm; ",
         {.localAddr = "::1", .remoteAddr = "::ffff:192.0.2.1"}},
        {"ANY; 2001:db8::1::2; *; 1:2:3:4:5:6:7:8:9; *; *; Alarm; ", {.localAddr = "!", .remoteAddr = "!"}},
        {"ANY; :::; *; 2001:db8::1:; *; *; Alarm; ", {.localAddr = "!", .remoteAddr = "!"}},
        {"ANY; fe80::1%eth0; *; ::1/128; *; *; Alarm; ", {.localAddr = "!", .remoteAddr = "!"}},
        {"ANY; 2001:db8::*; *; *; *; *; Alarm; ", {}},
        // Actions: only Alarm alarms.
        {"ANY; *; *; *; *; *; alarm; ", {.action = ActionClose}},
        {"ANY; *; *; *; *; *; ; ", {.action = ActionClose}},
        {"ANY; *; *; *; *; *; Close; trailing; fields; ", {.action = ActionClose}},
        // A field ends at the first "; ": here the protocol field is "TCP;".
        {"TCP;; *; 21; *; *; *; Alarm; ", {.protocol = RuleAny, .localPort = 21}},
    };
    for (const ParseCase& c : cases) {
        ConnRuleList list;
        ParseRules(c.line, list);
        // Stops the test here, because list[0] below would be out of range on an empty list.
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_EQ(list[0], Rule(c.rule))
            << c.line << "\n  got  " << Describe(list[0]) << "\n  want " << Describe(Rule(c.rule));
    }
}

TEST_F(RuleFileTest, LinesWithoutSeparatorAreSkippedAndTheListIsReplaced)
{
    // Starts with rules in the list, so an empty result proves that they were removed and not just
    // that nothing was added.
    ConnRuleList list = {Rule({.protocol = RuleTcp}), Rule({.protocol = RuleUdp})};
    // "no separator;here" and ";" contain a semicolon without the blank after it, which does not
    // count as a separator.
    ParseRules("List: Monitor\r\nGenerated on Tuesday, November 14, 2023 at 22:13:20 by Corvale\r\n\r\n"
               "no separator;here\r\n;\r\n \r\n",
               list);
    EXPECT_TRUE(list.empty());

    // Filled again because the first call emptied it; text without a single line must clear the
    // list as well.
    list = {Rule({.protocol = RuleTcp})};
    ParseRules("", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(RuleFileTest, LineEndsMayBeCrLfOrLfAndTheLastMayBeMissing)
{
    const ConnRuleList expected = {Rule({.protocol = RuleUdp, .localPort = 53, .action = ActionClose}),
                                   Rule({.protocol = RuleTcp, .localPort = 80})};
    // The third text has no final line break and the fourth mixes CRLF, LF and blank lines. The
    // expected rules are the same, in the order of the lines.
    for (const char* text : {
             "List: Filter\r\n\r\nUDP; *; 53; *; *; *; Close; \r\nTCP; *; 80; *; *; *; Alarm; \r\n",
             "List: Filter\n\nUDP; *; 53; *; *; *; Close; \nTCP; *; 80; *; *; *; Alarm; \n",
             "UDP; *; 53; *; *; *; Close; \nTCP; *; 80; *; *; *; Alarm; ",
             "UDP; *; 53; *; *; *; Close; \r\n\r\n\nTCP; *; 80; *; *; *; Alarm; \r\n",
         }) {
        ConnRuleList list;
        ParseRules(text, list);
        EXPECT_EQ(list, expected) << text;
    }
}

// Values whose flag is off come back as 0; everything else comes back as it was.
TEST_F(RuleFileTest, WrittenRulesReadBackEqualUpToUnusedValues)
{
    // The fixed seed gives the same 500 rules on each run, so a failing index can be looked up
    // again.
    std::mt19937 random(20231114);
    // 13 lies past 12, the highest state that keeps its value through a file.
    const uint32_t states[] = {0, 1, 2, 5, 11, 12, 13};
    ConnRuleList list;
    ConnRuleList expected;
    for (int i = 0; i < 500; ++i) {
        ConnRule rule;
        rule.protocol = int32_t(random() % 3);
        rule.useLocalAddr = random() & 1;
        rule.useLocalPort = random() & 1;
        rule.useRemoteAddr = random() & 1;
        rule.useRemotePort = random() & 1;
        rule.useState = random() & 1;
        // Values are filled in whatever the flags say, so the writer also gets values it has to
        // leave out.
        rule.localAddr = uint32_t(random());
        // Any 16-bit value will do as a stored port, so NetPort is not needed here.
        rule.localPort = uint32_t(random() & 0xFFFF);
        rule.remoteAddr = uint32_t(random());
        rule.remotePort = uint32_t(random() & 0xFFFF);
        rule.state = states[random() % std::size(states)];
        rule.action = int32_t(random() % 2);
        list.push_back(rule);

        // The rule as the file can carry it: a value whose flag is off is lost and reads as 0.
        ConnRule back = rule;
        back.localAddr = rule.useLocalAddr ? rule.localAddr : 0;
        back.localPort = rule.useLocalPort ? rule.localPort : 0;
        back.remoteAddr = rule.useRemoteAddr ? rule.remoteAddr : 0;
        back.remotePort = rule.useRemotePort ? rule.remotePort : 0;
        // State 13 with its flag on comes back as 0, and useState stays set because the field was
        // not "*".
        back.state = rule.useState && rule.state <= 12 ? rule.state : 0;
        expected.push_back(back);
    }
    ConnRuleList read;
    ParseRules(FormatRules(list, true, kFixedNow), read);
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], expected[i]) << i << ": " << Describe(list[i]);
}

// Rules of both families in one file: IPv6 values come back in their family and bytes.
TEST_F(RuleFileTest, RulesOfBothFamiliesReadBackEqual)
{
    std::mt19937 random(5952);
    const char* addresses[] = {
        "0.0.0.0",         "10.0.0.1",        "::", "::1", "2001:db8::1", "::ffff:10.0.0.1", "fe80::1:0:0:1",
        "1:2:3:4:5:6:7:8", "2001:db8:0:0:1::"};
    ConnRuleList list;
    for (int i = 0; i < 300; ++i) {
        ConnRule rule;
        rule.protocol = int32_t(random() % 3);
        rule.useLocalAddr = true;
        rule.useRemoteAddr = random() & 1;
        rule.useLocalPort = random() & 1;
        // An unused port is left at 0, so the list itself can be the expected result without a
        // corrected copy.
        rule.localPort = rule.useLocalPort ? uint32_t(random() & 0xFFFF) : 0;
        SetRuleLocalAddress(rule, AddressFromText(addresses[random() % std::size(addresses)]));
        if (rule.useRemoteAddr)
            SetRuleRemoteAddress(rule, AddressFromText(addresses[random() % std::size(addresses)]));
        rule.action = int32_t(random() % 2);
        list.push_back(rule);
    }
    const std::string text = FormatRules(list, false, kFixedNow);
    ConnRuleList read;
    ParseRules(text, read);
    ASSERT_EQ(read.size(), list.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], list[i]) << i << ": " << Describe(list[i]) << "\n  got " << Describe(read[i]);
    // Writing the read list again must give the same bytes, so the address texts are stable after
    // one round.
    EXPECT_EQ(FormatRules(read, false, kFixedNow), text);
}

class RuleFileOnDisk : public RuleFileTest
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's directory.
        m_dir = std::filesystem::temp_directory_path() /
                ("corvale-rules-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    // Runs after a failed assertion too, and also removes the FIFO and device entries that a test
    // made.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    // Binary mode keeps CRLF as it is on disk. A file that cannot be opened gives an empty string,
    // which then fails the caller's comparison.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path m_dir;
};

TEST_F(RuleFileOnDisk, WriteThenReadGivesTheRules)
{
    const ConnRuleList list = {
        Rule({.protocol = RuleTcp, .localPort = 80, .state = 5, .action = ActionClose}),
        Rule({.protocol = RuleUdp, .localAddr = "127.0.0.1", .localPort = 53})};
    const std::string path = Path("rules.monitor");
    // Far longer than the two rules written next, so a leftover tail would break the ends_with
    // check.
    Write(path, std::string(10000, 'x')); // an existing file is replaced
    ASSERT_EQ(WriteRules(path, list, true), 0);

    const std::string bytes = Contents(path);
    // The date between these two parts is that of the save itself, so it is not compared.
    EXPECT_TRUE(bytes.starts_with("List: Monitor\r\nGenerated on ")) << bytes;
    EXPECT_TRUE(bytes.ends_with(" by Corvale\r\n\r\nTCP; *; 80; *; *; ESTABLISHED; Close; \r\n"
                                "UDP; 127.0.0.1; 53; *; *; *; Alarm; \r\n"))
        << bytes;

    // One rule is already in the list, to show that reading replaces the list and does not append
    // to it.
    ConnRuleList read = {Rule({})};
    ASSERT_EQ(ReadRules(path, read), 0);
    EXPECT_EQ(read, list);
}

TEST_F(RuleFileOnDisk, Ipv6RulesGoThroughTheFile)
{
    const ConnRuleList list = {
        Rule({.protocol = RuleTcp, .localAddr = "2001:db8::1", .localPort = 22, .remoteAddr = "2001:db8::2"}),
        Rule({.protocol = RuleUdp, .localAddr = "10.0.0.1", .localPort = 53, .action = ActionClose})};
    const std::string path = Path("rules.filter");
    ASSERT_EQ(WriteRules(path, list, false), 0);
    EXPECT_TRUE(
        Contents(path).ends_with(" by Corvale\r\n\r\nTCP; 2001:db8::1; 22; 2001:db8::2; *; *; Alarm; \r\n"
                                 "UDP; 10.0.0.1; 53; *; *; *; Close; \r\n"))
        << Contents(path);
    ConnRuleList read;
    ASSERT_EQ(ReadRules(path, read), 0);
    EXPECT_EQ(read, list);
}

TEST_F(RuleFileOnDisk, FailuresReportTheErrorAndKeepTheList)
{
    // Not empty, so a failed read that cleared the list would be noticed.
    const ConnRuleList before = {Rule({.protocol = RuleTcp, .localPort = 22})};
    ConnRuleList list = before;
    // ReadRules and WriteRules return 0 on success and an errno value on failure.
    EXPECT_EQ(ReadRules(Path("missing.filter"), list), ENOENT);
    EXPECT_EQ(list, before);
    EXPECT_EQ(ReadRules(m_dir.string(), list), EISDIR);
    EXPECT_EQ(list, before);
    // Missing parent directories are reported, not created.
    EXPECT_EQ(WriteRules(Path("no/such/dir.filter"), list, false), ENOENT);
    EXPECT_EQ(WriteRules(m_dir.string(), list, false), EISDIR);
}

TEST_F(RuleFileOnDisk, AnEmptyFileEmptiesTheList)
{
    const std::string path = Path("empty.filter");
    Write(path, "");
    ConnRuleList list = {Rule({})};
    // An empty file counts as a valid list of no rules: the result is 0 and the old rules go,
    // unlike after a failed read.
    ASSERT_EQ(ReadRules(path, list), 0);
    EXPECT_TRUE(list.empty());
}

// Arbitrary bytes never crash or hang the reader; each rule comes from a line with a separator.
TEST_F(RuleFileOnDisk, ArbitraryBytesAreReadWithoutHarm)
{
    std::mt19937 random(7);
    // The literal has a NUL inside, so its length is taken with sizeof; the 1 subtracted later
    // leaves out only the terminator.
    const char alphabet[] = "; *;N/A0123456789.\r\n\0\xff TCPUDPAlarm";
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 4096, '\0');
        // About half the bytes come from the alphabet, so that separators and line breaks turn up
        // often enough to form rules.
        for (char& c : bytes)
            c = (random() & 1) ? char(random()) : alphabet[random() % (sizeof alphabet - 1)];
        ConnRuleList list;
        ParseRules(bytes, list);
        size_t linesWithSeparator = 0;
        std::istringstream lines(bytes);
        // Counts independently of the parser: split at LF, with a last line that has no break
        // included, and one rule for each line that holds "; ".
        for (std::string line; std::getline(lines, line);)
            linesWithSeparator += line.find("; ") != std::string::npos;
        ASSERT_EQ(list.size(), linesWithSeparator) << "round " << round;
    }

    // One line of a megabyte, NUL bytes inside, no final line break, read from a file.
    std::string huge = "TCP; 10.0.0.1; 80; ";
    huge += std::string(1 << 20, ' ');
    // The explicit length 3 is needed, since a plain literal would end at the first NUL.
    huge += std::string("\0\0*", 3);
    // The padded field is the remote address, and its "*" leaves it unset despite the blanks and
    // NULs. No "; " follows Alarm, so the expected action is Close.
    huge += "; *; ESTABLISHED; Alarm";
    const std::string path = Path("huge.filter");
    Write(path, huge);
    ConnRuleList list;
    ASSERT_EQ(ReadRules(path, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], Rule({.protocol = RuleTcp,
                             .localAddr = "10.0.0.1",
                             .localPort = 80,
                             .state = 5,
                             .action = ActionClose}));
}

// A FIFO or device named as a rule file answers at once instead of holding the window's thread.
TEST_F(RuleFileOnDisk, FilesThatAreNoRegularFileAreRefusedAtOnce)
{
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    const std::string fifo = Path("pipe.monitor");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = Path("zero.filter");
    // Making the device may fail, and the cases that use it are then left out; /dev/zero is read
    // in either case.
    const bool haveDevice = test::MakeZeroDevice(device);
    const std::string huge = Path("huge.filter");
    {
        std::ofstream out(huge, std::ios::binary);
    }
    // One byte past the limit, the smallest size that must be refused, reached without writing the
    // data.
    std::filesystem::resize_file(huge, std::uintmax_t(kMaxReadSize) + 1); // sparse

    // The bounded run turns a call that blocks into a failed check of child.finished, where
    // otherwise the whole test run would hang. Mismatches travel back as text in report, so an
    // empty report means success.
    const test::ChildResult child = test::RunBounded(10, [&](std::string& report) {
        const ConnRuleList before = {Rule({.protocol = RuleTcp, .localPort = 22})};
        struct Case
        {
            std::string path;
            int error;
        };
        std::vector<Case> cases = {{fifo, ENOTSUP}, {huge, EFBIG}, {"/dev/zero", ENOTSUP}};
        if (haveDevice)
            cases.push_back({device, ENOTSUP});
        for (const Case& c : cases) {
            ConnRuleList list = before;
            // A refusal must both give the expected error and leave the list as it was.
            if (const int rc = ReadRules(c.path, list); rc != c.error || list != before)
                report += "reading " + c.path + ": " + std::strerror(rc) + "; ";
        }
        // Saves go only over entries in the test's own directory, so /dev/zero is not among them.
        for (const std::string& path : {fifo, device}) {
            if (path == device && !haveDevice)
                continue;
            if (const int rc = WriteRules(path, before, true); rc != ENOTSUP)
                report += "saving over " + path + ": " + std::strerror(rc) + "; ";
        }
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
    // A refused save must leave the FIFO itself in place, not a regular file under its name.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    if (haveDevice) {
        EXPECT_TRUE(std::filesystem::is_character_file(device));
    }
}

TEST_F(RuleFileOnDisk, SavingKeepsTheFilesModeAndOwner)
{
    const std::string path = Path("shared.filter");
    Write(path, "old");
    // Set explicitly, because the mode of a newly created file depends on the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Giving a file to another owner needs root, so other users check only the mode.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(WriteRules(path, {Rule({})}, false), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    EXPECT_TRUE(Contents(path).starts_with("List: Filter\r\n"));
}

// Killed at any moment of a save, the file holds the old list or the new one, never a part.
TEST_F(RuleFileOnDisk, KilledWhileSavingLeavesTheOldOrTheNewFile)
{
    // 6000 TCP rules against 4000 UDP rules: the lists differ in length and in each rule, so a cut
    // or mixed file equals neither.
    ConnRuleList lists[2];
    for (int i = 0; i < 6000; ++i) {
        lists[0].push_back(Rule({.protocol = RuleTcp, .localPort = i % 65536, .state = 5}));
        if (i < 4000)
            lists[1].push_back(Rule({.protocol = RuleUdp, .localAddr = "10.0.0.1", .localPort = i}));
    }
    const std::string path = Path("saved.monitor");
    // A complete file exists before the first child starts, so even a child killed before its
    // first save leaves a readable list.
    ASSERT_EQ(WriteRules(path, lists[0], true), 0);
    // Spreads the kills over 1000 to 20999 microseconds after the fork, so that they hit different
    // stages of a save.
    std::mt19937 random(40);
    for (int trial = 0; trial < 40; ++trial) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Begins with lists[1], as lists[0] is already on disk, and then alternates so that
            // each completed save changes the content. The loop has no exit, so the child never
            // runs on into the test code below.
            for (int n = 0;; ++n)
                WriteRules(path, lists[n % 2 == 0 ? 1 : 0], true);
        }
        ::usleep(useconds_t(1000 + random() % 20000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        // The child has been killed and waited for by now, so nothing is writing while the file is
        // read.
        const std::string bytes = Contents(path);
        ASSERT_TRUE(bytes.starts_with("List: Monitor\r\nGenerated on ")) << "trial " << trial;
        // Catches a file cut in the middle of a line and reports its size before the rules are
        // compared.
        ASSERT_TRUE(bytes.ends_with("; \r\n")) << "trial " << trial << ": " << bytes.size() << " bytes";
        ConnRuleList read;
        ParseRules(bytes, read);
        // Both lists are right, since the kill may come before or after the switch to the new
        // file. Rules are compared and not bytes, because the date in the header varies.
        ASSERT_TRUE(read == lists[0] || read == lists[1])
            << "trial " << trial << ": " << read.size() << " rules";
    }
}

} // namespace
} // namespace corvale
