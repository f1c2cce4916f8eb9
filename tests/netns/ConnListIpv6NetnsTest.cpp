// SPDX-License-Identifier: GPL-3.0-or-later
// The connections list over the real tables of both families: every row that the model gives the
// list is a socket that ss lists in the namespace, with the texts of its columns, and the other way
// round, through a first refresh, through sockets coming and going, and with the IPv6 rows switched
// off and on again.
#include "netns/ConnNetnsFixture.h"
#include "netns/SsRowTexts.h"
#include "netns/SsTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace corvale::test {
namespace {

constexpr size_t kStatus = ColStatus;

bool IsUdp(const RowTexts& row)
{
    return row[ColProtocol].starts_with("UDP");
}

bool IsIpv6(const RowTexts& row)
{
    return row[ColProtocol].ends_with("v6");
}

std::vector<RowTexts> SortedRows(std::vector<RowTexts> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<RowTexts> Without(std::vector<RowTexts> rows, bool (*drop)(const RowTexts&))
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), drop), rows.end());
    return rows;
}

// Rows of a gone socket show "N/A" as their state until the leave time is over.
bool Vanished(const RowTexts& row)
{
    return row[kStatus] == StateText(0);
}

class ConnListIpv6 : public ConnNetns
{
protected:
    void SetUp() override
    {
        ConnNetns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeMixed(m_mixed);
    }

    // ss's rows now; fails the test when ss cannot be read.
    std::vector<RowTexts> Ss()
    {
        bool ok = false;
        std::vector<RowTexts> rows = SsListTexts(ok);
        EXPECT_TRUE(ok) << "ss failed or printed a line that could not be read";
        return rows;
    }

    // The sockets ss lists, those alike each counted.
    size_t SsSockets(bool withIpv6)
    {
        MibTcpTable tcp;
        MibTcp6Table tcp6;
        MibUdpTable udp;
        MibUdp6Table udp6;
        EXPECT_TRUE(SsTcpTables(*m_ns, tcp, tcp6) && SsUdpTables(*m_ns, udp, udp6));
        return tcp.size() + udp.size() + (withIpv6 ? tcp6.size() + udp6.size() : 0);
    }

    void ExpectListIs(const std::vector<RowTexts>& expected, const char* when)
    {
        const std::vector<RowTexts> list = ListTexts();
        EXPECT_EQ(list, expected) << when << "\nlist:\n" << Text(list) << "ss:\n" << Text(expected);
        EXPECT_TRUE(m_errors.messages.empty()) << m_errors.messages.front();
    }

    Mixed m_mixed;
};

TEST_F(ConnListIpv6, AFirstRefreshListsWhatSsListsRowForRow)
{
    Refresh();
    const std::vector<RowTexts> ss = Ss();
    ExpectListIs(ss, "after the first refresh");
    EXPECT_EQ(m_model.TcpCount() + m_model.UdpCount(), SsSockets(true)) << "sockets alike are counted each";

    // A few rows written out, so that the oracle itself is checked: a key that lost its family, its
    // second run of zeros or its interface would not give these.
    const RowTexts written[] = {
        {"TCP", "0.0.0.0", "47001", "N/A", "N/A", "LISTEN"},
        {"TCPv6", "::", "47001", "N/A", "N/A", "LISTEN"},
        {"TCPv6", "2001:db8::1:0:0:1", "47001", "2001:db8::1:0:0:2", "", "ESTABLISHED"},
        {"TCPv6", "fe80::1%v0", "47001", "fe80::2%v0", "", "ESTABLISHED"},
        {"TCP", "0.0.0.0", "47003", "N/A", "N/A", "LISTEN"},
        {"TCP", "10.47.0.1", "47003", "10.47.0.2", "", "ESTABLISHED"},
        {"TCPv6", "2001:db8::1:0:0:1", "", "2001:db8::1:0:0:2", "47004", "ESTABLISHED"},
        {"TCPv6", "2001:db8::1:0:0:1", "", "2001:db8::1:0:0:1", "47005", "FIN_WAIT2"},
        {"TCPv6", "2001:db8::1:0:0:1", "47005", "2001:db8::1:0:0:1", "", "CLOSE_WAIT"},
        {"UDP", "0.0.0.0", "47101", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "::", "47101", "N/A", "N/A", "LISTEN"},
        {"UDP", "0.0.0.0", "47103", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "2001:db8::1:0:0:1", "47104", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "fe80::1%v0", "47104", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "fe80::1%w0", "47104", "N/A", "N/A", "LISTEN"},
        {"TCPv6", "fe80::1%v0", "47006", "N/A", "N/A", "LISTEN"},
        {"TCPv6", "fe80::1%w0", "47006", "N/A", "N/A", "LISTEN"},
        {"UDPv6", "::1", "47105", "N/A", "N/A", "LISTEN"},
        {"UDP", "127.0.0.1", "47106", "N/A", "N/A", "LISTEN"},
    };
    const std::vector<RowTexts> list = ListTexts();
    for (const RowTexts& row : written) {
        // An empty field is an ephemeral port, whatever it is.
        const bool found = std::any_of(list.begin(), list.end(), [&](const RowTexts& shown) {
            for (size_t i = 0; i < row.size(); ++i)
                if (!row[i].empty() && row[i] != shown[i])
                    return false;
            return true;
        });
        EXPECT_TRUE(found) << "not listed: " << Text(row) << "\n" << Text(list);
    }
    // No row of the peer's own sockets, no IPv4-mapped address written as IPv6.
    for (const RowTexts& row : list) {
        EXPECT_FALSE(row[ColLocalAddress].starts_with("::ffff:")) << Text(row);
        EXPECT_FALSE(row[ColRemoteAddress].starts_with("::ffff:")) << Text(row);
    }
}

