// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatModel.h"

#include "core/stats/StatRows.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingStatRows.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::RecordingStatRows;
using Op = RecordingStatRows::Op;

// Every row as the list shows it, in block order: the protocol's name and the counter's description.
const std::pair<const char*, const char*> kAllRows[] = {
    {"TCP", "Retransmission time-out (RTO) algorithm"},
    {"TCP", "Minimum retransmission time-out"},
    {"TCP", "Maximum retransmission time-out"},
    {"TCP", "Maximum number of connections"},
    {"TCP", "Active opens"},
    {"TCP", "Passive opens"},
    {"TCP", "Failed connection attempts"},
    {"TCP", "Reset established connections"},
    {"TCP", "Established connections"},
    {"TCP", "Received segments"},
    {"TCP", "Transmitted segments"},
    {"TCP", "Retransmitted segments"},
    {"TCP", "Received errors"},
    {"TCP", "Transmitted segments with reset flag"},
    {"TCP", "Cumulative number of connections"},
    {"UDP", "Received datagrams"},
    {"UDP", "Discarded due to invalid port"},
    {"UDP", "Erroneous datagrams"},
    {"UDP", "Transmitted datagrams"},
    {"UDP", "Number of entries in the UDP listened table"},
    {"IP", "IP forwarding enabled"},
    {"IP", "Default time-to-live (TTL)"},
    {"IP", "Received datagrams"},
    {"IP", "Datagrams with header errors"},
    {"IP", "Datagrams with address errors"},
    {"IP", "Forwarded datagrams"},
    {"IP", "Unknown protocol datagrams"},
    {"IP", "Discarded datagrams"},
    {"IP", "Delivered datagrams"},
    {"IP", "Outgoing datagram requests"},
    {"IP", "Discarded outgoing datagrams"},
    {"IP", "Discarded transmitted datagrams"},
    {"IP", "Discarded due to no route"},
    {"IP", "Reassemby timeout"},
    {"IP", "Reassembly required datagrams"},
    {"IP", "Successfully reassembled datagrams"},
    {"IP", "Failed reassembled datagrams"},
    {"IP", "Succesfully fragmented datagrams"},
    {"IP", "Failed fragmented datagrams"},
    {"IP", "Fragments created"},
    {"IP", "Number of interfaces"},
    {"IP", "Number of IP addresses"},
    {"IP", "Number of routes"},
    {"ICMP", "Messages received"},
    {"ICMP", "Errors received"},
    {"ICMP", "Destination unreachable messages received"},
    {"ICMP", "Time-to-live exceeded messages received"},
    {"ICMP", "Parameter problem messages received"},
    {"ICMP", "Source quench messages received"},
    {"ICMP", "Redirection messages received"},
    {"ICMP", "Echo requests received"},
    {"ICMP", "Echo replies received"},
    {"ICMP", "Time-stamp requests received"},
    {"ICMP", "Time-stamp replies received"},
    {"ICMP", "Address mask requests received"},
    {"ICMP", "Address mask replies received"},
    {"ICMP", "Messages sent"},
    {"ICMP", "Errors sent"},
    {"ICMP", "Destination unreachable messages sent"},
    {"ICMP", "Time-to-live exceeded messages sent"},
    {"ICMP", "Parameter problem messagess sent"},
    {"ICMP", "Source quench messages sent"},
    {"ICMP", "Redirection messages sent"},
    {"ICMP", "Echo requests sent"},
    {"ICMP", "Echo replies sent"},
    {"ICMP", "Time-stamp requests sent"},
    {"ICMP", "Time-stamp replies sent"},
    {"ICMP", "Address mask requests sent"},
    {"ICMP", "Address mask replies sent"},
};

