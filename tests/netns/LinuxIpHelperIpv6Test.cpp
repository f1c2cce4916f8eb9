// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/LinuxIpHelperFixture.h"
#include "netns/SsTable.h"
#include "netns/TestSockets.h"
#include "platform/LinuxIpHelper.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

// The IPv6 tables: pure IPv6 sockets read beside the IPv4 tables from the same dumps, and closed
// by their IPv6 rows.
namespace corvale::test {
namespace {

// Checks the IPv6 socket tables against ss and against rows built from the test's own sockets,
// then closes connections through such rows. A test opens sockets in the namespace, derives the
// expected rows from their names, and reads the tables once the kernel has reached the states in
// question. Sockets that carry IPv4, dual-stack wildcards and mapped addresses among them, belong
// in the IPv4 table and the rest in the IPv6 one. Rows of connections about to be closed are taken
// while their descriptors are still open. The close tests look at both sides of the matter: the
// named connection must end, and its neighbours and listeners must stay.
constexpr const char* kGlobal = "2001:db8::1";
constexpr const char* kGlobal2 = "2001:db8::2";

// Adds two global IPv6 addresses to the base fixture's namespace: one is listened on, the other
// serves as a source address or as an address to which no listener is bound.
class Ipv6Tables : public LinuxIpHelperNetns
{
protected:
    void SetUp() override
    {
        LinuxIpHelperNetns::SetUp();
        // The base SetUp returns here even after a skip or a fatal failure, and Ip would then go
        // through a null or unusable m_ns.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Global addresses of the namespace's own, usable at once.
        for (const char* addr : {kGlobal, kGlobal2})
            ASSERT_TRUE(Ip({"-6", "addr", "add", std::string(addr) + "/128", "dev", "lo", "nodad"}));
    }

