// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxIpHelper.h"

#include "netns/LinuxIpHelperFixture.h"
#include "netns/SsTable.h"
#include "netns/TestSockets.h"
#include "platform/NetlinkSocket.h"
#include "platform/SockDiag.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace corvale::test {
namespace {

TEST_F(LinuxIpHelperNetns, TcpTableIsWhatSsListsInEveryState)
{
    constexpr uint16_t kV4 = 40001, kDual = 40002, kV6Only = 40004, kLoop6 = 40005, kDeferred = 40006;
    int status = 0;
    NetnsFixture::Run(
        {"ip", "-n", m_ns->Name(), "route", "add", "10.9.0.0/24", "dev", "lo", "src", "127.0.0.1"}, &status);
    ASSERT_EQ(status, 0);

    Fd v4 = Listen("127.0.0.1", kV4);
    Fd dual = Listen("::", kDual);
    Fd v6only = Listen("::", kV6Only, true);
    Fd loop6 = Listen("::1", kLoop6);
    Fd deferred = Listen("127.0.0.1", kDeferred);
    const int deferSeconds = 30;
    ASSERT_EQ(setsockopt(deferred.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds),
              0);

    Pair plain = Connect(v4, "127.0.0.1", kV4);
    Pair intoDual = Connect(dual, "127.0.0.1", kDual);        // accepted socket is IPv6, IPv4-mapped
    Pair mappedClient = Connect(v4, "::ffff:127.0.0.1", kV4); // client socket is IPv6, IPv4-mapped
    Pair pure6 = Connect(loop6, "::1", kLoop6);
    Pair pure6Dual = Connect(dual, "::1", kDual); // IPv6 through the dual-stack listener
    // These two pairs start out like the plain one; closing one end or both further down moves
    // them into the closing states.
    Pair finWait = Connect(v4, "127.0.0.1", kV4);
    Pair timeWait = Connect(v4, "127.0.0.1", kV4);
    Fd synSent;
    Fd synRecvClient;
    Inside([&] {
        synSent = TcpConnectNonBlocking("10.9.0.2", 80); // routed into lo, never answered
        // With deferred accept the handshake's last ACK is dropped, so the server side stays SYN_RECV.
        synRecvClient = TcpConnect("127.0.0.1", kDeferred);
    });
    ASSERT_TRUE(synSent.Valid() && synRecvClient.Valid());
    // All three rows are built before the ends are closed, each with the state it is going to
    // reach rather than the one it has now.
    const MibTcpRow finWaitRow = RowOf(finWait.client, MIB_TCP_STATE_FIN_WAIT2);
    const MibTcpRow closeWaitRow = RowOf(finWait.server, MIB_TCP_STATE_CLOSE_WAIT);
    const MibTcpRow timeWaitRow = RowOf(timeWait.client, MIB_TCP_STATE_TIME_WAIT);
    // Closing just the client leaves it in FIN_WAIT2 and its open server in CLOSE_WAIT. In the
    // other pair the client must close before the server, because TIME_WAIT stays with the end
    // that closes first.
    finWait.client = Fd();
    timeWait.client = Fd();
    timeWait.server = Fd();

    // The peer acknowledges a FIN with a delayed ACK: wait until FIN_WAIT1 has become FIN_WAIT2.
    MibTcpTable table;
    // Polls for up to 100 rounds of 20 ms, about two seconds. Running out is not reported here:
    // both awaited rows are also in the expected list, so a missing one fails there with the table
    // printed. The last table read is the one compared below.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(ReadTcp(table), 0);
        if (HasRow(table, finWaitRow) && HasRow(table, timeWaitRow))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool ok = false;
    // ss runs after the states have settled, and no socket is opened or closed between the two
    // readings, so they can be compared row for row.
    const MibTcpTable ss = SsTcpTable(*m_ns, ok);
    ASSERT_TRUE(ok);

    EXPECT_TRUE(IsSorted(table)) << Text(table);
    EXPECT_TRUE(SameRows(table, Sorted(ss))) << "ours:\n" << Text(table) << "ss:\n" << Text(Sorted(ss));

    // An IPv4-mapped socket is expected as a plain IPv4 row, and the dual-stack listener as
    // address 0. RowOf with state 0 is used just to get at a local port. The last two rows are the
    // two ends of one deferred connection: the client already counts it as established while the
    // server side is still half open.
    const MibTcpRow expected[] = {
        {MIB_TCP_STATE_LISTEN, Ipv4("127.0.0.1"), Port(kV4), 0, 0},
        {MIB_TCP_STATE_LISTEN, 0, Port(kDual), 0, 0},
        {MIB_TCP_STATE_LISTEN, Ipv4("127.0.0.1"), Port(kDeferred), 0, 0},
        RowOf(plain.client, MIB_TCP_STATE_ESTAB),
        RowOf(plain.server, MIB_TCP_STATE_ESTAB),
        RowOf(intoDual.client, MIB_TCP_STATE_ESTAB),
        RowOf(intoDual.server, MIB_TCP_STATE_ESTAB),
        RowOf(mappedClient.client, MIB_TCP_STATE_ESTAB),
        RowOf(mappedClient.server, MIB_TCP_STATE_ESTAB),
        finWaitRow,
        closeWaitRow,
        timeWaitRow,
        {MIB_TCP_STATE_SYN_SENT, Ipv4("127.0.0.1"), RowOf(synSent, 0).dwLocalPort, Ipv4("10.9.0.2"),
         Port(80)},
        RowOf(synRecvClient, MIB_TCP_STATE_ESTAB),
        {MIB_TCP_STATE_SYN_RCVD, Ipv4("127.0.0.1"), Port(kDeferred), Ipv4("127.0.0.1"),
         RowOf(synRecvClient, 0).dwLocalPort},
    };
    for (const MibTcpRow& row : expected)
        EXPECT_TRUE(HasRow(table, row)) << "missing " << Text(row) << "\n" << Text(table);
    // Sockets that carry no IPv4 must stay out of the table. The pure IPv6 connection into the
    // dual-stack listener shares its port with listed rows, so a port check cannot catch it; the
    // count of 15 rows does.
    EXPECT_FALSE(HasPort(table, kV6Only));
    EXPECT_FALSE(HasPort(table, kLoop6));
    EXPECT_EQ(table.size(), std::size(expected)) << Text(table);

    // The same content must come back when no sorting is asked for; sorting the result here makes
    // the comparison independent of the order the rows arrived in.
    MibTcpTable unsorted;
    ASSERT_EQ(ReadTcp(unsorted, false), 0);
    EXPECT_TRUE(SameRows(Sorted(unsorted), table));
}

TEST_F(LinuxIpHelperNetns, UdpTableIsWhatSsLists)
{
    // One UDP socket to bind, with listed telling whether the IPv4 table is expected to show it.
    struct Bound
    {
        const char* addr;
        uint16_t port;
        bool v6only;
        bool listed;
    };
    // Each port appears once, so a port alone identifies a socket later on. Order matters too: the
    // connects below pick entries 6 and 7 by index, which are ports 41007 and 41008. Six entries
    // are marked as listed, which is the final row count.
    const Bound sockets[] = {
        {"127.0.0.1", 41001, false, true}, {"0.0.0.0", 41002, false, true},
        {"::", 41003, false, true},        {"::", 41004, true, false},
        {"::1", 41005, false, false},      {"::ffff:127.0.0.1", 41006, false, true},
        {"127.0.0.2", 41007, false, true}, {"::ffff:127.0.0.3", 41008, false, true},
    };
    std::vector<Fd> held;
    Inside([&] {
        for (const Bound& b : sockets)
            held.push_back(UdpBind(b.addr, b.port, b.v6only));
        // Connected sockets keep their row, the mapped one too.
        EXPECT_EQ(UdpConnect(held[6], "127.0.0.1", 41001), 0);
        EXPECT_EQ(UdpConnect(held[7], "::ffff:127.0.0.1", 41001), 0);
    });
    // Validity is asserted out here because an ASSERT inside the lambda would leave just the
    // lambda, not the test.
    for (size_t i = 0; i < held.size(); ++i)
        ASSERT_TRUE(held[i].Valid()) << sockets[i].addr << " " << sockets[i].port;

    MibUdpTable table;
    ASSERT_EQ(ReadUdp(table), 0);
    bool ok = false;
    const MibUdpTable ss = SsUdpTable(*m_ns, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(IsSorted(table)) << Text(table);
    EXPECT_TRUE(SameRows(table, Sorted(ss))) << "ours:\n" << Text(table) << "ss:\n" << Text(Sorted(ss));

    for (const Bound& b : sockets) {
        const bool present = std::any_of(table.begin(), table.end(),
                                         [&](const MibUdpRow& r) { return r.dwLocalPort == Port(b.port); });
        EXPECT_EQ(present, b.listed) << b.addr << " port " << b.port;
    }
    const auto rowFor = [&](uint16_t port) {
        return std::find_if(table.begin(), table.end(),
                            [&](const MibUdpRow& r) { return r.dwLocalPort == Port(port); });
    };
    EXPECT_EQ(rowFor(41003)->dwLocalAddr, 0u);
    EXPECT_EQ(rowFor(41006)->dwLocalAddr, Ipv4("127.0.0.1"));
    EXPECT_EQ(rowFor(41008)->dwLocalAddr, Ipv4("127.0.0.3"));
    EXPECT_EQ(table.size(), 6u);
}

TEST_F(LinuxIpHelperNetns, ReadsFromManyThreadsAtOnceAgree)
{
    Fd listener = Listen("127.0.0.1", 42000);
    std::vector<Pair> pairs;
    for (int i = 0; i < 50; ++i)
        pairs.push_back(Connect(listener, "127.0.0.1", 42000));
    MibTcpTable reference;
    ASSERT_EQ(ReadTcp(reference), 0);
    // One listener plus both ends of 50 connections: 1 + 50 * 2 = 101.
    ASSERT_EQ(reference.size(), 101u);

    // The threads add to a shared atomic counter, and the single assertion runs after they have
    // been joined.
    std::atomic<int> failures{0};
    // The threads are started inside the namespace because a new Linux thread inherits the network
    // namespace of its creator. They share m_helper and capture locals by reference, so they are
    // joined before the lambda returns.
    Inside([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                // Eight threads do 25 rounds each, 200 in all. Nothing changes the sockets
                // meanwhile, so every TCP read must equal the reference, and the UDP table must be
                // empty since no UDP socket was opened.
                for (int i = 0; i < 25; ++i) {
                    MibTcpTable tcp;
                    MibUdpTable udp;
                    if (m_helper.GetTcpTable(tcp, true) != 0 || !SameRows(tcp, reference) ||
                        m_helper.GetUdpTable(udp, true) != 0 || !udp.empty())
                        ++failures;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    });
    EXPECT_EQ(failures.load(), 0);
}

// One TCP dump of a family (AF_UNSPEC: both, in one walk), read the way the table read does it;
// ipv6 counts the IPv6 sockets among the replies, those that carry IPv4 and those that do not.
int DumpTcp(uint8_t family, MibTcpTable& rows, size_t& ipv6)
{
    NetlinkSocket sock;
    if (int error = sock.Open(NETLINK_SOCK_DIAG))
        return error;
    // The same sequence number goes into the request and into the parser call below, together with
    // the socket's port id, which is how netlink replies are tied to their request.
    const uint32_t seq = sock.NextSequence();
    const std::vector<uint8_t> request =
        sockdiag::MakeDumpRequest(family, IPPROTO_TCP, sockdiag::kAllStates, seq);
    if (int error = sock.Send(request.data(), request.size()))
        return error;
    std::vector<uint8_t> buffer(65536);
    // A dump can span several datagrams, so this goes on until the parser reports the end and
    // hands over the dump's own error. Rows and the ipv6 count build up across rounds; on an early
    // error they hold what had been read so far.
    for (;;) {
        size_t length = 0;
        if (int error = sock.Receive(buffer, length))
            return error;
        // As wide as the header's unsigned length, so that NLMSG_OK compares without a sign change.
        long left = static_cast<long>(length);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            // The type is tested first because control messages, such as the one ending the dump,
            // do not carry an inet_diag_msg to look into.
            if (h->nlmsg_type == sockdiag::DumpReplyType(family) &&
                static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_family == AF_INET6)
                ++ipv6;
        }
        const sockdiag::ChunkResult chunk = sockdiag::ParseTcpChunk(
            {buffer.data(), length}, {seq, sock.PortId(), sockdiag::DumpReplyType(family)}, rows);
        if (chunk.done)
            return chunk.error;
    }
}

// The read walks the table once for both families: that one dump holds what the two dumps of one
// family each hold, IPv6 sockets without IPv4 included (they are there for an IPv6 table to take).
TEST_F(LinuxIpHelperNetns, OneDumpOfBothFamiliesHoldsWhatTheFamilyDumpsHold)
{
    // Four listeners cover IPv4, dual-stack, IPv6 loopback and IPv6-only, so that the connections
    // below include sockets with a row and sockets without one.
    Fd v4 = Listen("127.0.0.1", 44001);
    Fd dual = Listen("::", 44002);
    Fd loop6 = Listen("::1", 44003);
    Fd v6only = Listen("::", 44004, true);
    std::vector<Pair> pairs;
    for (int i = 0; i < 3; ++i) {
        pairs.push_back(Connect(v4, "127.0.0.1", 44001));
        pairs.push_back(Connect(v4, "::ffff:127.0.0.1", 44001));
        pairs.push_back(Connect(dual, "127.0.0.1", 44002));
        pairs.push_back(Connect(loop6, "::1", 44003));
        pairs.push_back(Connect(v6only, "::1", 44004));
    }

    MibTcpTable both, v4rows, v6rows;
    size_t bothIpv6 = 0, v4Ipv6 = 0, v6Ipv6 = 0;
    // The three dumps are comparable because no socket changes between them. A failed ASSERT
    // leaves just the lambda, and the counts below then fail on the tables left empty.
    Inside([&] {
        ASSERT_EQ(DumpTcp(AF_UNSPEC, both, bothIpv6), 0);
        ASSERT_EQ(DumpTcp(AF_INET, v4rows, v4Ipv6), 0);
        ASSERT_EQ(DumpTcp(AF_INET6, v6rows, v6Ipv6), 0);
    });
    // Each family contributes part of the rows: the IPv4 dump 13 (a listener, 6 ends of plain
    // pairs, 3 servers of mapped clients, 3 clients of the dual-stack listener) and the IPv6 dump
    // 7 (the dual-stack listener, its 3 accepted sockets, 3 mapped clients).
    MibTcpTable families = v4rows;
    families.insert(families.end(), v6rows.begin(), v6rows.end());
    EXPECT_TRUE(SameRows(Sorted(both), Sorted(families))) << "one dump:\n"
                                                          << Text(Sorted(both)) << "two dumps:\n"
                                                          << Text(Sorted(families));
    // Listeners 1 + 1 + 0 + 0, and 3 pairs of each IPv4 kind, both ends.
    EXPECT_EQ(both.size(), 2u + 3 * 2 * 3);
    // Mapped sockets belong to the IPv6 family in the kernel, so the IPv4 dump must not return
    // them although they end up as IPv4 rows.
    EXPECT_EQ(v4Ipv6, 0u);
    EXPECT_EQ(bothIpv6, v6Ipv6);
    // The three IPv6 listeners; one end of the mapped pairs, both ends of the pure IPv6 ones.
    EXPECT_EQ(bothIpv6, 3u + 3 * (1 + 1 + 2 + 2));

    // Ties the hand-made dump to the helper: its table must hold the same rows as the single dump
    // of both families.
    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_TRUE(SameRows(table, Sorted(both)));
}

// Which end of which kind of connection is closed through its table row.
struct CloseCase
{
    const char* name;
    const char* listenAddr;
    const char* connectAddr;
    bool closeServerSide;
};

// Adds the parameter to the namespace fixture, so each case runs the same test body with its own
// addresses.
class CloseConnection : public LinuxIpHelperNetns, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseConnection, PeerSeesTheResetAndTheRowIsGone)
{
    const CloseCase& c = GetParam();
    Fd listener = Listen(c.listenAddr, 43000);
    Pair pair = Connect(listener, c.connectAddr, 43000);
    // A second connection to the same listener differs from the first just in the client's port.
    // It must survive, which shows that the close hit one connection and not everything on that
    // port.
    Pair bystander = Connect(listener, c.connectAddr, 43000);
    // These are references, so the errors below are read from the pair's own sockets.
    Fd& closed = c.closeServerSide ? pair.server : pair.client;
    Fd& peer = c.closeServerSide ? pair.client : pair.server;
    const MibTcpRow row = RowOf(closed, MIB_TCP_STATE_DELETE_TCB);

