// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/ConnNetnsFixture.h"

#include "core/conn/AddressText.h"
#include "core/conn/InterfaceNameCache.h"
#include "netns/SsTable.h"

#include <algorithm>
#include <chrono>
#include <sys/socket.h>
#include <thread>

namespace corvale::test {

namespace {

// With the pause below, WaitForRows sleeps at most 100 x 20 ms, about two seconds, before it
// fails.
constexpr int kPolls = 100;
constexpr auto kPollPause = std::chrono::milliseconds(20);
// Two is the smallest number of like sockets that gives Distinct something to drop.
constexpr int kAlike = 2;

// The table sorted, each row once.
template <class Table> Table Distinct(const Table& table)
{
    // std::unique drops equal neighbours only, so the rows have to be sorted first.
    Table rows = Sorted(table);
    // The first row of each run with equal keys stays: the two listeners on [::1] port 47007
    // become one row.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return HostKey(a) == HostKey(b); }),
               rows.end());
    return rows;
}

} // namespace

void ConnNetns::SetUp()
{
    LinuxIpHelperNetns::SetUp();
    // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to be
    // asked for here, before m_ns is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_peer = std::make_unique<NetnsFixture>();
    ASSERT_TRUE(m_peer->Ok()) << m_peer->Error();
    // One command makes both ends and puts the far one straight into the peer, so v1 never appears
    // in this namespace.
    ASSERT_TRUE(
        Ip({"link", "add", kHereIf, "type", "veth", "peer", "name", kPeerIf, "netns", m_peer->Name()}));
    ASSERT_TRUE(Ip(
        {"link", "add", kSecondIf, "type", "veth", "peer", "name", kSecondPeerIf, "netns", m_peer->Name()}));
    // The order matters: addrgenmode has to be set before the link comes up, as that is when the
    // kernel would make its address. With nodad an IPv6 address can be bound at once instead of
    // staying tentative during the duplicate check.
    const auto configure = [](const std::string& ns, const char* dev, const char* v4, const char* v6,
                              const char* link) {
        // No address of the kernel's own beside the fixed link-local one: it would be the source of
        // connections once its duplicate check is done.
        const std::vector<std::vector<std::string>> commands = {
            {"link", "set", "dev", dev, "addrgenmode", "none"},
            {"addr", "add", std::string(v4) + "/24", "dev", dev},
            {"-6", "addr", "add", std::string(v6) + "/64", "dev", dev, "nodad"},
            {"-6", "addr", "add", std::string(link) + "/64", "dev", dev, "nodad"},
            {"link", "set", dev, "up"},
        };
        // Taken by copy because the prefix goes in front: "link set v0 up" is run as "ip -n <ns>
        // link set v0 up".
        for (std::vector<std::string> args : commands) {
            args.insert(args.begin(), {"ip", "-n", ns});
            int status = 0;
            NetnsFixture::Run(args, &status);
            if (status != 0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(configure(m_ns->Name(), kHereIf, kHere4, kHere6, kHereLink));
    ASSERT_TRUE(configure(m_peer->Name(), kPeerIf, kPeer4, kPeer6, kPeerLink));
    ASSERT_TRUE(Ip({"link", "set", "dev", kSecondIf, "addrgenmode", "none"}));
    // The same address as on v0 is allowed, because a link-local address belongs to its interface.
    // Sockets bound to it differ by zone alone.
    ASSERT_TRUE(Ip({"-6", "addr", "add", std::string(kHereLink) + "/64", "dev", kSecondIf, "nodad"}));
    ASSERT_TRUE(Ip({"link", "set", kSecondIf, "up"}));
    int status = 0;
    // A veth end has carrier only while both ends are up, so the far end is raised too, though the
    // fixture gives it no address.
    NetnsFixture::Run({"ip", "-n", m_peer->Name(), "link", "set", kSecondPeerIf, "up"}, &status);
    ASSERT_EQ(status, 0);
    m_model.Settings().convertPorts = false; // port numbers, as ss prints them
}

// A socket stays in the namespace it was created in, so the returned descriptor can be used from
// outside the peer. On failure the test is marked failed and an invalid Fd comes back.
Fd ConnNetns::ListenInPeer(const std::string& addr, uint16_t port, bool v6only)
{
    Fd sock;
    InPeer([&] { sock = TcpListen(addr, port, v6only); });
    EXPECT_TRUE(sock.Valid()) << "peer " << addr << " port " << port;
    return sock;
}

// Connecting before accepting on one thread does not block for good: the kernel finishes the
// handshake in the listener's backlog. The accepted end belongs to the listener's namespace,
// whichever thread accepts it.
LinuxIpHelperNetns::Pair ConnNetns::ConnectFromPeer(const Fd& listener, const std::string& addr,
                                                    uint16_t port)
{
    Pair pair;
    InPeer([&] { pair.client = TcpConnect(addr, port); });
    pair.server = TcpAccept(listener);
    EXPECT_TRUE(pair.client.Valid() && pair.server.Valid())
        << "from the peer to " << addr << " port " << port;
    return pair;
}

// A failure here returns from this method only; the caller goes on unless it asks HasFatalFailure.
void ConnNetns::WaitForRows(const MibTcp6Row& a, const MibTcp6Row& b)
{
    MibTcpTable table;
    MibTcp6Table table6;
    for (int i = 0; i < kPolls; ++i) {
        ASSERT_EQ(ReadTcp(table, table6), 0);
        // Both rows must be in the same reading, so a state that one end has already left does not
        // count.
        if (HasRow(table6, a) && HasRow(table6, b))
            return;
        std::this_thread::sleep_for(kPollPause);
    }
    FAIL() << "never listed: " << Text(a) << ", " << Text(b) << "\n" << Text(table6);
}

void ConnNetns::Refresh()
{
    // The model writes to m_rows, so a test has to refresh before ListTexts can show a change.
    Inside([&] { m_model.Update(); });
}

std::vector<RowTexts> ConnNetns::ListTexts() const
{
    std::vector<RowTexts> list;
    // Inside, as the window's texts are made: interface names are those of the namespace.
    const bool inside = m_ns->RunInside([&] {
        InterfaceNameCache zones;
        for (const RecordingRowSink::Row& row : m_rows.rows) {
            RowTexts texts;
            for (int column = 0; column < ConnColumnCount; ++column) {
                // What counts is that a text was set, not what it says: an empty one still
                // replaces the column text.
                const auto set = row.texts.find(column);
                texts[size_t(column)] =
                    set != row.texts.end()
                        ? set->second
                        : ConnColumnText(row.key, column, m_model.Settings().convertPorts, nullptr, &zones);
            }
            list.push_back(texts);
        }
    });
    EXPECT_TRUE(inside) << "could not enter the namespace";
    return list;
}

std::vector<RowTexts> ConnNetns::SsListTexts(bool& ok) const
{
    MibTcpTable tcp;
    MibTcp6Table tcp6;
    MibUdpTable udp;
    MibUdp6Table udp6;
    // When the TCP read fails, UDP is not read and its tables stay empty. Texts are returned all
    // the same, so ok has to be checked before they are compared.
    ok = SsTcpTables(*m_ns, tcp, tcp6) && SsUdpTables(*m_ns, udp, udp6);
    return TextsOfTables(NamespaceInterfaceNames(*m_ns), Distinct(tcp), Distinct(tcp6), Distinct(udp),
                         Distinct(udp6));
}

// Sockets that tests do not touch by name end up in m.held, which keeps them open as long as m
// lives. A listener held in a local is moved there only after its last connection is accepted.
void ConnNetns::MakeMixed(Mixed& m)
{
    const auto hold = [&m](Fd fd) {
        EXPECT_TRUE(fd.Valid());
        m.held.push_back(std::move(fd));
    };
    const auto holdPair = [&](Pair pair) {
        hold(std::move(pair.client));
        hold(std::move(pair.server));
    };
    // A zone is an interface of the side that connects: the peer reaches fe80::1 through its own
    // v1, hence "fe80::1%v1".
    const std::string hereLink = std::string(kHereLink) + "%" + kPeerIf; // as the peer names it

    m.listen4 = Listen("0.0.0.0", Mixed::kShared);
    // Without v6only the IPv6 wildcard would claim the IPv4 port as well and clash with listen4.
    m.listen6Only = Listen("::", Mixed::kShared, true);
    holdPair(Connect(m.listen4, "127.0.0.1", Mixed::kShared));
    holdPair(Connect(m.listen6Only, "::1", Mixed::kShared));
    holdPair(ConnectFromPeer(m.listen6Only, kHere6, Mixed::kShared));
    holdPair(ConnectFromPeer(m.listen6Only, hereLink, Mixed::kShared));

    Fd loop6 = Listen("::1", Mixed::kLoop);
    Fd loop4 = Listen("127.0.0.1", Mixed::kLoop);
    m.loop6 = Connect(loop6, "::1", Mixed::kLoop);
    holdPair(Connect(loop4, "127.0.0.1", Mixed::kLoop));
    hold(std::move(loop6));
    hold(std::move(loop4));

    Fd dual = Listen("::", Mixed::kDual);
    holdPair(Connect(dual, "127.0.0.1", Mixed::kDual));        // the accepted end is IPv4-mapped
    holdPair(Connect(dual, "::ffff:127.0.0.1", Mixed::kDual)); // both ends are
    holdPair(Connect(dual, "::1", Mixed::kDual));
    holdPair(ConnectFromPeer(dual, kHere4, Mixed::kDual));
    hold(std::move(dual));

    // The accepted ends stay in the peer, so this namespace lists just the client ends of these
    // two connections.
    Fd peerDual = ListenInPeer("::", Mixed::kToPeer);
    holdPair(Connect(peerDual, kPeer6, Mixed::kToPeer));
    holdPair(Connect(peerDual, kPeer4, Mixed::kToPeer));
    hold(std::move(peerDual));

    // Listed alike, told apart by their interfaces only.
    for (const char* dev : {kHereIf, kSecondIf})
        hold(Listen(std::string(kHereLink) + "%" + dev, Mixed::kLink));

    // Two rounds open eight sockets in four like pairs, which SsListTexts shows as four rows.
    Inside([&] {
        for (int i = 0; i < kAlike; ++i) {
            hold(TcpListenReusePort("::1", Mixed::kReuse));
            hold(TcpListenReusePort("127.0.0.1", Mixed::kReuse));
            hold(UdpBindReusePort("::1", Mixed::kUdpReuse));
            hold(UdpBindReusePort("127.0.0.1", Mixed::kUdpReuse));
        }
    });

    Fd half = Listen(kHere6, Mixed::kHalf);
    Pair halfClosed = Connect(half, kHere6, Mixed::kHalf);
    // Shutting down just the sending side sends a FIN and keeps the descriptor open, so the client
    // rests in FIN_WAIT2 and the server in CLOSE_WAIT until they are closed.
    ASSERT_EQ(shutdown(halfClosed.client.Get(), SHUT_WR), 0);
    WaitForRows(Row6Of(halfClosed.client, MIB_TCP_STATE_FIN_WAIT2),
                Row6Of(halfClosed.server, MIB_TCP_STATE_CLOSE_WAIT));
    holdPair(std::move(halfClosed));
    hold(std::move(half));

    Inside([&] {
        m.udp4 = UdpBind("0.0.0.0", Mixed::kUdpShared);
        hold(UdpBind("::", Mixed::kUdpShared, true));
        hold(UdpBind("127.0.0.1", Mixed::kUdpLoop));
        hold(UdpBind("::1", Mixed::kUdpLoop));
        hold(UdpBind("::", Mixed::kUdpDual));
        hold(UdpBind(kHere4, Mixed::kUdpGlobal));
        hold(UdpBind(kHere6, Mixed::kUdpGlobal));
        // hold has moved the socket away, so it is reached as the last one held; nothing may be
        // held in between.
        EXPECT_EQ(UdpConnect(m.held.back(), kPeer6, Mixed::kUdpGlobal), 0);
        for (const char* dev : {kHereIf, kSecondIf})
            hold(UdpBind(std::string(kHereLink) + "%" + dev, Mixed::kUdpGlobal));
        // Bound to the wildcard, listed by the address the connection took.
        hold(UdpBind("::", Mixed::kUdpConnected));
        EXPECT_EQ(UdpConnect(m.held.back(), "::1", Mixed::kUdpLoop), 0);
        // One port further on, 47106, so that this dual-stack socket does not clash with the one
        // just bound.
        hold(UdpBind("::", Mixed::kUdpConnected + 1));
        EXPECT_EQ(UdpConnect(m.held.back(), "::ffff:127.0.0.1", Mixed::kUdpLoop), 0);
    });
    // These three were stored directly and did not pass through the check in hold.
    EXPECT_TRUE(m.listen4.Valid() && m.listen6Only.Valid() && m.udp4.Valid());
}

} // namespace corvale::test
