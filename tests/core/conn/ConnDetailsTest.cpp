// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AddressText.h"
#include "core/conn/ConnDetailReader.h"
#include "core/conn/ConnListOrder.h"
#include "core/conn/ConnTableRead.h"
#include "fakes/FakeIpHelper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;

// Checks the extra columns of the connection list: owner, traffic counts and rate. The fixture
// fills a fake IP helper with table rows, and a ConnTableRead takes them in, passing through a
// ConnDetailReader that outlives the single read and so carries the earlier counts from which
// rates are made. Time is the fixture's own m_now, which a test must advance between two reads to
// get a measurable interval. The last tests need no reads: they build details by hand and check
// sorting, stored sorts and search over them.
constexpr int64_t kSecondNs = 1000000000;

// The result stays in network byte order, which is how the table rows hold addresses.
uint32_t V4(const char* text)
{
    in_addr addr{};
    inet_pton(AF_INET, text, &addr);
    return addr.s_addr;
}

// The inode is what leads to the owning process, through the owners set in SetUp, while the uid
// leads to the user on its own. Setting traffic to false makes a row for which the kernel gave no
// counts, which is not the same as counts of 0.
MibTcpRowEx TcpRow(uint16_t localPort, uint16_t remotePort, uint32_t state, uint64_t inode, uint32_t uid,
                   uint64_t acked = 0, uint64_t received = 0, bool traffic = true)
{
    MibTcpRowEx row;
    row.dwState = state;
    row.dwLocalAddr = V4("127.0.0.1");
    row.dwLocalPort = NetPort(localPort);
    // A listener has no remote end, so the remotePort argument is ignored for it and both remote
    // fields stay zero.
    row.dwRemoteAddr = state == MIB_TCP_STATE_LISTEN ? 0 : V4("127.0.0.1");
    row.dwRemotePort = state == MIB_TCP_STATE_LISTEN ? 0 : NetPort(remotePort);
    row.inode = inode;
    row.uid = uid;
    row.bytesAcked = acked;
    row.bytesReceived = received;
    row.hasTraffic = traffic;
    return row;
}

MibUdpRowEx UdpRow(uint16_t localPort, uint64_t inode, uint32_t uid)
{
    MibUdpRowEx row;
    row.dwLocalAddr = V4("0.0.0.0");
    row.dwLocalPort = NetPort(localPort);
    row.inode = inode;
    row.uid = uid;
    return row;
}

MibTcp6RowEx Tcp6Row(uint16_t localPort, uint64_t inode, uint32_t uid)
{
    MibTcp6RowEx row;
    row.dwState = MIB_TCP_STATE_LISTEN;
    row.ucLocalAddr[15] = 1; // ::1
    row.dwLocalPort = NetPort(localPort);
    row.inode = inode;
    row.uid = uid;
    return row;
}

class ConnDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inodes 101 and 103 belong to the same process, so one owner can be checked over IPv4 and
        // IPv6. Inodes 104 and 999 and uid 4321 are deliberately absent here: tests use them for
        // owners that cannot be found.
        m_ip.SetOwner(101, 4242, "webd");
        m_ip.SetOwner(102, 77, "sshd");
        m_ip.SetOwner(103, 4242, "webd");
        m_ip.SetUserName(0, "root");
        m_ip.SetUserName(1000, "alice");
        // The reader asks for the time through this lambda, so a change to m_now takes effect at
        // its next read.
        m_reader.SetClock([this] { return m_now; });
    }

    ConnTableRead Read(ConnExtraColumns columns, bool udp = true)
    {
        // The read object is new for each call; what has to last from one read to the next lives
        // in m_reader.
        ConnTableRead read;
        read.tcp = true;
        read.udp = udp;
        read.ipv6 = true;
        read.columns = columns;
        read.details = &m_reader;
        read.Read(m_ip);
        return read;
    }

    static ConnExtraColumns Columns(std::initializer_list<int> columns)
    {
        ConnExtraColumns shown = 0;
        for (int column : columns)
            shown |= ExtraColumnBit(column);
        return shown;
    }

    // Looks a row's detail up by its connection key, not by its index. A missing detail is
    // recorded as a failure and an empty one is returned, so the caller can go on without a null
    // check. The reference may point into the read's table, so the read has to stay alive while it
    // is used.
    static const ConnDetail& DetailOf(const ConnTableRead& read, size_t row, bool udp = false)
    {
        const ConnSnapshot& rows = udp ? read.udpRows : read.tcpRows;
        const auto& table = udp ? read.udpDetails : read.tcpDetails;
        static const ConnDetail none;
        const ConnDetail* detail = table ? table->Find(rows.at(row)) : nullptr;
        EXPECT_NE(detail, nullptr) << "row " << row;
        return detail ? *detail : none;
    }

    FakeIpHelper m_ip;
    ConnDetailReader m_reader;
    int64_t m_now = 5 * kSecondNs;
};