    // Reads both tables until pred holds for them (states that the kernel reaches a moment later).
    template <class Pred> void ReadUntil(MibTcpTable& table, MibTcp6Table& table6, Pred pred)
    {
        // Up to 100 reads with 20 ms between them, so about two seconds. Running out of tries is
        // not reported here: the caller's own checks then fail on the last tables read.
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(ReadTcp(table, table6), 0);
            if (pred())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Like Listen, but for several listeners on one port; each of them has to set SO_REUSEPORT,
    // the first one included, or a later bind is refused.
    Fd ListenReusePort(const std::string& addr, uint16_t port, bool v6only)
    {
        Fd sock;
        Inside([&] { sock = TcpListenReusePort(addr, port, v6only); });
        EXPECT_TRUE(sock.Valid()) << addr << " port " << port << (v6only ? " v6only" : "");
        return sock;
    }
};

// Gives the pending error of a socket, 0 when there is none and -1 when it could not be read.
// Reading SO_ERROR also clears it, so a second call does not see the same error again.
int SocketError(const Fd& sock)
{
    int error = -1;
    socklen_t length = sizeof error;
    getsockopt(sock.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

// Takes ports in host order and addresses as text, and stores both in the form the table rows use.
MibTcpRow Ipv4Row(uint32_t state, const char* local, uint16_t localPort, const char* remote,
                  uint16_t remotePort)
{
    return {state, Ipv4(local), Port(localPort), Ipv4(remote), Port(remotePort)};
}

TEST_F(Ipv6Tables, BothTcpTablesAreWhatSsListsInEveryState)
{
    // One port for each listener, so that a row in a failure message can be traced to its socket
    // by port alone.
    constexpr uint16_t kV4 = 45001, kDual = 45002, kV6Only = 45003, kLoop6 = 45004, kOnGlobal = 45005,
                       kDeferred = 45006;
    // SYNs towards this network loop back through lo and are dropped: nobody answers them.
    ASSERT_TRUE(Ip({"-6", "route", "add", "2001:db8:9::/64", "dev", "lo"}));

    Fd v4 = Listen("127.0.0.1", kV4);
    Fd dual = Listen("::", kDual);
    Fd v6only = Listen("::", kV6Only, true);
    Fd loop6 = Listen("::1", kLoop6);
    Fd onGlobal = Listen(kGlobal, kOnGlobal);
    Fd deferred = Listen("::1", kDeferred);
    const int deferSeconds = 30;
    // Has to be set before the client connects: the server then disregards the bare final ACK and
    // waits for data, which this client does not send.
    ASSERT_EQ(setsockopt(deferred.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds),
              0);

    Pair plain = Connect(v4, "127.0.0.1", kV4);
    Pair intoDual = Connect(dual, "127.0.0.1", kDual);        // the accepted end is IPv4-mapped
    Pair mappedClient = Connect(v4, "::ffff:127.0.0.1", kV4); // the client end is IPv4-mapped
    Pair pure6Dual = Connect(dual, "::1", kDual);
    Pair intoV6Only = Connect(v6only, "::1", kV6Only);
    Pair loop = Connect(loop6, "::1", kLoop6);
    Pair global = Connect(onGlobal, kGlobal, kOnGlobal, kGlobal2);
    Pair finWait = Connect(loop6, "::1", kLoop6);
    Pair timeWait = Connect(loop6, "::1", kLoop6);
    Fd synSent;
    Fd synRecvClient;
    Inside([&] {
        synSent = TcpConnectNonBlocking("2001:db8:9::2", 80);
        synRecvClient = TcpConnect("::1", kDeferred); // deferred accept leaves the server end SYN_RECV
    });
    ASSERT_TRUE(synSent.Valid() && synRecvClient.Valid());
    // The remote end is filled in by hand from the address and port passed to
    // TcpConnectNonBlocking, since the socket cannot name a peer before it is connected.
    MibTcp6Row synSentRow = Row6Of(synSent, MIB_TCP_STATE_SYN_SENT); // no peer name yet
    inet_pton(AF_INET6, "2001:db8:9::2", synSentRow.ucRemoteAddr);
    synSentRow.dwRemotePort = Port(80);
    const MibTcp6Row synRecvClientRow = Row6Of(synRecvClient, MIB_TCP_STATE_ESTAB);
    // The server's half is the client's row seen from the other end: a client row ::1:P to
    // ::1:45006 becomes ::1:45006 to ::1:P, where P is the client's port.
    MibTcp6Row synRecvRow = synRecvClientRow;
    synRecvRow.dwState = MIB_TCP_STATE_SYN_RCVD;
    std::swap(synRecvRow.ucLocalAddr, synRecvRow.ucRemoteAddr);
    std::swap(synRecvRow.dwLocalPort, synRecvRow.dwRemotePort);
    // These rows are read from the sockets' names and so must be built before the descriptors are
    // closed below; the state is the one each end is going to reach.
    const MibTcp6Row finWaitRow = Row6Of(finWait.client, MIB_TCP_STATE_FIN_WAIT2);
    const MibTcp6Row closeWaitRow = Row6Of(finWait.server, MIB_TCP_STATE_CLOSE_WAIT);
    const MibTcp6Row timeWaitRow = Row6Of(timeWait.client, MIB_TCP_STATE_TIME_WAIT);
    // Only the client closes. Its FIN is acknowledged by a server end that stays open, which
    // leaves FIN_WAIT2 on one side and CLOSE_WAIT on the other.
    finWait.client = Fd();
    // The client closes first and therefore keeps TIME_WAIT; the server end, closing second,
    // disappears. In the opposite order the TIME_WAIT row would carry the server's endpoints and
    // timeWaitRow would not be found.
    timeWait.client = Fd();
    timeWait.server = Fd();

    MibTcpTable table;
    MibTcp6Table table6;
    // These three rows depend on segments still under way, and ss must be asked only after they
    // have settled, or the two listings could differ merely by timing.
    ReadUntil(table, table6, [&] {
        return HasRow(table6, finWaitRow) && HasRow(table6, timeWaitRow) && HasRow(table6, synRecvRow);
    });
    MibTcpTable ss;
    MibTcp6Table ss6;
    ASSERT_TRUE(SsTcpTables(*m_ns, ss, ss6));

    EXPECT_TRUE(IsSorted(table)) << Text(table);
    EXPECT_TRUE(IsSorted(table6)) << Text(table6);
    // SameRows compares position by position, so the ss rows are sorted first; ours are passed as
    // read, since their order is part of what is tested.
    EXPECT_TRUE(SameRows(table, Sorted(ss))) << "ours:\n" << Text(table) << "ss:\n" << Text(Sorted(ss));
    EXPECT_TRUE(SameRows(table6, Sorted(ss6))) << "ours:\n" << Text(table6) << "ss:\n" << Text(Sorted(ss6));

    // The IPv4 table is the one the IPv4 read gives.
    MibTcpTable ipv4Only;
    ASSERT_EQ(ReadTcp(ipv4Only), 0);
    EXPECT_TRUE(SameRows(ipv4Only, table)) << "IPv4 read:\n" << Text(ipv4Only) << "both:\n" << Text(table);

    // Two listeners and both ends of three connections. An IPv6 socket talking to a mapped address
    // counts as IPv4 on whichever end it is.
    const MibTcpRow expected[] = {
        Ipv4Row(MIB_TCP_STATE_LISTEN, "127.0.0.1", kV4, "0.0.0.0", 0),
        Ipv4Row(MIB_TCP_STATE_LISTEN, "0.0.0.0", kDual, "0.0.0.0", 0),
        RowOf(plain.client, MIB_TCP_STATE_ESTAB),
        RowOf(plain.server, MIB_TCP_STATE_ESTAB),
        RowOf(intoDual.client, MIB_TCP_STATE_ESTAB),
        RowOf(intoDual.server, MIB_TCP_STATE_ESTAB),
        RowOf(mappedClient.client, MIB_TCP_STATE_ESTAB),
        RowOf(mappedClient.server, MIB_TCP_STATE_ESTAB),
    };
    for (const MibTcpRow& row : expected)
        EXPECT_TRUE(HasRow(table, row)) << "missing " << Text(row) << "\n" << Text(table);
    // Eight rows expected and eight in the table: together with the lookups above this rules out
    // extra rows, such as an IPv6 socket listed here by mistake.
    EXPECT_EQ(table.size(), std::size(expected)) << Text(table);

    // Listeners keep the remote fields the kernel gives them: the wildcard and port 0.
    const MibTcp6Row expected6[] = {
        Row6(MIB_TCP_STATE_LISTEN, "::", kV6Only, "::", 0),
        Row6(MIB_TCP_STATE_LISTEN, "::1", kLoop6, "::", 0),
        Row6(MIB_TCP_STATE_LISTEN, kGlobal, kOnGlobal, "::", 0),
        Row6(MIB_TCP_STATE_LISTEN, "::1", kDeferred, "::", 0),
        Row6Of(pure6Dual.client, MIB_TCP_STATE_ESTAB),
        Row6Of(pure6Dual.server, MIB_TCP_STATE_ESTAB),
        Row6Of(intoV6Only.client, MIB_TCP_STATE_ESTAB),
        Row6Of(intoV6Only.server, MIB_TCP_STATE_ESTAB),
        Row6Of(loop.client, MIB_TCP_STATE_ESTAB),
        Row6Of(loop.server, MIB_TCP_STATE_ESTAB),
        Row6Of(global.client, MIB_TCP_STATE_ESTAB),
        Row6Of(global.server, MIB_TCP_STATE_ESTAB),
        finWaitRow,
        closeWaitRow,
        timeWaitRow,
        synSentRow,
        synRecvClientRow,
        synRecvRow,
    };
    for (const MibTcp6Row& row : expected6)
        EXPECT_TRUE(HasRow(table6, row)) << "missing " << Text(row) << "\n" << Text(table6);
    // Four listeners, eight ends of established connections and six rows in other states make 18.
    EXPECT_EQ(table6.size(), std::size(expected6)) << Text(table6);
    // Spells out the server end of the global connection by address, so the check does not rest on
    // Row6Of alone. State 0 is a filler, as just the port of that row is used, turned to host
    // order for Row6.
    EXPECT_TRUE(HasRow(table6, Row6(MIB_TCP_STATE_ESTAB, kGlobal, kOnGlobal, kGlobal2,
                                    ntohs(uint16_t(Row6Of(global.client, 0).dwLocalPort)))))
        << Text(table6);

    MibTcpTable unsorted;
    MibTcp6Table unsorted6;
    ASSERT_EQ(ReadTcp(unsorted, unsorted6, false), 0);
    // An unsorted read promises the same rows but no order, so it is sorted here before the
    // comparison.
    EXPECT_TRUE(SameRows(Sorted(unsorted), table));
    EXPECT_TRUE(SameRows(Sorted(unsorted6), table6));
}

TEST_F(Ipv6Tables, BothUdpTablesAreWhatSsLists)
{
    struct Bound
    {
        const char* addr;
        uint16_t port;
        bool v6only;
        const char* connectTo; // connected to this address's port 46005, when given
        const char* listedAs;  // the local address listed, in the IPv4 table when it is dotted
    };
    // Each port is used once, so it identifies its socket. Connecting a wildcard socket makes the
    // kernel choose a local address, which is why 46009 is listed as ::1 and 46010, connected to a
    // mapped address, moves to the IPv4 table as 127.0.0.1.
    const Bound sockets[] = {
        {"127.0.0.1", 46001, false, nullptr, "127.0.0.1"},
        {"0.0.0.0", 46002, false, nullptr, "0.0.0.0"},
        {"::", 46003, false, nullptr, "0.0.0.0"},
        {"::", 46004, true, nullptr, "::"},
        {"::1", 46005, false, nullptr, "::1"},
        {"::ffff:127.0.0.1", 46006, false, nullptr, "127.0.0.1"},
        {kGlobal, 46007, false, nullptr, kGlobal},
        {"::1", 46008, false, "::1", "::1"},
        {"::", 46009, false, "::1", "::1"},
        {"::", 46010, false, "::ffff:127.0.0.1", "127.0.0.1"},
        {"::", 46011, true, kGlobal, kGlobal},
    };
    // Keeps the sockets open until the end of the test; a closed one would drop out of the later
    // reads.
    std::vector<Fd> held;
    Inside([&] {
        for (const Bound& b : sockets) {
            held.push_back(UdpBind(b.addr, b.port, b.v6only));
            if (b.connectTo) {
                EXPECT_EQ(UdpConnect(held.back(), b.connectTo, 46005), 0) << b.port;
            }
        }
    });
    // Checked out here because a fatal assertion inside the lambda would leave the lambda only,
    // and the test would go on.
    for (size_t i = 0; i < held.size(); ++i)
        ASSERT_TRUE(held[i].Valid()) << sockets[i].addr << " " << sockets[i].port;

    MibUdpTable table;
    MibUdp6Table table6;
    ASSERT_EQ(ReadUdp(table, table6), 0);
    MibUdpTable ss;
    MibUdp6Table ss6;
    ASSERT_TRUE(SsUdpTables(*m_ns, ss, ss6));
    EXPECT_TRUE(IsSorted(table)) << Text(table);
    EXPECT_TRUE(IsSorted(table6)) << Text(table6);
    EXPECT_TRUE(SameRows(table, Sorted(ss))) << "ours:\n" << Text(table) << "ss:\n" << Text(Sorted(ss));
    EXPECT_TRUE(SameRows(table6, Sorted(ss6))) << "ours:\n" << Text(table6) << "ss:\n" << Text(Sorted(ss6));

    MibUdpTable ipv4Only;
    ASSERT_EQ(ReadUdp(ipv4Only), 0);
    EXPECT_TRUE(SameRows(ipv4Only, table));

    for (const Bound& b : sockets) {
        const bool ipv4 = std::string(b.listedAs).find(':') == std::string::npos;
        MibUdp6Row row6;
        inet_pton(AF_INET6, b.listedAs, row6.ucLocalAddr);
        row6.dwLocalPort = Port(b.port);
        // Each socket is looked up in both tables and must be present in exactly the one that
        // listedAs calls for.
        EXPECT_EQ(HasRow(table, MibUdpRow{Ipv4(b.listedAs), Port(b.port)}), ipv4) << b.port << "\n"
                                                                                  << Text(table);
        EXPECT_EQ(HasRow(table6, row6), !ipv4) << b.port << "\n" << Text(table6);
    }
    // Eleven sockets give eleven rows over both tables, five IPv4 and six IPv6; a dual-stack
    // socket listed in both would make it twelve.
    EXPECT_EQ(table.size() + table6.size(), std::size(sockets));

    MibUdpTable unsorted;
    MibUdp6Table unsorted6;
    ASSERT_EQ(ReadUdp(unsorted, unsorted6, false), 0);
    EXPECT_TRUE(SameRows(Sorted(unsorted), table));
    EXPECT_TRUE(SameRows(Sorted(unsorted6), table6));
}

// A read that fails empties both tables, as a read that succeeds replaces them.
TEST_F(Ipv6Tables, BothTablesReplaceTheCallersRows)
{
    Fd loop6 = Listen("::1", 45101);
    Fd v4 = Listen("127.0.0.1", 45102);
    // Filled beforehand with 3 and 5 rows: a read that appended would end with 4 and 6 instead of
    // 1 and 1.
    MibTcpTable table(3);
    MibTcp6Table table6(5);
    ASSERT_EQ(ReadTcp(table, table6), 0);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table6.size(), 1u);
    MibUdpTable udp(2);
    MibUdp6Table udp6(4);
    ASSERT_EQ(ReadUdp(udp, udp6), 0);
    // The namespace has no UDP sockets in this test, so a successful read must leave nothing of
    // the 2 and 4 rows handed in.
    EXPECT_TRUE(udp.empty());
    EXPECT_TRUE(udp6.empty());

    // With no descriptor to be had, no dump can start.
    const int result = m_ns->RunInChild([&] {
        const rlimit none{0, 0};
        // Done in a child process, as the limit applies to the whole process and would otherwise
        // stop the rest of the tests from opening anything.
        if (setrlimit(RLIMIT_NOFILE, &none) != 0)
            return 125;
        MibTcpTable t(3);
        MibTcp6Table t6(5);
        MibUdpTable u(2);
        MibUdp6Table u6(4);
        const int tcp = m_helper.GetTcpTables(t, t6, true);
        const int udpResult = m_helper.GetUdpTables(u, u6, true);
        // The exit codes tell the outcomes apart: 125 the limit could not be set, 124 a read
        // claimed success without a descriptor, 123 a failed read left rows behind.
        if (tcp == 0 || udpResult == 0)
            return 124;
        return t.empty() && t6.empty() && u.empty() && u6.empty() ? 0 : 123;
    });
    EXPECT_EQ(result, 0);
}

// Reads of one family and of both, from many threads at once, agree with each other.
TEST_F(Ipv6Tables, ReadsOfOneAndBothFamiliesFromManyThreadsAgree)
{
    Fd v4 = Listen("127.0.0.1", 45201);
    Fd loop6 = Listen("::1", 45202);
    std::vector<Pair> pairs;
    // Twenty connections with two ends each plus the listener give 41 rows for each family, the
    // sizes asserted below.
    for (int i = 0; i < 20; ++i) {
        pairs.push_back(Connect(v4, "127.0.0.1", 45201));
        pairs.push_back(Connect(loop6, "::1", 45202));
    }
    MibTcpTable reference;
    MibTcp6Table reference6;
    ASSERT_EQ(ReadTcp(reference, reference6), 0);
    ASSERT_EQ(reference.size(), 41u);
    ASSERT_EQ(reference6.size(), 41u);

    std::atomic<int> failures{0};
    // The threads are started inside the namespace because a new thread inherits the network
    // namespace of the one that creates it.
    Inside([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    MibTcpTable tcp;
                    MibTcp6Table tcp6;
                    // Makes every thread alternate between the two kinds of read, with odd threads
                    // one step out of phase, so that both kinds overlap. Eight threads of 25 reads
                    // make 100 of each.
                    const bool both = (t + i) % 2 == 0;
                    const int rc =
                        both ? m_helper.GetTcpTables(tcp, tcp6, true) : m_helper.GetTcpTable(tcp, true);
                    // The sockets do not change while the threads run, so a read of either kind
                    // has to match the reference exactly, row for row.
                    if (rc != 0 || !SameRows(tcp, reference) || (both && !SameRows(tcp6, reference6)) ||
                        (!both && !tcp6.empty()))
                        ++failures;
                }
            });
        }
        // Joined before the lambda returns, since the threads refer to its caller's locals and to
        // the shared helper.
        for (std::thread& thread : threads)
            thread.join();
    });
    EXPECT_EQ(failures.load(), 0);
}

