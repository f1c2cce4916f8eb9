// SPDX-License-Identifier: GPL-3.0-or-later
// Closing connections of both families through the model over the real tables. A monitor rule on a
// port, run by the refresh, closes the connections that the rule names (IPv4, IPv4-mapped, loopback,
// global and link-local IPv6), by their local or their remote port, and nothing else: not the
// listeners on the port, not the connections whose other port is the rule's, not UDP sockets on it.
// Close Connection on selected rows closes their connections and nothing else.
#include "core/conn/ConnCloser.h"
#include "core/conn/RuleFile.h"
#include "netns/ConnNetnsFixture.h"
#include "netns/SsRowTexts.h"
#include "netns/SsTable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace corvale::test {
namespace {

constexpr uint16_t kPort = 47200;
constexpr uint16_t kOther = 47201;
// Rules that name ports nobody uses, enough of them that the rules are looked up by hash.
constexpr int kFillerRules = 10;

struct CloseCase
{
    const char* name;
    bool byLocalPort; // the rule names the port as the local port, else as the remote port
    bool dualStack;   // one dual-stack listener on the port, else an IPv4 and a v6-only one
    bool manyRules;
};

std::string RuleText(const CloseCase& c)
{
    std::string text;
    for (int i = 1; c.manyRules && i <= kFillerRules; ++i)
        text += i % 2 ? "TCP; *; " + std::to_string(i) + "; *; *; *; Alarm; \r\n"
                      : "TCP; *; *; *; " + std::to_string(i) + "; *; Close; \r\n";
    const std::string port = std::to_string(kPort);
    return text + (c.byLocalPort ? "TCP; *; " + port + "; *; *; *; Close; \r\n"
                                 : "TCP; *; *; *; " + port + "; *; Close; \r\n");
}

class CloseIpv6 : public ConnNetns
{
protected:
    // The texts of a socket's row in the table that lists it: IPv6 sockets that carry IPv4 are IPv4
    // rows, and a socket bound to an interface names it as the namespace does.
    RowTexts ListedTexts(const Fd& sock) const
    {
        sockaddr_in6 local{};
        socklen_t length = sizeof local;
        getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&local), &length);
        if (local.sin6_family == AF_INET6 && !IN6_IS_ADDR_V4MAPPED(&local.sin6_addr))
            return TextsOf(Row6Of(sock, MIB_TCP_STATE_ESTAB), NamespaceInterfaceNames(*m_ns));
        return TextsOf(RowOf(sock, MIB_TCP_STATE_ESTAB));
    }

    // ss's rows now, sorted.
    std::vector<RowTexts> Ss()
    {
        bool ok = false;
        std::vector<RowTexts> rows = SsListTexts(ok);
        EXPECT_TRUE(ok) << "ss failed or printed a line that could not be read";
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

class CloseRuleIpv6 : public CloseIpv6, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseRuleIpv6, ClosesTheConnectionsOnThePortInBothFamiliesAndSparesTheListeners)
{
    const CloseCase& c = GetParam();
    std::vector<Fd> listeners;
    if (c.dualStack) {
        listeners.push_back(Listen("::", kPort));
    } else {
        listeners.push_back(Listen("0.0.0.0", kPort));
        listeners.push_back(Listen("::", kPort, true));
    }
    const Fd& listener4 = listeners.front();
    const Fd& listener6 = listeners.back();
    const Fd peerListener = ListenInPeer("::", kPort);
    const Fd other = Listen("::", kOther);
    Fd udp4, udp6;
    Inside([&] {
        udp4 = UdpBind("0.0.0.0", kPort);
        udp6 = UdpBind("::", kPort, true);
    });
    ASSERT_TRUE(udp4.Valid() && udp6.Valid());