// With the columns hidden the reads are the Part's own: no inodes, no owners, no counts.
TEST_F(ConnDetailsTest, HiddenColumnsReadThePlainTables)
{
    // The plain and the extended table are both filled, so the read counters, not an empty result,
    // tell which one was used.
    MibTcpTable plain(1);
    plain[0].dwState = MIB_TCP_STATE_LISTEN;
    m_ip.SetTcp(plain);
    m_ip.SetTcpEx({TcpRow(80, 0, MIB_TCP_STATE_LISTEN, 101, 0)});
    const ConnTableRead read = Read(0);
    EXPECT_EQ(m_ip.tcpReads, 1);
    EXPECT_EQ(m_ip.udpReads, 1);
    EXPECT_EQ(m_ip.tcpExReads, 0);
    EXPECT_EQ(m_ip.udpExReads, 0);
    EXPECT_EQ(m_ip.ownerSources, 0);
    EXPECT_EQ(read.tcpRows.size(), 1u);
    EXPECT_FALSE(read.tcpDetails);
    EXPECT_FALSE(read.udpDetails);
}

// What each kind of column asks the kernel for: owners the inodes of both protocols, traffic the
// TCP counts alone (UDP keeps none, so its plain table does).
TEST_F(ConnDetailsTest, EachColumnKindAsksForItsOwnFields)
{
    // UDP has one row in both its tables, so the row count is 1 whichever of them a case reads.
    m_ip.SetTcpEx({TcpRow(80, 0, MIB_TCP_STATE_LISTEN, 101, 0)});
    m_ip.SetUdpEx({UdpRow(53, 102, 0)});
    m_ip.SetUdp({UdpRow(53, 0, 0)});
    struct Case
    {
        const char* name;
        ConnExtraColumns columns;
        int udpExReads;
        uint32_t flags;
        int ownerUpdates;
    };
    const Case cases[] = {
        {"pid", Columns({ColPid}), 1, 0, 1},
        {"user", Columns({ColUser}), 1, 0, 1},
        {"sent", Columns({ColSent}), 0, kReadTraffic, 0},
        {"rate", Columns({ColRate}), 0, kReadTraffic, 0},
        {"process_and_received", Columns({ColProcess, ColReceived}), 1, kReadTraffic, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's counters run on through the cases, so each case compares the difference from
        // its own start.
        const int udpEx = m_ip.udpExReads;
        const int udp = m_ip.udpReads;
        const int updates = m_ip.ownerUpdates;
        const ConnTableRead read = Read(c.columns);
        EXPECT_EQ(m_ip.udpExReads - udpEx, c.udpExReads);
        // One UDP table is read per pass, never both: an extended read replaces the plain one,
        // giving 1 - 1 = 0 plain reads for the pid column and 1 - 0 = 1 for the sent column.
        EXPECT_EQ(m_ip.udpReads - udp, 1 - c.udpExReads);
        EXPECT_EQ(m_ip.lastExFlags, c.flags);
        EXPECT_EQ(m_ip.ownerUpdates - updates, c.ownerUpdates);
        EXPECT_EQ(read.udpRows.size(), 1u);
        EXPECT_EQ(bool(read.udpDetails), c.udpExReads == 1);
    }
}

TEST_F(ConnDetailsTest, OwnersOfBothProtocolsAndFamilies)
{
    // IPv4 rows come first and the IPv6 row follows, so Tcp6Row ends up as row 4. Row 0 resolves
    // through inode 101 to process 4242, webd, and through uid 1000 to alice.
    m_ip.SetTcpEx({TcpRow(80, 0, MIB_TCP_STATE_LISTEN, 101, 1000),
                   TcpRow(5000, 80, MIB_TCP_STATE_TIME_WAIT, 0, 0, 0, 0, false),
                   TcpRow(6000, 22, MIB_TCP_STATE_ESTAB, 999, 1000),
                   TcpRow(6001, 22, MIB_TCP_STATE_ESTAB, 104, 4321)},
                  {Tcp6Row(443, 103, 1000)});
    m_ip.SetUdpEx({UdpRow(53, 102, 0)});
    const ConnTableRead read = Read(Columns({ColPid, ColProcess, ColUser}));
    // The row numbers below are used as indices, so a wrong count has to end the test here.
    ASSERT_EQ(read.tcpRows.size(), 5u);
    struct Expect
    {
        size_t row;
        bool udp;
        const char* pid;
        const char* program;
        const char* user;
    };
    const Expect expects[] = {
        {0, false, "4242", "webd", "alice"},
        {1, false, "", "", ""},              // time-wait: the kernel's uid 0 is nobody's
        {2, false, "", "", "alice"},         // a process the reader may not look into
        {3, false, "", "", "4321"},          // a uid the system does not name
        {4, false, "4242", "webd", "alice"}, // IPv6
        {0, true, "77", "sshd", "root"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << (e.udp ? " udp" : " tcp"));
        const ConnDetail& detail = DetailOf(read, e.row, e.udp);
        EXPECT_EQ(ConnDetailText(detail, ColPid), e.pid);
        EXPECT_EQ(ConnDetailText(detail, ColProcess), e.program);
        EXPECT_EQ(ConnDetailText(detail, ColUser), e.user);
        // TcpRow marks counts as present by default, yet none may show, since this read asked for
        // owner columns alone.
        EXPECT_EQ(ConnDetailText(detail, ColSent), "");
    }
}

// The rate is the bytes of both ways since the read before over the time between the two reads;
// a row new since then, one whose count went down and the first read have none.
TEST_F(ConnDetailsTest, RatesOverTheMeasuredInterval)
{
    const ConnExtraColumns traffic = Columns({ColSent, ColReceived, ColRate});
    // The first row becomes the measured one, the second will have its count fall, and the third
    // has no counts at all, so its sent text is blank rather than a zero.
    m_ip.SetTcpEx({TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 1, 0, 1001, 5000),
                   TcpRow(6001, 80, MIB_TCP_STATE_ESTAB, 2, 0, 90000, 90000),
                   TcpRow(6002, 80, MIB_TCP_STATE_SYN_SENT, 3, 0, 0, 0, false)});
    ConnTableRead first = Read(traffic);
    EXPECT_EQ(ConnDetailText(DetailOf(first, 0), ColSent), "1.0 kB");
    EXPECT_EQ(ConnDetailText(DetailOf(first, 0), ColReceived), "5.0 kB");
    EXPECT_EQ(ConnDetailText(DetailOf(first, 0), ColRate), "");
    EXPECT_EQ(ConnDetailText(DetailOf(first, 2), ColSent), "");

    // Two seconds pass, which makes the divisor visible: 300000 bytes sent plus 400000 received
    // are 700000, and over 2 s that is 350000 bytes a second. A rate that forgot the interval
    // would show twice as much.
    m_now += 2 * kSecondNs;
    m_ip.SetTcpEx({TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 1, 0, 1001 + 300000, 5000 + 400000),
                   TcpRow(6001, 80, MIB_TCP_STATE_ESTAB, 2, 0, 10, 10), // the endpoints reused
                   TcpRow(6002, 80, MIB_TCP_STATE_SYN_SENT, 3, 0, 0, 0, false),
                   TcpRow(6003, 80, MIB_TCP_STATE_ESTAB, 4, 0, 500, 500)});
    const ConnTableRead second = Read(traffic);
    const ConnDetail& moving = DetailOf(second, 0);
    EXPECT_TRUE(moving.hasRate);
    EXPECT_EQ(moving.rate, 350000u);
    EXPECT_EQ(ConnDetailText(moving, ColRate), "350 kB/s");
    EXPECT_EQ(ConnDetailText(DetailOf(second, 1), ColRate), "");
    EXPECT_EQ(ConnDetailText(DetailOf(second, 1), ColSent), "10 B");
    EXPECT_EQ(ConnDetailText(DetailOf(second, 2), ColRate), "");
    EXPECT_EQ(ConnDetailText(DetailOf(second, 3), ColRate), "");

    // Hidden and shown again: the counts of long ago give no rate.
    Read(0);
    // The read with no extra columns must have dropped the earlier counts, so the next one is a
    // first read again and has nothing to compare with.
    m_now += 60 * kSecondNs;
    const ConnTableRead again = Read(traffic);
    EXPECT_EQ(ConnDetailText(DetailOf(again, 0), ColRate), "");
}