// Which end of which kind of IPv6 connection is closed through its row.
struct Close6Case
{
    // Becomes part of the test's name, so it must be unique among the cases and consist of
    // letters, digits or underscores.
    const char* name;
    const char* listenAddr;
    bool v6only;
    const char* connectAddr;
    bool closeServerSide;
};

// Runs on the IPv6 fixture, so the global addresses are there for the cases that connect to them.
class CloseIpv6Connection : public Ipv6Tables, public testing::WithParamInterface<Close6Case>
{
};

TEST_P(CloseIpv6Connection, PeerSeesTheResetAndOnlyItsRowIsGone)
{
    const Close6Case& c = GetParam();
    Fd listener = Listen(c.listenAddr, 45300, c.v6only);
    Pair pair = Connect(listener, c.connectAddr, 45300);
    // A second connection to the same listener, differing from the first in the client's port
    // alone; it shows that the close matched the full row.
    Pair bystander = Connect(listener, c.connectAddr, 45300);
    Fd& closed = c.closeServerSide ? pair.server : pair.client;
    Fd& peer = c.closeServerSide ? pair.client : pair.server;
    // A close is requested through the state field: the row names the connection by its endpoints
    // and carries DELETE_TCB in place of its real state.
    const MibTcp6Row row = Row6Of(closed, MIB_TCP_STATE_DELETE_TCB);

    ASSERT_EQ(Close(row), 0);
    // The two ends learn of it differently: the peer receives a reset, while the socket that was
    // closed reports a local abort.
    EXPECT_EQ(ReceiveError(peer), ECONNRESET);
    EXPECT_EQ(ReceiveError(closed), ECONNABORTED);

    MibTcpTable table;
    MibTcp6Table table6;
    ASSERT_EQ(ReadTcp(table, table6), 0);
    EXPECT_FALSE(HasRow(table6, Row6Of(closed, MIB_TCP_STATE_ESTAB))) << Text(table6);
    EXPECT_TRUE(HasRow(table6, Row6Of(bystander.client, MIB_TCP_STATE_ESTAB))) << Text(table6);
    EXPECT_TRUE(HasRow(table6, Row6Of(bystander.server, MIB_TCP_STATE_ESTAB))) << Text(table6);
    // Nothing is sent on this connection, so running into the 200 ms timeout means that it is
    // still open; a reset would have ended the wait with ECONNRESET.
    EXPECT_EQ(ReceiveError(bystander.client, 200), ETIMEDOUT);
    EXPECT_EQ(SocketError(listener), 0);
    // A dual-stack listener is a row of the IPv4 table, the others of the IPv6 table.
    const bool dualStack = std::string(c.listenAddr) == "::" && !c.v6only;
    EXPECT_TRUE(dualStack ? HasRow(table, RowOf(listener, MIB_TCP_STATE_LISTEN))
                          : HasRow(table6, Row6Of(listener, MIB_TCP_STATE_LISTEN)))
        << Text(table) << Text(table6);
}