// Fills a record of 64-bit counters with first, first + 1, ... in memory order, which is the order of
// its declared fields.
template <class Record> Record Counting(uint64_t first)
{
    // A record whose size is no multiple of eight bytes would leave a tail that the array below
    // cannot cover, so such a type is refused at compile time.
    static_assert(sizeof(Record) % sizeof(uint64_t) == 0);
    uint64_t values[sizeof(Record) / sizeof(uint64_t)];
    for (size_t i = 0; i < std::size(values); ++i)
        values[i] = first + uint64_t(i);
    Record record;
    // Copying the bytes avoids naming the fields, but it needs a trivially copyable record made of
    // nothing but 64-bit counters. Counting<MibUdpStats>(200), for instance, holds 200 to 204 in
    // its five fields.
    std::memcpy(&record, values, sizeof record);
    return record;
}

// Stands for a block in an expected name list: one copy of the protocol's name per row. The count
// must not be negative, since the cast to size_t would turn it into a huge length.
std::vector<std::string> Repeat(const char* name, int count)
{
    return std::vector<std::string>(size_t(count), name);
}

// Joins the parts in the order given, so an expected list reads like the screen from top to
// bottom. Leaving a part out is how the tests describe a hidden or failed block.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The block sizes fix the list positions used as plain numbers in the tests below: with all blocks
// shown TCP starts at 0, UDP at 15, IP at 20 and ICMP at 43, and the last row is 68. A counter
// added to a block moves the blocks behind it, and those numbers must follow.
const std::vector<std::string> kTcpRows = Repeat("TCP", 15);
const std::vector<std::string> kUdpRows = Repeat("UDP", 5);
const std::vector<std::string> kIpRows = Repeat("IP", 23);
const std::vector<std::string> kIcmpRows = Repeat("ICMP", 26);

// Gives each test a fresh model that reads from a fake platform and writes to a recording list.
// Tests change the fake's values or results, call Update() and then compare the rows or the
// recorded operations.
class StatModelTest : public ::testing::Test
{
protected:
    // The four starting values lie 100 apart and the longest block has 26 counters, so no number
    // occurs in two blocks. A shown value therefore tells which counter it came from: "201" can
    // only be UDP counter 1.
    StatModelTest()
    {
        m_ip.tcpStats.value = Counting<MibTcpStats>(100);
        m_ip.udpStats.value = Counting<MibUdpStats>(200);
        m_ip.ipStats.value = Counting<MibIpStats>(300);
        m_ip.icmpStats.value = Counting<MibIcmp>(400);
    }
    // Reads and applies in one step. The time handed over is m_now, which stands still unless a
    // test sets it.
    void Update() { m_model.UpdateStatistics(m_ip, m_now); }
    // Takes the position in the whole list, not the number within a block. at() throws for a
    // missing row, so the test fails there instead of reading past the end.
    std::string Value(int row) { return m_rows.rows.at(size_t(row)).text.value; }

    FakeIpHelper m_ip;
    RecordingStatRows m_rows;
    // The model is built on m_rows, so it has to be declared after it; being destroyed in reverse
    // order, it also goes before the list it writes to.
    StatModel m_model{m_rows};
    std::time_t m_now = 0;
};

// ---- rows and texts

TEST(StatRows, EveryRowWithItsProtocolAndDescriptionInBlockOrder)
{
    FakeIpHelper ip;
    RecordingStatRows rows;
    StatModel model(rows);
    model.UpdateStatistics(ip, 0);
    // Stops the test on a wrong row count, because the loop uses the same index for kAllRows and
    // would run past its end.
    ASSERT_EQ(rows.rows.size(), std::size(kAllRows));
    int number = 0;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const StatRowText& row = rows.rows[i].text;
        // Row numbers count within a block, so the expected number starts again at 0 when the name
        // changes: list row 14 is TCP 14, row 15 is UDP 0. The check of i keeps the first row from
        // looking at a row before it.
        if (i > 0 && row.name != rows.rows[i - 1].text.name)
            number = 0;
        EXPECT_EQ(row.name, kAllRows[i].first) << i;
        EXPECT_EQ(row.label, kAllRows[i].second) << i;
        EXPECT_EQ(row.number, number++) << i;
        // Ties the protocol stored in the row to the name shown, so that the two cannot drift
        // apart.
        EXPECT_EQ(StatBlockName(row.protocol), row.name) << i;
    }
}