TEST_F(ConnDetailsTest, FailedReadKeepsTheLastCountsForTheNextRate)
{
    const ConnExtraColumns rate = Columns({ColRate});
    m_ip.SetTcpEx({TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 1, 0, 0, 0)});
    Read(rate);
    m_now += kSecondNs;
    // The third argument makes the table read fail with this error.
    m_ip.SetTcpEx({}, {}, ENOBUFS);
    const ConnTableRead failed = Read(rate);
    EXPECT_EQ(failed.tcpResult, ENOBUFS);
    EXPECT_FALSE(failed.tcpDetails);
    m_now += kSecondNs;
    m_ip.SetTcpEx({TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 1, 0, 1000, 3000)});
    // 4000 bytes arrived over the 2 s since the last good read, hence 2000 a second; had the
    // failed read reset the time, it would be 4000. The temporary read lives until the end of the
    // whole expression, so taking the rate from it here is valid.
    EXPECT_EQ(DetailOf(Read(rate), 0).rate, 2000u);
}

// A connection that has gone keeps its last owner and counts while the list keeps its row (as
// many reads as planned), without a rate; one that comes back on the same endpoints is new.
TEST_F(ConnDetailsTest, VanishedConnectionsKeepTheirLastValuesWhileListed)
{
    const ConnExtraColumns columns = Columns({ColProcess, ColSent, ColRate});
    // The clock moves on after each read, so two calls in a row are one second apart without the
    // caller touching m_now.
    const auto read = [&] {
        ConnTableRead r;
        r.tcp = true;
        r.columns = columns;
        r.details = &m_reader;
        r.keepGoneReads = 2;
        r.Read(m_ip);
        m_now += kSecondNs;
        return r;
    };
    const MibTcpRowEx gone = TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 101, 0, 5000, 0);
    const MibTcpRowEx stays = TcpRow(6001, 80, MIB_TCP_STATE_ESTAB, 102, 0, 100, 0);
    m_ip.SetTcpEx({gone, stays});
    const ConnTableRead first = read();
    // The key is copied because the row leaves tcpRows in the next read, and the kept detail can
    // then be found only by key.
    const ConnKey goneKey = first.tcpRows.at(0);
    m_ip.SetTcpEx({stays});
    for (int reads = 1; reads <= 2; ++reads) {
        SCOPED_TRACE(reads);
        const ConnTableRead later = read();
        // The vanished connection is no row of the new read; only its detail stays behind.
        ASSERT_EQ(later.tcpRows.size(), 1u);
        const ConnDetail* kept = later.tcpDetails->Find(goneKey);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(ConnDetailText(*kept, ColProcess), "webd");
        EXPECT_EQ(ConnDetailText(*kept, ColSent), "5.0 kB");
        EXPECT_EQ(ConnDetailText(*kept, ColRate), "");
    }
    // This is the third read without the connection, one more than keepGoneReads allows, so its
    // detail is gone.
    EXPECT_EQ(read().tcpDetails->Find(goneKey), nullptr);

    // Back on the same endpoints, with a higher count, while the old one is still kept: a new
    // socket, no rate from the old one's count.
    m_ip.SetTcpEx({gone, stays});
    read();
    m_ip.SetTcpEx({stays});
    read();
    // Inode 105 in place of 101 is what tells the new socket from the old one. The count alone
    // could not: it rose from 5000 to 9000, which looks like ordinary traffic and would give a
    // false rate.
    m_ip.SetTcpEx({TcpRow(6000, 80, MIB_TCP_STATE_ESTAB, 105, 0, 9000, 0), stays});
    const ConnDetail* back = read().tcpDetails->Find(goneKey);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sent, 9000u);
    EXPECT_FALSE(back->hasRate);
    // Age 0 belongs to a connection present in this very read, so the kept entry's age must not
    // carry over.
    EXPECT_EQ(back->age, 0u);
}