// Sockets of both families go, among them one of two that share a port in either protocol, and
// others come: the gone ones show "N/A" in place for the leave time, then leave; the rest is ss.
TEST_F(ConnListIpv6, SocketsThatComeAndGoAreFollowedInBothFamilies)
{
    Refresh();
    const std::vector<RowTexts> before = Ss();
    ExpectListIs(before, "after the first refresh");

    m_mixed.listen4 = Fd(); // its v6-only neighbour on the port stays
    m_mixed.udp4 = Fd();
    // Reset, so that neither end waits in TIME_WAIT.
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(m_mixed.loop6.client.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    m_mixed.loop6.client = Fd();
    m_mixed.loop6.server = Fd();
    Pair coming = Connect(m_mixed.listen6Only, "::1", Mixed::kShared);
    Fd comingUdp;
    Inside([&] { comingUdp = UdpBind("::1", Mixed::kUdpShared + 10); });
    ASSERT_TRUE(comingUdp.Valid());

    Refresh();
    const std::vector<RowTexts> after = Ss();
    std::vector<RowTexts> gone;
    for (RowTexts row : before) {
        if (std::find(after.begin(), after.end(), row) == after.end()) {
            row[kStatus] = StateText(0);
            gone.push_back(row);
        }
    }
    ASSERT_EQ(gone.size(), 4u) << Text(gone);
    EXPECT_EQ(after.size(), before.size() - gone.size() + 3) << Text(after);

    std::vector<RowTexts> list = ListTexts();
    std::vector<RowTexts> shownGone;
    std::copy_if(list.begin(), list.end(), std::back_inserter(shownGone), Vanished);
    EXPECT_EQ(SortedRows(shownGone), SortedRows(gone)) << "gone:\n" << Text(gone) << "list:\n" << Text(list);
    EXPECT_EQ(SortedRows(Without(list, Vanished)), SortedRows(after)) << "list:\n"
                                                                      << Text(list) << "ss:\n"
                                                                      << Text(after);
    EXPECT_TRUE(
        std::is_partitioned(list.begin(), list.end(), [](const RowTexts& row) { return !IsUdp(row); }))
        << "TCP rows before UDP rows:\n"
        << Text(list);

    for (uint32_t i = 0; i < m_model.Settings().leaveTime; ++i)
        Refresh();
    list = ListTexts();
    EXPECT_EQ(SortedRows(list), SortedRows(Ss())) << "after the leave time:\n" << Text(list);
    EXPECT_TRUE(std::is_partitioned(list.begin(), list.end(), [](const RowTexts& row) {
        return !IsUdp(row);
    })) << Text(list);
    EXPECT_TRUE(m_errors.messages.empty()) << m_errors.messages.front();
}

TEST_F(ConnListIpv6, SwitchingIpv6OffLeavesTheIpv4RowsAndOnBringsTheRestBack)
{
    Refresh();
    const std::vector<RowTexts> all = Ss();
    ExpectListIs(all, "after the first refresh");
    const std::vector<RowTexts> ipv4 = Without(all, IsIpv6);
    ASSERT_LT(ipv4.size(), all.size());

    m_model.SetShowIpv6(false);
    ExpectListIs(ipv4, "at once when IPv6 is switched off");
    Refresh();
    ExpectListIs(ipv4, "after a refresh without IPv6");
    EXPECT_EQ(m_model.TcpCount() + m_model.UdpCount(), SsSockets(false));

    m_model.SetShowIpv6(true);
    Refresh();
    ExpectListIs(all, "after a refresh with IPv6 again");

    // A read planned while IPv6 was shown and applied after it was switched off brings no IPv6 row.
    ConnTableRead read = m_model.PlanRead();
    Inside([&] { read.Read(m_helper); });
    m_model.SetShowIpv6(false);
    m_model.ApplyRead(read);
    ExpectListIs(ipv4, "after a read during which IPv6 was switched off");
    EXPECT_EQ(m_model.TcpCount() + m_model.UdpCount(), SsSockets(false));
}

} // namespace
} // namespace corvale::test