TEST(StatRows, CountersAreTakenInTheRecordsOrder)
{
    const struct
    {
        StatBlockValues values;
        int size;
        uint64_t first;
    } cases[] = {
        {StatValuesOf(Counting<MibTcpStats>(1)), 15, 1},
        {StatValuesOf(Counting<MibUdpStats>(20)), 5, 20},
        {StatValuesOf(Counting<MibIpStats>(30)), 23, 30},
        // The record holds the incoming counters, then the outgoing ones.
        {StatValuesOf(Counting<MibIcmp>(60)), 26, 60},
    };
    for (const auto& c : cases) {
        // Runs over the full array, not only the block's own part: for UDP slots 0 to 4 must hold
        // 20 to 24 and the slots from 5 on must be 0. As no case starts at 0, a slot left unfilled
        // within the block would show up.
        for (int k = 0; k < kStatMaxBlockSize; ++k)
            EXPECT_EQ(c.values[size_t(k)], k < c.size ? c.first + uint64_t(k) : 0u) << c.first << " " << k;
    }
    // Names two fields directly, which ties the positions to their meaning and not just to memory
    // order. Echo requests are counter 7 of either direction and echo replies counter 8; the
    // outgoing half starts at 13, so outgoing replies are found at 21.
    MibIcmp icmp;
    icmp.in.dwEchos = 7;
    icmp.out.dwEchoReps = 9;
    EXPECT_EQ(StatValuesOf(icmp)[7], 7u);
    EXPECT_EQ(StatValuesOf(icmp)[13 + 8], 9u);
}

// One value to format and the text expected for it. The name becomes part of the test's name, so
// it must be unique among the cases and made of letters and digits.
struct FormatCase
{
    const char* name;
    StatProtocol protocol;
    int number;
    uint64_t value;
    const char* text;
};

class StatValueFormat : public ::testing::TestWithParam<FormatCase>
{
};

// The text depends on protocol and row number as well as on the value: 2 reads "Constant Time-out"
// in TCP row 0, "No" in IP row 0 and "2" in UDP row 0.
TEST_P(StatValueFormat, ShowsTheCountersText)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(StatValueText(c.protocol, c.number, c.value), c.text);
}