// The cases cover both ends on loopback and global addresses, and both kinds of wildcard listener.
INSTANTIATE_TEST_SUITE_P(Kinds, CloseIpv6Connection,
                         testing::Values(Close6Case{"LoopbackClient", "::1", false, "::1", false},
                                         Close6Case{"LoopbackServer", "::1", false, "::1", true},
                                         Close6Case{"GlobalClient", kGlobal, false, kGlobal, false},
                                         Close6Case{"GlobalServer", kGlobal, false, kGlobal, true},
                                         Close6Case{"V6OnlyServer", "::", true, "::1", true},
                                         Close6Case{"DualStackServer", "::", false, "::1", true},
                                         Close6Case{"DualStackClient", "::", false, kGlobal, false}),
                         [](const testing::TestParamInfo<Close6Case>& info) { return info.param.name; });

// Listeners of every kind share the port of the connection (SO_REUSEPORT): rows that name one of
// them, a connection that is gone (where the kernel's lookup falls back to a listener), or a socket
// other than the row's are refused and close nothing; the connection's own row closes it alone.
TEST_F(Ipv6Tables, ClosingSparesTheListenersOnTheSamePort)
{
    constexpr uint16_t kPort = 45400;
    // Opened and connected to while it is the sole listener on the port, so the accept below
    // cannot miss a connection that went to another one.
    Fd loop6 = ListenReusePort("::1", kPort, false);
    Pair pair;
    Inside([&] {
        pair.client = TcpConnect("::1", kPort);
        pair.server = TcpAccept(loop6);
    });
    ASSERT_TRUE(pair.client.Valid() && pair.server.Valid());
    Pair mapped;
    // The mapped connection gets the next port, 45401, and is likewise made before the second
    // listener on that port exists.
    Fd v4 = ListenReusePort("127.0.0.1", kPort + 1, false);
    Inside([&] {
        mapped.client = TcpConnect("::ffff:127.0.0.1", kPort + 1);
        mapped.server = TcpAccept(v4);
    });
    ASSERT_TRUE(mapped.client.Valid() && mapped.server.Valid());
    Fd v6only = ListenReusePort("::", kPort, true);
    Fd dual = ListenReusePort("::", kPort, false);
    Fd global = ListenReusePort(kGlobal, kPort, false);
    Fd dualOnMapped = ListenReusePort("::", kPort + 1, false);
    const Fd* listeners[] = {&loop6, &v6only, &dual, &global, &v4, &dualOnMapped};
    const MibTcp6Row server = Row6Of(pair.server, MIB_TCP_STATE_DELETE_TCB);
    const MibTcp6Row client = Row6Of(pair.client, MIB_TCP_STATE_DELETE_TCB);

    struct Refused
    {
        const char* name;
        MibTcp6Row row;
    };
    // The server's row with a remote port that no connection here has: its local half still fits
    // the listener ::1:45400, which must not be taken for the connection.
    MibTcp6Row gone = server;
    gone.dwRemotePort = Port(9);
    MibTcp6Row scoped = client;
    // The connection is bound to no interface, so a row that names one on both ends describes some
    // other socket.
    scoped.dwLocalScopeId = scoped.dwRemoteScopeId = if_nametoindex("lo");
    MibTcp6Row halfScoped = client;
    halfScoped.dwRemoteScopeId = 1;
    // Taken from the IPv4 row in network order and turned to host order, because Row6 converts it
    // back.
    const uint16_t mappedPort = ntohs(uint16_t(RowOf(mapped.client, 0).dwLocalPort));
    // Each row comes close to a live socket without naming a closable IPv6 connection.
    // PortOnAnotherAddress, for one, uses an address that only the wildcard listeners would serve.
    const Refused refused[] = {
        {"GoneConnection", gone},
        {"LoopbackListener", Row6(MIB_TCP_STATE_DELETE_TCB, "::1", kPort, "::", 0)},
        {"WildcardListeners", Row6(MIB_TCP_STATE_DELETE_TCB, "::", kPort, "::", 0)},
        {"GlobalListener", Row6(MIB_TCP_STATE_DELETE_TCB, kGlobal, kPort, "::", 0)},
        {"PortOnAnotherAddress", Row6(MIB_TCP_STATE_DELETE_TCB, kGlobal2, kPort, "::1", 5000)},
        {"ConnectionOnAnInterface", scoped},
        {"ScopesThatDisagree", halfScoped},
        // A mapped connection is a row of the IPv4 table, closed through SetTcpEntry.
        {"MappedConnection",
         Row6(MIB_TCP_STATE_DELETE_TCB, "::ffff:127.0.0.1", mappedPort, "::ffff:127.0.0.1", kPort + 1)},
        {"MappedListener",
         Row6(MIB_TCP_STATE_DELETE_TCB, "::ffff:127.0.0.1", kPort + 1, "::ffff:0.0.0.0", 0)},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(Close(r.row), ENOENT) << r.name << ": " << Text(r.row);

    // A listener that had been closed through one of the rows would carry a pending error here.
    for (const Fd* listener : listeners)
        EXPECT_EQ(SocketError(*listener), 0);
    EXPECT_EQ(ReceiveError(pair.client, 200), ETIMEDOUT) << "the connection is untouched";
    // A short wait is enough: a reset caused by the refused rows would have arrived during the 200
    // ms spent on the line before.
    EXPECT_EQ(ReceiveError(mapped.client, 10), ETIMEDOUT) << "the mapped connection is untouched";

    ASSERT_EQ(Close(client), 0);
    EXPECT_EQ(ReceiveError(pair.server), ECONNRESET);

    MibTcpTable table;
    MibTcp6Table table6;
    ASSERT_EQ(ReadTcp(table, table6), 0);
    // HasPort looks at local and remote ports alike, so this covers the client's end and the
    // server's end of the closed connection together.
    EXPECT_FALSE(HasPort(table6, ntohs(uint16_t(client.dwLocalPort)))) << Text(table6);
    // The "::" row here belongs to v6only; the row of the dual listener on the same port is
    // checked in the IPv4 table below.
    for (const MibTcp6Row& row :
         {Row6(MIB_TCP_STATE_LISTEN, "::1", kPort, "::", 0), Row6(MIB_TCP_STATE_LISTEN, "::", kPort, "::", 0),
          Row6(MIB_TCP_STATE_LISTEN, kGlobal, kPort, "::", 0)})
        EXPECT_TRUE(HasRow(table6, row)) << Text(row) << "\n" << Text(table6);
    for (const MibTcpRow& row : {Ipv4Row(MIB_TCP_STATE_LISTEN, "0.0.0.0", kPort, "0.0.0.0", 0),
                                 Ipv4Row(MIB_TCP_STATE_LISTEN, "0.0.0.0", kPort + 1, "0.0.0.0", 0),
                                 Ipv4Row(MIB_TCP_STATE_LISTEN, "127.0.0.1", kPort + 1, "0.0.0.0", 0)})
        EXPECT_TRUE(HasRow(table, row)) << Text(row) << "\n" << Text(table);
    for (const Fd* listener : listeners)
        EXPECT_EQ(SocketError(*listener), 0);
    // The rows show that the listeners are listed; a new connection shows that the port also still
    // works.
    Fd again;
    Inside([&] { again = TcpConnect("::1", kPort); });
    EXPECT_TRUE(again.Valid()) << "the port still accepts";
}

TEST_F(Ipv6Tables, ClosesTimeWaitAndHalfOpenConnectionsToo)
{
    Fd listener = Listen("::1", 45500);
    Fd deferred = Listen("::1", 45501);
    const int deferSeconds = 30;
    // Keeps the server's half of the next connection in SYN_RECV, as the client sends no data
    // after its handshake.
    ASSERT_EQ(setsockopt(deferred.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds),
              0);
    Pair closing = Connect(listener, "::1", 45500);
    Fd halfOpen;
    Inside([&] { halfOpen = TcpConnect("::1", 45501); });
    ASSERT_TRUE(halfOpen.Valid());
    const MibTcp6Row client = Row6Of(halfOpen, MIB_TCP_STATE_ESTAB);
    // Taken before the descriptors are closed, for afterwards there is no socket left to ask for
    // the names.
    const MibTcp6Row timeWait = Row6Of(closing.client, MIB_TCP_STATE_TIME_WAIT);
    // The half-open server end has no descriptor in this test, so its row is derived by mirroring
    // the client's.
    MibTcp6Row synRecv = client;
    synRecv.dwState = MIB_TCP_STATE_SYN_RCVD;
    std::swap(synRecv.ucLocalAddr, synRecv.ucRemoteAddr);
    std::swap(synRecv.dwLocalPort, synRecv.dwRemotePort);
    // The client has to close first for TIME_WAIT to fall on the endpoints held in timeWait.
    closing.client = Fd();
    closing.server = Fd();

    MibTcpTable table;
    MibTcp6Table table6;
    // A missing row does not fail inside ReadUntil, hence the assertions after it; without them
    // the closes below could be tried on rows not yet there.
    ReadUntil(table, table6, [&] { return HasRow(table6, timeWait); });
    ASSERT_TRUE(HasRow(table6, timeWait)) << Text(table6);
    ASSERT_TRUE(HasRow(table6, synRecv)) << Text(table6);

    // Works on copies: the originals keep their listed states, which the lookups after the closes
    // need, because the state is part of the key.
    for (MibTcp6Row row : {timeWait, synRecv}) {
        row.dwState = MIB_TCP_STATE_DELETE_TCB;
        EXPECT_EQ(Close(row), 0) << Text(row);
    }
    ASSERT_EQ(ReadTcp(table, table6), 0);
    EXPECT_FALSE(HasRow(table6, timeWait)) << Text(table6);
    EXPECT_FALSE(HasRow(table6, synRecv)) << Text(table6);
    // Dropping the half-open server end leaves the client's own socket established, and the
    // deferred listener, which has the same local address and port as the dropped row, must
    // survive as well.
    EXPECT_TRUE(HasRow(table6, client)) << Text(table6);
    EXPECT_TRUE(HasRow(table6, Row6Of(listener, MIB_TCP_STATE_LISTEN))) << Text(table6);
    EXPECT_TRUE(HasRow(table6, Row6Of(deferred, MIB_TCP_STATE_LISTEN))) << Text(table6);
}

TEST_F(Ipv6Tables, OnlyTheDeleteStateIsAcceptedAndOnlyWithNetAdmin)
{
    Fd listener = Listen("::1", 45600);
    Pair pair = Connect(listener, "::1", 45600);
    // The row names a live connection, so EINVAL can only come from the state; the connection is
    // found unharmed at the end of the test.
    for (uint32_t state : {0u, 1u, 5u, 11u, 13u})
        EXPECT_EQ(Close(Row6Of(pair.client, state)), EINVAL) << state;

    const MibTcp6Row row = Row6Of(pair.client, MIB_TCP_STATE_DELETE_TCB);
    const int result = m_ns->RunInChild([&] {
        // The capability is given up in a child process, so the test itself keeps the rights it
        // needs for the namespace.
        if (!SetNetAdmin(false, true))
            return 125;
        LinuxIpHelper helper;
        MibTcpTable table;
        MibTcp6Table table6;
        // Three rows are expected: the listener and the two ends of the connection.
        if (helper.GetTcpTables(table, table6, true) != 0 || table6.size() != 3)
            return 124; // reading needs no privilege
        // The errno value becomes the child's exit code; EPERM is 1 on Linux and cannot be
        // confused with 124 or 125.
        return helper.SetTcp6Entry(row);
    });
    EXPECT_EQ(result, EPERM);
    MibTcpTable table;
    MibTcp6Table table6;
    ASSERT_EQ(ReadTcp(table, table6), 0);
    EXPECT_TRUE(HasRow(table6, Row6Of(pair.client, MIB_TCP_STATE_ESTAB)));
    EXPECT_EQ(ReceiveError(pair.server, 200), ETIMEDOUT); // still open, nothing arrived
}

// Link-local connections are told apart by their interface: two veth pairs to a peer namespace
// carry the same addresses, and a connection over each has the same endpoints as the other.
TEST_F(Ipv6Tables, ScopeIdsTellLinkLocalConnectionsApart)
{
    // Declared before the sockets of this test, so it is destroyed after them.
    NetnsFixture peer;
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    for (const char* name : {"vA", "vB"}) {
        // Gives the pairs vA0 and vA1, vB0 and vB1: the end in 0 stays in the test's namespace,
        // the end in 1 goes to the peer.
        const std::string here = std::string(name) + "0", there = std::string(name) + "1";
        ASSERT_TRUE(Ip({"link", "add", here, "type", "veth", "peer", "name", there, "netns", peer.Name()}));
        // The same address goes on both interfaces, which is allowed because a link-local address
        // has meaning on its own link only; nodad makes it usable without waiting for duplicate
        // address detection.
        ASSERT_TRUE(Ip({"-6", "addr", "add", "fe80::1/64", "dev", here, "nodad"}));
        ASSERT_TRUE(Ip({"link", "set", here, "up"}));
        int status = 0;
        NetnsFixture::Run({"ip", "-n", peer.Name(), "-6", "addr", "add", "fe80::2/64", "dev", there, "nodad"},
                          &status);
        ASSERT_EQ(status, 0);
        NetnsFixture::Run({"ip", "-n", peer.Name(), "link", "set", there, "up"}, &status);
        ASSERT_EQ(status, 0);
    }
    Fd listener;
    std::vector<Fd> accepted;
    // Listens on the wildcard address so that one socket takes the connections arriving over both
    // links.
    ASSERT_TRUE(peer.RunInside([&] { listener = TcpListen("::", 45700, true); }));
    ASSERT_TRUE(listener.Valid());
    Fd overA, overB;
    Inside([&] {
        // The local port is fixed at 45701 for both connections, so they differ in nothing but the
        // interface.
        overA = TcpConnectFrom("fe80::1%vA0", 45701, "fe80::2%vA0", 45700);
        overB = TcpConnectFrom("fe80::1%vB0", 45701, "fe80::2%vB0", 45700);
    });
    ASSERT_TRUE(overA.Valid() && overB.Valid()) << std::strerror(errno);
    for (int i = 0; i < 2; ++i)
        accepted.push_back(TcpAccept(listener));
    ASSERT_TRUE(accepted[0].Valid() && accepted[1].Valid());

    uint32_t indexA = 0, indexB = 0;
    // Interface indexes belong to a namespace, so the names must be resolved inside it.
    Inside([&] {
        indexA = if_nametoindex("vA0");
        indexB = if_nametoindex("vB0");
    });
    const MibTcp6Row rowA = Row6(MIB_TCP_STATE_ESTAB, "fe80::1", 45701, "fe80::2", 45700, indexA);
    const MibTcp6Row rowB = Row6(MIB_TCP_STATE_ESTAB, "fe80::1", 45701, "fe80::2", 45700, indexB);
    // Checks the row written by hand against the one taken from the socket, scope ids included,
    // before the table lookups rely on it.
    EXPECT_EQ(HostKey(Row6Of(overA, MIB_TCP_STATE_ESTAB)), HostKey(rowA));

    MibTcpTable table;
    MibTcp6Table table6;
    ASSERT_EQ(ReadTcp(table, table6), 0);
    MibTcpTable ss;
    MibTcp6Table ss6;
    ASSERT_TRUE(SsTcpTables(*m_ns, ss, ss6));
    EXPECT_TRUE(SameRows(table6, Sorted(ss6))) << "ours:\n" << Text(table6) << "ss:\n" << Text(Sorted(ss6));
    EXPECT_TRUE(HasRow(table6, rowA)) << Text(table6);
    EXPECT_TRUE(HasRow(table6, rowB)) << Text(table6);
    // Just the two client ends: the listener and the accepted sockets are in the peer's namespace
    // and must not show up here.
    EXPECT_EQ(table6.size(), 2u) << Text(table6);

    // Without its interface the row names neither; with one, only that one.
    MibTcp6Row unscoped = rowA;
    unscoped.dwState = MIB_TCP_STATE_DELETE_TCB;
    // With scope 0 the row fits both connections equally well, so it is refused rather than
    // settled by picking one.
    unscoped.dwLocalScopeId = unscoped.dwRemoteScopeId = 0;
    EXPECT_EQ(Close(unscoped), ENOENT);
    EXPECT_EQ(ReceiveError(overA, 100), ETIMEDOUT);
    EXPECT_EQ(ReceiveError(overB, 100), ETIMEDOUT);

    MibTcp6Row closeA = rowA;
    closeA.dwState = MIB_TCP_STATE_DELETE_TCB;
    ASSERT_EQ(Close(closeA), 0);
    EXPECT_EQ(ReceiveError(overA), ECONNABORTED);
    EXPECT_EQ(ReceiveError(overB, 200), ETIMEDOUT) << "the connection over the other interface is untouched";
    // The same row again finds nothing, even though the connection over vB0 has identical
    // addresses and ports.
    EXPECT_EQ(Close(closeA), ENOENT);
    ASSERT_EQ(ReadTcp(table, table6), 0);
    EXPECT_FALSE(HasRow(table6, rowA)) << Text(table6);
    EXPECT_TRUE(HasRow(table6, rowB)) << Text(table6);
}

} // namespace
} // namespace corvale::test