    const std::string hereLink = std::string(kHereLink) + "%" + kPeerIf;
    const std::string peerLink = std::string(kPeerLink) + "%" + kHereIf;
    const std::string mappedPeer = std::string("::ffff:") + kPeer4;
    struct Connection
    {
        const char* name;
        Pair pair;
        bool clientHere; // else the peer's
        bool serverHere;
        bool onPort = true; // the server's port is kPort
    };
    Connection connections[] = {
        {"loopback IPv4", Connect(listener4, "127.0.0.1", kPort), true, true},
        {"loopback IPv6", Connect(listener6, "::1", kPort), true, true},
        {"loopback IPv4 from an IPv6 socket", Connect(listener4, "::ffff:127.0.0.1", kPort), true, true},
        {"IPv4 from the peer", ConnectFromPeer(listener4, kHere4, kPort), false, true},
        {"global IPv6 from the peer", ConnectFromPeer(listener6, kHere6, kPort), false, true},
        {"link-local from the peer", ConnectFromPeer(listener6, hereLink, kPort), false, true},
        {"IPv4 to the peer", Connect(peerListener, kPeer4, kPort), true, false},
        {"IPv4 to the peer from an IPv6 socket", Connect(peerListener, mappedPeer, kPort), true, false},
        {"global IPv6 to the peer", Connect(peerListener, kPeer6, kPort), true, false},
        {"link-local to the peer", Connect(peerListener, peerLink, kPort), true, false},
        {"IPv4 on another port", Connect(other, "127.0.0.1", kOther), true, true, false},
        {"IPv6 on another port", Connect(other, "::1", kOther), true, true, false},
    };
    for (const Connection& conn : connections)
        ASSERT_TRUE(conn.pair.client.Valid() && conn.pair.server.Valid()) << conn.name;

    // What ss lists once the rule has done its work: everything but the closed connections' rows.
    const auto closes = [&](const Connection& conn) {
        return conn.onPort && (c.byLocalPort ? conn.serverHere : conn.clientHere);
    };
    std::vector<RowTexts> expected = Ss();
    for (const Connection& conn : connections) {
        if (!closes(conn))
            continue;
        for (const auto& [here, end] :
             {std::pair{conn.clientHere, &conn.pair.client}, std::pair{conn.serverHere, &conn.pair.server}}) {
            const auto row = std::find(expected.begin(), expected.end(), ListedTexts(*end));
            if (here) {
                ASSERT_NE(row, expected.end()) << conn.name << ": " << Text(ListedTexts(*end));
                expected.erase(row);
            }
        }
    }

    ConnRuleList rules;
    ParseRules(RuleText(c), rules);
    ASSERT_EQ(rules.size(), size_t(c.manyRules ? kFillerRules + 1 : 1));
    EXPECT_EQ(rules.back().useLocalPort, c.byLocalPort);
    EXPECT_EQ(rules.back().useRemotePort, !c.byLocalPort);
    m_model.SetMonitorRules(rules);
    Refresh();

    for (const Connection& conn : connections) {
        const Fd& closedEnd = c.byLocalPort ? conn.pair.server : conn.pair.client;
        const Fd& peerEnd = c.byLocalPort ? conn.pair.client : conn.pair.server;
        if (closes(conn)) {
            EXPECT_EQ(ReceiveError(peerEnd), ECONNRESET) << conn.name;
            EXPECT_EQ(ReceiveError(closedEnd), ECONNABORTED) << conn.name;
        } else {
            EXPECT_EQ(ReceiveError(conn.pair.client, 10), ETIMEDOUT) << conn.name << " stays open";
            EXPECT_EQ(ReceiveError(conn.pair.server, 10), ETIMEDOUT) << conn.name << " stays open";
        }
    }
    const std::vector<RowTexts> after = Ss();
    EXPECT_EQ(after, expected) << "ss:\n" << Text(after) << "expected:\n" << Text(expected);
    EXPECT_TRUE(m_alerts.alarms.empty()) << "a closing rule raises no alarm";
    EXPECT_TRUE(m_errors.messages.empty()) << m_errors.messages.front();