// Besides the special texts, the cases try the same values in neighbouring rows or other
// protocols, where they must stay plain numbers. 4294967396 is 2^32 + 100, so a conversion through
// 32 bits would show "100" and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatValueFormat,
    ::testing::Values(FormatCase{"RtoOtherZero", StatTcp, 0, 0, "Other"},
                      FormatCase{"RtoOtherOne", StatTcp, 0, 1, "Other"},
                      FormatCase{"RtoConstant", StatTcp, 0, 2, "Constant Time-out"},
                      FormatCase{"RtoMilStd", StatTcp, 0, 3, "MIL-STD-1778 Appendix B"},
                      FormatCase{"RtoVanJacobson", StatTcp, 0, 4, "Van Jacobson's Algorithm"},
                      FormatCase{"RtoOtherFive", StatTcp, 0, 5, "Other"},
                      FormatCase{"RtoOtherAllOnes", StatTcp, 0, UINT64_MAX, "Other"},
                      FormatCase{"MaxConnVariable", StatTcp, 3, kDynamicMaxConn, "Variable"},
                      // In 64 bits the all-ones value of 32 bits is a count like any other.
                      FormatCase{"MaxConnOf32BitsAllOnes", StatTcp, 3, 0xFFFFFFFF, "4294967295"},
                      FormatCase{"MaxConnZero", StatTcp, 3, 0, "0"},
                      FormatCase{"MaxConnNumber", StatTcp, 3, 4096, "4096"},
                      FormatCase{"ForwardingYes", StatIp, 0, 1, "Yes"},
                      FormatCase{"ForwardingNotForwarding", StatIp, 0, 2, "No"},
                      FormatCase{"ForwardingZero", StatIp, 0, 0, "No"},
                      FormatCase{"RtoMinIsANumber", StatTcp, 1, 200, "200"},
                      // Counters of 2^31 and more are large counts, not negative ones.
                      FormatCase{"LargeCounter", StatTcp, 9, 2147483648u, "2147483648"},
                      // ... and those of 2^32 and more are shown whole, not wrapped.
                      FormatCase{"CounterAbove32Bits", StatTcp, 9, 4294967396u, "4294967396"},
                      FormatCase{"UdpCounterAbove32Bits", StatUdp, 0, 12345678901234u, "12345678901234"},
                      FormatCase{"LargestCounter", StatIcmp, 25, UINT64_MAX, "18446744073709551615"},
                      FormatCase{"AllOnesOutsideMaxConn", StatTcp, 4, UINT64_MAX, "18446744073709551615"},
                      FormatCase{"UdpRowZeroIsNoAlgorithm", StatUdp, 0, 2, "2"},
                      FormatCase{"IpRowThreeIsNoMaxConn", StatIp, 3, UINT64_MAX, "18446744073709551615"},
                      FormatCase{"TtlIsNoForwarding", StatIp, 1, 1, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatRows, CaptionsOfTheModes)
{
    const char* captions[] = {"TCP Statistics", "UDP Statistics", "IP Statistics", "ICMP Statistics",
                              "Protocol Statistics"};
    // Modes 0 to 3 show one protocol each and 4 shows them all, so the array above has to stay in
    // mode order.
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(StatCaption(mode), captions[mode]);
}

// ---- refresh

TEST_F(StatModelTest, FirstRefreshInsertsEveryBlockInItsColoursAndTheStatusTellsTheTime)
{
    // Before the first refresh there is no time to tell, so the status is the bare prefix.
    EXPECT_EQ(m_model.StatusText(), "Statistics:");
    // The moment is given as local time and turned into a time_t, which keeps the expected
    // "14:05:09" right in whatever time zone the test runs. The year counts from 1900 and the
    // month from 0, so this is 1 March 2024.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 1;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    // A negative value makes mktime find out itself whether daylight saving time applies; a fixed
    // 0 or 1 could shift the hour.
    local.tm_isdst = -1;
    m_now = std::mktime(&local);
    Update();

    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows, kIcmpRows}));
    EXPECT_EQ(m_model.StatusText(), "Statistics: Updated: 14:05:09");
    // Switching redrawing off and on must balance; anything but 0 here would mean a list that
    // stays frozen after the refresh.
    EXPECT_EQ(m_rows.redrawOff, 0);
    EXPECT_EQ(m_rows.inBatchOps, kStatRowCount) << "rows go in with redrawing off";
    const StatColors defaults;
    // Looks at the first row of each block (0, 15, 20 and 43) and, further down, at the last row
    // of the list, so a block coloured with its neighbour's pair would be noticed at either edge.
    EXPECT_EQ(m_rows.rows[0].colors, (ItemColors{0x202020, 0xFFFFFF}));
    EXPECT_EQ(m_rows.rows[15].colors, (ItemColors{0x30140A, 0xF8F8F8}));
    EXPECT_EQ(m_rows.rows[20].colors, (ItemColors{0x30140A, 0xFCFCFC}));
    EXPECT_EQ(m_rows.rows[43].colors, (ItemColors{0x300000, 0xFAFAFA}));
    EXPECT_EQ(m_rows.rows[68].colors, defaults.Of(StatIcmp));
    // Counting<> gave each counter its own value: row k of a block shows first + k.
    EXPECT_EQ(Value(1), "101");
    EXPECT_EQ(Value(15), "200");
    EXPECT_EQ(Value(16), "201");
    EXPECT_EQ(Value(21), "301");
    // Position 43 is the first ICMP row and 13 incoming counters come before the outgoing ones, so
    // the value is 400 + 13.
    EXPECT_EQ(Value(43 + 13), "413") << "the first outgoing ICMP counter";
    // One refresh reads a shown block once; rows are not fetched one by one.
    EXPECT_EQ(m_ip.tcpStats.calls, 1);
    EXPECT_EQ(m_ip.icmpStats.calls, 1);
}