// Rows for the order of the extra columns: numbers that sort otherwise as texts, rows without
// a value, and texts of both cases.
TEST(ConnDetailOrderTest, ExtraColumnsSortAsNumbersAndTexts)
{
    // Rows 0 and 3 tie on sent with 10000 and rows 1 and 3 on user with alice, so the stable order
    // is tested as well. Row 0 has counts with received left at 0, which must sort after the rows
    // that have no counts.
    std::vector<ConnDetail> details(5);
    details[0].pid = 9;
    details[0].program = "zsh";
    details[0].user = "bob";
    details[0].hasTraffic = true;
    details[0].sent = 10000;
    details[0].hasRate = true;
    details[0].rate = 9;
    details[1].pid = 10000;
    details[1].program = "Xorg";
    details[1].user = "alice";
    details[1].hasTraffic = true;
    details[1].sent = 9;
    details[1].received = 1ull << 50; // wider than a narrow key
    details[1].hasRate = true;
    details[1].rate = 10000;
    details[2].user = "root"; // no process, no counts
    details[3].pid = 80;
    details[3].program = "apache";
    details[3].user = "alice";
    details[3].hasTraffic = true;
    details[3].sent = 10000;
    details[3].received = 3;
    std::vector<ConnKey> keys(details.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i].localPort = NetPort(uint16_t(i));
    // These are pointers into details, so that vector must not grow or be moved from here on.
    ConnRowDetails rows;
    for (const ConnDetail& detail : details)
        rows.push_back(&detail);
    rows.back() = nullptr; // a row without details

    struct Case
    {
        int column;
        std::vector<uint32_t> up;
    };
    // Rows without a value come first going up, in table order. By pid that gives 2 and 4, then 9,
    // 80 and 10000, that is rows 0, 3 and 1; as texts the last three would be reversed. Programs
    // compare with case, so "Xorg" precedes "apache".
    const Case cases[] = {
        {ColPid, {2, 4, 0, 3, 1}},  {ColProcess, {2, 4, 1, 3, 0}},  {ColUser, {4, 1, 3, 0, 2}},
        {ColSent, {2, 4, 1, 0, 3}}, {ColReceived, {2, 4, 0, 3, 1}}, {ColRate, {2, 3, 4, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExtraColumnHeading(c.column));
        EXPECT_EQ(ArrangeRows(keys, {c.column, ConnSortOrder::Ascending}, nullptr, &rows), c.up);
        // Down is the reverse, ties keeping their table order.
        std::vector<uint32_t> down = ArrangeRows(keys, {c.column, ConnSortOrder::Descending}, nullptr, &rows);
        // Neighbours are checked instead of a reversed list, because plainly reversing the
        // ascending order would also turn the ties round.
        for (size_t i = 1; i < down.size(); ++i) {
            const int order = CompareDetails(rows[down[i - 1]], rows[down[i]], c.column);
            EXPECT_TRUE(order > 0 || (order == 0 && down[i - 1] < down[i])) << i;
        }
        // Without details every row has no value: the table order.
        EXPECT_EQ(ArrangeRows(keys, {c.column, ConnSortOrder::Ascending}),
                  (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    }
}

TEST(ConnDetailOrderTest, StoredExtraColumnsAndHiddenOnes)
{
    // Stored orders are 1 for ascending and 2 for descending. A column past the last one gives the
    // default sort, not an error.
    EXPECT_EQ(SortFromStored(ColRate, 2), (ConnSort{ColRate, ConnSortOrder::Descending}));
    EXPECT_EQ(SortFromStored(ConnListColumnCount, 1), ConnSort{});
    EXPECT_EQ(NextSort({}, ColPid), (ConnSort{ColPid, ConnSortOrder::Ascending}));
    EXPECT_EQ(NextSort({}, ConnListColumnCount), ConnSort{});
    const ConnSort byRate{ColRate, ConnSortOrder::Ascending};
    // Sorting by a hidden column falls back to the default, while a column that is not one of the
    // extra ones, such as the local port, needs no bit to keep its sort.
    EXPECT_EQ(ShownSort(byRate, 0), ConnSort{});
    EXPECT_EQ(ShownSort(byRate, ExtraColumnBit(ColPid)), ConnSort{});
    EXPECT_EQ(ShownSort(byRate, ExtraColumnBit(ColRate)), byRate);
    const ConnSort byPort{ColLocalPort, ConnSortOrder::Descending};
    EXPECT_EQ(ShownSort(byPort, 0), byPort);
}

// The search sees the texts of the extra columns that are shown, and only those.
TEST(ConnDetailOrderTest, SearchMatchesShownExtraTexts)
{
    ConnKey key;
    key.localPort = NetPort(8080);
    ConnDetail detail;
    detail.pid = 4242;
    detail.program = "Firefox";
    detail.user = "alice";
    detail.hasTraffic = true;
    detail.sent = 1200000;
    // The search is in lower case and the program is "Firefox", so a match also shows that case is
    // ignored. The last argument is the set of shown columns, and a null detail matches nothing
    // even with the full set.
    const ConnSearch search("fire");
    EXPECT_FALSE(search.Matches(key, false, nullptr, nullptr, &detail, 0));
    EXPECT_FALSE(search.Matches(key, false, nullptr, nullptr, &detail, ExtraColumnBit(ColUser)));
    EXPECT_TRUE(search.Matches(key, false, nullptr, nullptr, &detail, ExtraColumnBit(ColProcess)));
    EXPECT_FALSE(search.Matches(key, false, nullptr, nullptr, nullptr, kConnAllExtraColumns));
    EXPECT_TRUE(ConnSearch("4242").Matches(key, false, nullptr, nullptr, &detail, ExtraColumnBit(ColPid)));
    // The search runs on the formatted text: 1200000 bytes read "1.2 MB", so the raw digits are
    // not what is compared.
    EXPECT_TRUE(ConnSearch("1.2 mb").Matches(key, false, nullptr, nullptr, &detail, ExtraColumnBit(ColSent)));
    EXPECT_TRUE(ConnSearch("8080").Matches(key, false, nullptr, nullptr, &detail, 0));
}

} // namespace
} // namespace corvale