    // The next refresh shows the closed rows as gone and closes nothing more.
    Refresh();
    std::vector<RowTexts> live = ListTexts();
    live.erase(std::remove_if(live.begin(), live.end(),
                              [](const RowTexts& row) { return row[ColStatus] == StateText(0); }),
               live.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(live, after) << "list:\n" << Text(live) << "ss:\n" << Text(after);

    // Every listener on the port still takes connections of its families.
    const std::pair<const char*, const Fd*> families[] = {{"127.0.0.1", &listener4}, {"::1", &listener6}};
    for (const auto& [addr, listener] : families) {
        Fd client;
        const char* const to = addr;
        Inside([&] { client = TcpConnect(to, kPort); });
        EXPECT_TRUE(client.Valid()) << addr;
        EXPECT_TRUE(TcpAccept(*listener).Valid()) << addr;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, CloseRuleIpv6,
                         testing::Values(CloseCase{"LocalPortSeparateListeners", true, false, false},
                                         CloseCase{"RemotePortSeparateListeners", false, false, false},
                                         CloseCase{"LocalPortDualStackListener", true, true, false},
                                         CloseCase{"RemotePortDualStackListener", false, true, false},
                                         CloseCase{"LocalPortAmongManyRules", true, false, true},
                                         CloseCase{"RemotePortAmongManyRules", false, true, true}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// The selection holds connections of both families, the listeners of their port, a UDP socket on it
// and a connection that has gone since the last refresh: the model hands over the connections only,
// and closing them leaves the rest as it was.
TEST_F(CloseIpv6, CloseConnectionClosesTheSelectedConnectionsOfBothFamiliesOnly)
{
    const Fd listener4 = Listen("0.0.0.0", kPort);
    const Fd listener6 = Listen("::", kPort, true);
    const Fd dual = Listen("::", kOther);
    Fd udp6;
    Inside([&] { udp6 = UdpBind("::1", kPort); });
    ASSERT_TRUE(udp6.Valid());
    const std::string hereLink = std::string(kHereLink) + "%" + kPeerIf;
    Pair selected[] = {
        Connect(listener4, "127.0.0.1", kPort),    Connect(listener6, "::1", kPort),
        ConnectFromPeer(listener6, kHere6, kPort), ConnectFromPeer(listener6, hereLink, kPort),
        Connect(dual, "::ffff:127.0.0.1", kOther), Connect(dual, "::1", kOther),
    };
    const Pair unselected = Connect(listener6, "::1", kPort);
    Pair gone = Connect(listener6, "::1", kPort);
    Refresh();
    const RowTexts keep[] = {ListedTexts(unselected.client), ListedTexts(unselected.server)};
    std::vector<RowTexts> expected = Ss();
    for (const Pair& pair : selected) {
        for (const Fd* end : {&pair.client, &pair.server}) {
            const auto row = std::find(expected.begin(), expected.end(), ListedTexts(*end));
            if (row != expected.end()) // not the peer's end
                expected.erase(row);
        }
    }
    ASSERT_EQ(expected.size(), Ss().size() - 10) << Text(expected);

    // Gone at once, without TIME_WAIT, before the list learns of it.
    for (const Fd* end : {&gone.client, &gone.server}) {
        const auto row = std::find(expected.begin(), expected.end(), ListedTexts(*end));
        ASSERT_NE(row, expected.end()) << Text(ListedTexts(*end));
        expected.erase(row);
    }
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(gone.client.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    gone.client = Fd();
    gone.server = Fd();

    const std::vector<RowTexts> list = ListTexts();
    std::vector<ConnRowRef> refs;
    for (size_t row = 0; row < list.size(); ++row) {
        if (std::find(std::begin(keep), std::end(keep), list[row]) == std::end(keep))
            refs.push_back({int(row), m_rows.rows[row].key});
    }
    const std::vector<ConnKey> keys = m_model.KeysToClose(refs);
    EXPECT_EQ(keys.size(), 10u + 2) << "the selected connections' rows and the gone one's";
    const std::atomic<bool> stop{false};
    CloseOutcome outcome;
    Inside([&] { outcome = CloseConnections(m_helper, keys, stop); });
    EXPECT_EQ(outcome.done, keys.size());
    EXPECT_EQ(outcome.firstRefusal, 0);

    for (const Pair& pair : selected) {
        for (const Fd* end : {&pair.client, &pair.server}) {
            const int error = ReceiveError(*end);
            EXPECT_TRUE(error == ECONNRESET || error == ECONNABORTED) << Text(ListedTexts(pair.server));
        }
    }
    EXPECT_EQ(ReceiveError(unselected.client, 10), ETIMEDOUT) << "the connection left out stays open";
    const std::vector<RowTexts> after = Ss();
    EXPECT_EQ(after, expected) << "ss:\n" << Text(after) << "expected:\n" << Text(expected);
    for (const auto& [addr, listener] : {std::pair{"127.0.0.1", &listener4}, std::pair{"::1", &listener6}}) {
        Fd client;
        const char* const to = addr;
        Inside([&] { client = TcpConnect(to, kPort); });
        EXPECT_TRUE(client.Valid() && TcpAccept(*listener).Valid()) << addr << " still accepts";
    }
}

} // namespace
} // namespace corvale::test