TEST_F(StatModelTest, OnlyChangedCountersAreRewritten)
{
    Update();
    // Throws away the 69 insertions, so that the next call reports only what came after them.
    m_rows.TakeOps();
    Update();
    EXPECT_TRUE(m_rows.TakeOps().empty()) << "an unchanged list is not touched";

    // Active opens is TCP counter 4 and started at 104, hence the "107" expected below.
    m_ip.tcpStats.value.dwActiveOpens += 3;
    m_ip.tcpStats.value.dwInSegs += uint64_t(1) << 32; // a change that 32 bits would not see
    // The comparison must lead to the row's text and not to the bare number: the old value 300 was
    // shown as "No", and 1 turns it into "Yes".
    m_ip.ipStats.value.dwForwarding = 1;
    // Outgoing echo requests stand at 13 + 7 = 20 within the ICMP block, which is list position
    // 63.
    m_ip.icmpStats.value.out.dwEchos = 0xFFFFFFFF;
    Update();
    const std::vector<Op> expected = {
        {Op::Value, 4, "107"},
        {Op::Value, 9, "4294967405"},
        {Op::Value, 20, "Yes"},
        {Op::Value, 43 + 20, "4294967295"},
    };
    // Compares the whole operation list, so an extra write, a missing one or another order fails
    // as well.
    EXPECT_EQ(m_rows.TakeOps(), expected);
    // This counter is not reset by TakeOps(): the 69 insertions are still in it, and the four
    // value changes were also made with redrawing off.
    EXPECT_EQ(m_rows.inBatchOps, kStatRowCount + 4);
}

TEST_F(StatModelTest, DisplayFlagsPlaceTheBlocksOneAfterAnother)
{
    m_model.Settings().show[StatUdp] = false;
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kIpRows, kIcmpRows}));
    // With UDP hidden only the 15 TCP rows stand before IP. Positions follow from the rows shown,
    // not from fixed block offsets.
    EXPECT_EQ(m_model.FirstPosition(StatIp), 15);
    EXPECT_EQ(m_rows.rows[15].text.label, "IP forwarding enabled");
    EXPECT_EQ(m_ip.udpStats.calls, 0) << "a hidden block is not read";

    // Showing it again puts it between its neighbours.
    m_model.Settings().show[StatUdp] = true;
    // The flag alone moves nothing; the rows come in with this refresh. They have to be inserted
    // at position 15, not appended at the end.
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows, kIcmpRows}));
    EXPECT_EQ(Value(15), "200");

    // A flag cleared in mode 4 leaves the shown block alone until the rows are rebuilt.
    m_model.Settings().show[StatTcp] = false;
    // Makes the counter differ from the shown 109, so that an unwanted refresh of the block could
    // not go unnoticed.
    m_ip.tcpStats.value.dwInSegs = 5;
    Update();
    EXPECT_EQ(m_rows.rows.size(), size_t(kStatRowCount));
    EXPECT_EQ(Value(9), "109") << "not refreshed";
    // Only once the rows are gone does the cleared flag decide, and the next refresh then builds
    // the list without TCP.
    m_model.RemoveAllRows();
    EXPECT_TRUE(m_rows.rows.empty());
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kUdpRows, kIpRows, kIcmpRows}));

    // The loop variable has to be a reference; a copy would leave the settings as they are.
    for (bool& show : m_model.Settings().show)
        show = false;
    m_model.RemoveAllRows();
    Update();
    EXPECT_TRUE(m_rows.rows.empty());
}

// A single-protocol mode with the complete list of names expected while it is active.
struct ModeCase
{
    const char* name;
    int mode;
    std::vector<std::string> names;
};