    ASSERT_EQ(Close(row), 0);
    // The two ends learn of it differently: the peer receives a reset, while the socket that was
    // destroyed locally reports an abort on its still open descriptor.
    EXPECT_EQ(ReceiveError(peer), ECONNRESET);
    EXPECT_EQ(ReceiveError(closed), ECONNABORTED);

    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_FALSE(HasRow(table, RowOf(closed, MIB_TCP_STATE_ESTAB))) << Text(table);
    EXPECT_TRUE(HasRow(table, RowOf(bystander.client, MIB_TCP_STATE_ESTAB))) << Text(table);
    EXPECT_TRUE(HasRow(table, RowOf(listener, MIB_TCP_STATE_LISTEN))) << Text(table);
}

// The dual-stack and mapped cases close an IPv6 socket through an IPv4 row, so the row's addresses
// have to be matched against mapped ones. The name is used as the test's suffix, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CloseConnection,
                         testing::Values(CloseCase{"Ipv4Client", "127.0.0.1", "127.0.0.1", false},
                                         CloseCase{"Ipv4Server", "127.0.0.1", "127.0.0.1", true},
                                         CloseCase{"DualStackServer", "::", "127.0.0.1", true},
                                         CloseCase{"MappedClient", "127.0.0.1", "::ffff:127.0.0.1", false},
                                         CloseCase{"MappedBothEnds", "::", "::ffff:127.0.0.1", false}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(LinuxIpHelperNetns, ClosingAGoneConnectionLeavesItsListenerAlone)
{
    Fd listener = Listen("127.0.0.1", 43100);
    Pair pair = Connect(listener, "127.0.0.1", 43100);
    // Starts from the row of a live connection and changes the remote port alone, so local address
    // and port still match the listener. Closing must fail rather than fall back to that listener
    // or to the real connection.
    MibTcpRow gone = RowOf(pair.server, MIB_TCP_STATE_DELETE_TCB);
    gone.dwRemotePort = Port(9); // no such connection, but the listener owns the local port

    EXPECT_EQ(Close(gone), ENOENT);
    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_TRUE(HasRow(table, RowOf(listener, MIB_TCP_STATE_LISTEN))) << Text(table);
    EXPECT_TRUE(HasRow(table, RowOf(pair.server, MIB_TCP_STATE_ESTAB))) << Text(table);
}

// A row that names a listener: its own endpoints (remote 0.0.0.0:0), as a LISTEN item keeps them
// after it has vanished, or its port on another address, where the kernel's lookup falls back to it.
struct ListenerCase
{
    const char* name;
    const char* listenAddr;
    const char* rowLocalAddr;
};

// GoogleTest finds this by overload and prints the case's name instead of the bytes of the struct.
void PrintTo(const ListenerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListenerRow : public LinuxIpHelperNetns, public testing::WithParamInterface<ListenerCase>
{
};

TEST_P(ListenerRow, IsRefusedAndTheListenerKeepsAccepting)
{
    const ListenerCase& c = GetParam();
    Fd listener = Listen(c.listenAddr, 43400);
    Pair pair = Connect(listener, "127.0.0.1", 43400);
    // Remote address and port are zero, as in a listener's own row, but the state asks for
    // deletion.
    const MibTcpRow row{MIB_TCP_STATE_DELETE_TCB, Ipv4(c.rowLocalAddr), Port(43400), 0, 0};

    EXPECT_EQ(Close(row), ENOENT);
    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_TRUE(HasRow(table, RowOf(listener, MIB_TCP_STATE_LISTEN))) << Text(table);
    EXPECT_TRUE(HasRow(table, RowOf(pair.server, MIB_TCP_STATE_ESTAB))) << Text(table);
    // The listener's row could still be there without the socket working, so a new connection is
    // made and accepted as well.
    Pair again = Connect(listener, "127.0.0.1", 43400);
    EXPECT_TRUE(again.server.Valid()) << "accept() on the listener still works";
    // ETIMEDOUT is the wanted result: neither data nor a reset reached the earlier connection
    // within the wait.
    EXPECT_EQ(ReceiveError(pair.client, 200), ETIMEDOUT) << "its connection is untouched";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListenerRow,
                         testing::Values(ListenerCase{"Loopback", "127.0.0.1", "127.0.0.1"},
                                         ListenerCase{"AnyAddress", "0.0.0.0", "0.0.0.0"},
                                         ListenerCase{"DualStack", "::", "0.0.0.0"},
                                         ListenerCase{"ItsPortOnAnotherAddress", "0.0.0.0", "127.0.0.1"}),
                         [](const testing::TestParamInfo<ListenerCase>& info) { return info.param.name; });

TEST_F(LinuxIpHelperNetns, ClosesTimeWaitAndHalfOpenConnectionsToo)
{
    Fd listener = Listen("127.0.0.1", 43150);
    Fd deferred = Listen("127.0.0.1", 43151);
    // Set before connecting, so that the handshake stays half open on the server side as in the
    // test of all states.
    const int deferSeconds = 30;
    ASSERT_EQ(setsockopt(deferred.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds),
              0);
    Pair closing = Connect(listener, "127.0.0.1", 43150);
    Fd halfOpen;
    // Just the client end is created, since a deferred listener has nothing to accept until data
    // arrives.
    Inside([&] { halfOpen = TcpConnect("127.0.0.1", 43151); });
    ASSERT_TRUE(halfOpen.Valid());
    const MibTcpRow client = RowOf(halfOpen, MIB_TCP_STATE_ESTAB);
    const MibTcpRow timeWait = RowOf(closing.client, MIB_TCP_STATE_TIME_WAIT);
    // The half-open end has no descriptor to ask, so its row is the client's with local and remote
    // swapped.
    const MibTcpRow synRecv{MIB_TCP_STATE_SYN_RCVD, client.dwRemoteAddr, client.dwRemotePort,
                            client.dwLocalAddr, client.dwLocalPort};
    // The client closes first so that TIME_WAIT lands on its side, which is the row built above.
    closing.client = Fd();
    closing.server = Fd();

    MibTcpTable table;
    // The table starts empty, so at least one read takes place. It gives up after 100 rounds of 10
    // ms, about a second, and the assertion after the loop reports that.
    for (int i = 0; i < 100 && !HasRow(table, timeWait); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ReadTcp(table), 0);
    }
    ASSERT_TRUE(HasRow(table, timeWait)) << Text(table);
    ASSERT_TRUE(HasRow(table, synRecv)) << Text(table);

    // The loop works on copies: changing the state for Close leaves timeWait and synRecv as they
    // were for the checks that follow.
    for (MibTcpRow row : {timeWait, synRecv}) {
        row.dwState = MIB_TCP_STATE_DELETE_TCB;
        EXPECT_EQ(Close(row), 0) << Text(row);
    }
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_FALSE(HasRow(table, timeWait)) << Text(table);
    EXPECT_FALSE(HasRow(table, synRecv)) << Text(table);
    EXPECT_TRUE(HasRow(table, client)) << Text(table); // the client never learns of it
}

TEST_F(LinuxIpHelperNetns, OnlyTheDeleteStateIsAccepted)
{
    Fd listener = Listen("127.0.0.1", 43200);
    Pair pair = Connect(listener, "127.0.0.1", 43200);
    // The endpoints name a live connection, so EINVAL can come just from the state. The table read
    // afterwards shows that the refused calls did not close it.
    for (uint32_t state : {0u, 1u, 5u, 11u, 13u})
        EXPECT_EQ(Close(RowOf(pair.client, state)), EINVAL) << state;
    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_TRUE(HasRow(table, RowOf(pair.client, MIB_TCP_STATE_ESTAB)));
}

TEST_F(LinuxIpHelperNetns, WithoutNetAdminTheKernelRefuses)
{
    Fd listener = Listen("127.0.0.1", 43300);
    Pair pair = Connect(listener, "127.0.0.1", 43300);
    const MibTcpRow row = RowOf(pair.client, MIB_TCP_STATE_DELETE_TCB);

    // The privilege is dropped in a child process so that the test process keeps its own. The
    // lambda's return value comes back as the result: 125 and 124 mark a failed setup, and
    // anything else is what SetTcpEntry returned.
    const int result = m_ns->RunInChild([&] {
        if (!SetNetAdmin(false, true))
            return 125;
        LinuxIpHelper helper;
        MibTcpTable table;
        // Three rows are the listener and the two ends of the connection.
        if (helper.GetTcpTable(table, true) != 0 || table.size() != 3)
            return 124; // reading needs no privilege
        return helper.SetTcpEntry(row);
    });
    EXPECT_EQ(result, EPERM);
    MibTcpTable table;
    ASSERT_EQ(ReadTcp(table), 0);
    EXPECT_TRUE(HasRow(table, RowOf(pair.client, MIB_TCP_STATE_ESTAB)));
    EXPECT_EQ(ReceiveError(pair.server, 200), ETIMEDOUT); // still open, nothing arrived
}

} // namespace
} // namespace corvale::test