// Takes the filled fake and the model from StatModelTest and adds only the parameter, so the
// positions and values known from there hold here too.
class StatModeSwitch : public StatModelTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(StatModeSwitch, SingleProtocolModeKeepsItsBlockAloneAndAllModeBringsTheOthersBack)
{
    const ModeCase& c = GetParam();
    Update();
    // Drops the insertions of the first refresh; the check further down is about operations made
    // after the mode change.
    m_rows.TakeOps();
    m_model.SetViewMode(c.mode);
    EXPECT_EQ(m_rows.redrawOff, 0);
    EXPECT_EQ(m_rows.Names(), c.names) << "the other blocks leave at once";
    Update();
    EXPECT_EQ(m_rows.Names(), c.names);
    // Covers both the mode change and the refresh after it. In UDP mode 64 of the 69 rows leave;
    // an insertion or a value change would mean that the kept block had been rebuilt or rewritten
    // without need.
    for (const Op& op : m_rows.TakeOps())
        EXPECT_EQ(op.kind, Op::Delete) << "the kept block is not inserted again";

    m_model.SetViewMode(StatModeAll);
    EXPECT_EQ(m_rows.Names(), c.names) << "mode 4 removes nothing";
    // The missing blocks return with this refresh and not with the mode change. For a kept block
    // in the middle, such as IP, rows must go in both above and below it.
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows, kIcmpRows}));
}

INSTANTIATE_TEST_SUITE_P(Modes, StatModeSwitch,
                         ::testing::Values(ModeCase{"Tcp", StatModeTcp, kTcpRows},
                                           ModeCase{"Udp", StatModeUdp, kUdpRows},
                                           ModeCase{"Ip", StatModeIp, kIpRows},
                                           ModeCase{"Icmp", StatModeIcmp, kIcmpRows}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatModelTest, SingleProtocolModeIgnoresTheDisplayFlags)
{
    // The flag is cleared before the first refresh, so the IP rows can only come from the mode.
    m_model.Settings().show[StatIp] = false;
    m_model.SetViewMode(StatModeIp);
    Update();
    EXPECT_EQ(m_rows.Names(), kIpRows);

    // Back in mode 4 the block stays (unrefreshed) though its flag is off.
    m_model.SetViewMode(StatModeAll);
    m_ip.ipStats.value.dwInReceives = 1;
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows, kIcmpRows}));
    // Received datagrams is IP counter 2, first shown as 300 + 2. The 1 set above must not appear,
    // because in mode 4 the cleared flag keeps the block from being read.
    EXPECT_EQ(Value(20 + 2), "302");
}

TEST_F(StatModelTest, ModesOutsideTheRangeChangeNothing)
{
    Update();
    // Takes the values next to the valid range 0 to 4 on both sides and one far outside.
    for (int mode : {-1, 5, 103}) {
        m_model.SetViewMode(mode);
        EXPECT_EQ(m_model.ViewMode(), StatModeAll);
    }
    // Protocols end at 3, so 4 is refused here although it is a valid view mode.
    for (int protocol : {-1, 4, 7})
        m_model.RemoveProtocolRows(protocol);
    EXPECT_EQ(m_rows.rows.size(), size_t(kStatRowCount));
}

TEST_F(StatModelTest, RemovingOneBlockLeavesTheOthersInPlace)
{
    Update();
    m_model.RemoveProtocolRows(StatIp);
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIcmpRows}));
    // The ICMP block has moved up by the 23 removed rows, from position 43 to 20.
    EXPECT_EQ(m_rows.rows[20].text.label, "Messages received");
    // Repeating the removal must not take 23 rows from the block that now stands in that place.
    m_model.RemoveProtocolRows(StatIp);
    EXPECT_EQ(m_rows.rows.size(), size_t(kStatRowCount - 23)) << "a block without rows: nothing to do";
}

TEST_F(StatModelTest, FailedReadLeavesItsBlockAbsentUntilALaterSuccess)
{
    m_ip.icmpStats.result = EACCES;
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows}));
    // rfind with position 0 asks whether the text starts with the prefix. The clock time behind it
    // depends on the local time zone and is left out.
    EXPECT_EQ(m_model.StatusText().rfind("Statistics: Updated: ", 0), 0u)
        << "the time is renewed all the same";

    // A failure of a shown block leaves its rows as they were.
    m_ip.tcpStats.result = EIO;
    // The fake now holds a new value next to the error. The old "109" expected below shows that
    // values from a failed read are not used.
    m_ip.tcpStats.value.dwInSegs = 1;
    m_ip.icmpStats.result = 0;
    Update();
    EXPECT_EQ(m_rows.Names(), Concat({kTcpRows, kUdpRows, kIpRows, kIcmpRows}));
    // The block that succeeds late goes to its regular place behind the other 43 rows.
    EXPECT_EQ(m_rows.rows[43].text.label, "Messages received");
    EXPECT_EQ(Value(9), "109");
}

TEST_F(StatModelTest, ReadPlannedBeforeAModeCommandBringsNoBlockItTookOut)
{
    Update();
    // Takes the refresh apart into its three steps: planning notes the wanted blocks, reading
    // fills in the values without the model, and applying changes the rows. Update() runs them
    // without a gap, so a mode change in between can be tried only this way.
    StatRead read = m_model.PlanRead();
    EXPECT_EQ(read.wanted, (std::array<bool, 4>{true, true, true, true}));
    read.Read(m_ip);
    m_model.SetViewMode(StatModeUdp);
    // The read still carries all four blocks, but the current mode has the last word. Going by the
    // plan alone would bring back the three blocks that the user has just removed.
    m_model.ApplyRead(read, 0);
    EXPECT_EQ(m_rows.Names(), kUdpRows);

    m_model.SetViewMode(StatModeIcmp);
    EXPECT_EQ(m_model.PlanRead().wanted, (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(StatModelTest, InsertedRowsTakeTheColoursOfTheirMoment)
{
    Update();
    // Colours are used at the moment of insertion, so the refresh that follows has nothing to
    // write for rows already shown.
    m_model.Colors().back[StatTcp] = 0x0000FF;
    Update();
    EXPECT_EQ(m_rows.rows[0].colors.back, 0xFFFFFFu) << "shown rows keep theirs until rebuilt";
    m_model.RemoveAllRows();
    Update();
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(m_rows.rows[size_t(k)].colors, (ItemColors{0x202020, 0x0000FF})) << k;
    // The change was made for TCP alone; the first UDP row still has its own background.
    EXPECT_EQ(m_rows.rows[15].colors.back, 0xF8F8F8u);
}

TEST_F(StatModelTest, ARowInsertedAgainShowsTheNewValue)
{
    Update();
    m_model.SetViewMode(StatModeTcp);
    // Changes the counter while its block is out of the list, so the value remembered from its
    // earlier rows is out of date when they return.
    m_ip.udpStats.value.dwNoPorts = 77;
    Update();
    m_model.SetViewMode(StatModeAll);
    Update();
    EXPECT_EQ(Value(16), "77");
    m_rows.TakeOps();
    Update();
    // The inserted value must also be the one remembered. If the old 201 were still kept for
    // comparison, this refresh would write "77" a second time.
    EXPECT_TRUE(m_rows.TakeOps().empty());
}

// No value a counter can reach stands for "no row yet": a row holding it is inserted with its text
// and followed when it changes, also across the wrap of 2^64.
TEST_F(StatModelTest, RowsOfAnyValueAreInsertedAndFollowed)
{
    // Tries 0 and the all-ones values of 32 and 64 bits, the numbers most easily taken for a
    // "nothing here" marker.
    for (const uint64_t value : {uint64_t(0), uint64_t(0xFFFFFFFF), UINT64_MAX}) {
        m_model.RemoveAllRows();
        m_ip.udpStats.value.dwInDatagrams = value;
        Update();
        EXPECT_EQ(Value(15), std::to_string(value));
        m_rows.TakeOps();
        // Unsigned addition wraps, so UINT64_MAX + 1 is 0 and the expected text is "0". The model
        // must test for a different value, not for a larger one.
        m_ip.udpStats.value.dwInDatagrams = value + 1;
        Update();
        EXPECT_EQ(m_rows.TakeOps(), (std::vector<Op>{{Op::Value, 15, std::to_string(value + 1)}})) << value;
    }
}

} // namespace
} // namespace corvale
