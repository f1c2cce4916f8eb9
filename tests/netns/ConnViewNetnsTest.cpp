// SPDX-License-Identifier: GPL-3.0-or-later
// The connections view closing real connections: by a monitor rule and by Close Connection.
#include "core/conn/AddressText.h"
#include "core/conn/RuleFile.h"
#include "core/shared/CommandIds.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "netns/ConnViewNetnsFixture.h"
#include "netns/TestSockets.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale::test {
namespace {

// These tests open real TCP connections on loopback, let the connections view list them through
// Update, and then have the view close them. A close comes either from a monitor rule, which a
// later Update applies, or from the Close Connection command on selected rows. The sockets
// themselves give the verdict: the far end reads ECONNRESET, and the listener must go on
// accepting. Command closes run on a worker, so a test waits for it and then processes events
// before it counts closeFailed signals.
class ConnViewNetns : public ConnViewNetnsBase
{
protected:
    ConnViewNetns() : ConnViewNetnsBase(900) {}

    // A listener on the port with one accepted connection, listed by a refresh.
    struct Connection
    {
        Fd listener, client, server;
    };
    Connection Open(uint16_t port)
    {
        Connection c;
        c.listener = TcpListen("127.0.0.1", port);
        c.client = TcpConnect("127.0.0.1", port);
        c.server = TcpAccept(c.listener);
        // ASSERT macros return void and cannot stand in a function that returns a value, so a
        // failure here is recorded and the test runs on.
        EXPECT_TRUE(c.listener.Valid() && c.client.Valid() && c.server.Valid());
        m_view->Update();
        return c;
    }

    // The list row of the connection whose local port is localPort and remote port remotePort.
    int RowOf(uint16_t localPort, uint16_t remotePort)
    {
        // Both ends of a loopback connection are listed, with their ports swapped, so both ports
        // must match. With port 43520, (clientPort, 43520) finds the client's end and (43520,
        // clientPort) the server's.
        CAdvListCtrl* list = m_view->List();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, ColLocalPort).toStdString() == PortText(localPort, "tcp", false) &&
                list->GetItemText(row, ColRemotePort).toStdString() == PortText(remotePort, "tcp", false))
                return row;
        // Callers must check for -1 before they select the row.
        return -1;
    }
};

TEST_F(ConnViewNetns, ACloseRuleOnALocalPortResetsTheConnectionButKeepsTheListener)
{
    const uint16_t port = 43510;
    Connection c = Open(port);

    ConnRule rule;
    rule.protocol = RuleTcp;
    rule.useLocalPort = true;
    rule.localPort = NetPort(port);
    rule.action = ActionClose;
    m_view->Model().SetMonitorRules({rule});
    // Open has already listed the connection without a rule; this refresh applies the rule to it.
    m_view->Update();

    // The rule matches the server's end, whose local port is 43510, so the reset arrives at the
    // client.
    EXPECT_EQ(ReceiveError(c.client, 2000), ECONNRESET);
    EXPECT_EQ(m_alerts.alarms, 0);
    // The listener matches the rule too but is never closed: it still takes connections.
    Fd again = TcpConnect("127.0.0.1", port);
    EXPECT_TRUE(again.Valid());
    // The kernel completes a connect from the backlog, so accept is tested as well.
    EXPECT_TRUE(TcpAccept(c.listener).Valid());
}

TEST_F(ConnViewNetns, ACloseRuleSparesAListenerRestartedWithinLeaveTime)
{
    const uint16_t port = 9090;
    ConnRuleList rules;
    ParseRules("TCP; *; 9090; *; *; *; Close; \r\n", rules);
    m_view->Model().SetMonitorRules(rules);
    // Without a parsed rule the listener would survive for no reason, and the checks below would
    // prove nothing.
    ASSERT_EQ(m_view->Model().MonitorRules().size(), 1u);
    Fd listener = TcpListen("0.0.0.0", port);
    ASSERT_TRUE(listener.Valid());
    m_view->Update();

    // The service restarts its listener while the old LISTEN item is still shown as removed.
    listener = Fd();
    m_view->Update();
    Fd restarted = TcpListen("0.0.0.0", port);
    ASSERT_TRUE(restarted.Valid());
    m_view->Update();
    m_view->Update();

    Fd client = TcpConnect("127.0.0.1", port);
    // Had the rule closed the restarted listener, this connect would be refused.
    ASSERT_TRUE(client.Valid()) << "the new listener takes connections";
    Fd server = TcpAccept(restarted);
    ASSERT_TRUE(server.Valid()) << "accept() on the new listener works";
    // The rule still closes the connections on that port.
    m_view->Update();
    EXPECT_EQ(ReceiveError(client, 2000), ECONNRESET);
    Fd again = TcpConnect("127.0.0.1", port);
    ASSERT_TRUE(again.Valid());
    EXPECT_TRUE(TcpAccept(restarted).Valid());
}

TEST_F(ConnViewNetns, CloseConnectionWithAListenRowSelectedClosesOnlyTheConnection)
{
    const uint16_t port = 43540;
    Connection c = Open(port);
    // The kernel picked the client's port, so it is read back from the socket's row. The test:: is
    // needed because the fixture's own RowOf hides the free function.
    const uint16_t clientPort = HostPort(test::RowOf(c.client, MIB_TCP_STATE_ESTAB).dwLocalPort);
    int listenRow = -1;
    for (int r = 0; r < m_view->List()->GetItemCount(); ++r)
        if (m_view->List()->GetItemText(r, ColStatus) == "LISTEN")
            listenRow = r;
    const int row = RowOf(clientPort, port);
    ASSERT_GE(listenRow, 0) << "the listener is listed";
    ASSERT_GE(row, 0) << "the connection is listed";
    m_view->List()->SelectItem(listenRow);
    // Selecting adds to the selection, so the command gets the listener's row as well as the
    // connection's.
    m_view->List()->SelectItem(row);
    m_view->List()->SetSelectionMark(row);
    QSignalSpy failures(m_view.get(), &CConnView::closeFailed);
    EXPECT_TRUE(m_view->OnCommand(ID_CLOSE_CONNECTION));

    // The selected row is the client's end, so the server's end reads the reset.
    EXPECT_EQ(ReceiveError(c.server, 2000), ECONNRESET);
    m_view->WaitForClose();
    // Without the wait and this call a failure report could still be pending, and a count of 0
    // would mean nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 0);
    Fd again = TcpConnect("127.0.0.1", port);
    ASSERT_TRUE(again.Valid()) << "the listener still takes connections";
    EXPECT_TRUE(TcpAccept(c.listener).Valid());
}

TEST_F(ConnViewNetns, CloseConnectionOnAConnectionThatHasJustGoneSaysNothing)
{
    const uint16_t port = 43550;
    Connection c = Open(port);
    const uint16_t clientPort = HostPort(test::RowOf(c.client, MIB_TCP_STATE_ESTAB).dwLocalPort);
    const int row = RowOf(port, clientPort); // the server's end, whose local port the listener holds
    ASSERT_GE(row, 0);
    m_view->List()->SelectItem(row);
    m_view->List()->SetSelectionMark(row);

    // Gone at once, without TIME_WAIT, before the list learns of it.
    const linger reset{1, 0};
    // Lingering for zero seconds makes close send a reset instead of the normal shutdown.
    ASSERT_EQ(setsockopt(c.server.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    c.server = Fd();
    // Once the client has read the reset, neither end is connected, yet the row selected above is
    // still listed.
    ASSERT_EQ(ReceiveError(c.client, 2000), ECONNRESET);
    c.client = Fd();
    QSignalSpy failures(m_view.get(), &CConnView::closeFailed);
    EXPECT_TRUE(m_view->OnCommand(ID_CLOSE_CONNECTION));
    m_view->WaitForClose();
    QCoreApplication::processEvents();

    // A connection that is already gone counts as closed, not as a failure.
    EXPECT_EQ(failures.count(), 0);
    Fd again = TcpConnect("127.0.0.1", port);
    ASSERT_TRUE(again.Valid()) << "the listener still takes connections";
    // The vanished connection shared its local port with the listener, which the command must not
    // close in its place.
    EXPECT_TRUE(TcpAccept(c.listener).Valid());
}

TEST_F(ConnViewNetns, CloseConnectionResetsTheSelectedConnection)
{
    const uint16_t port = 43520;
    Connection c = Open(port);

    const uint16_t clientPort = HostPort(test::RowOf(c.client, MIB_TCP_STATE_ESTAB).dwLocalPort);
    const int row = RowOf(clientPort, port);
    ASSERT_GE(row, 0) << "the connection is listed";
    m_view->List()->SelectItem(row);
    m_view->List()->SetSelectionMark(row);
    QSignalSpy failures(m_view.get(), &CConnView::closeFailed);
    EXPECT_TRUE(m_view->OnCommand(ID_CLOSE_CONNECTION));

    EXPECT_EQ(ReceiveError(c.server, 2000), ECONNRESET);
    m_view->WaitForClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 0);
}

TEST_F(ConnViewNetns, WithoutNetAdminCloseConnectionSaysWhyOnce)
{
    Connection c = Open(43530);

    // Both ends of the connection selected: two refusals, one message.
    for (int row = 0; row < m_view->List()->GetItemCount(); ++row)
        if (m_view->List()->GetItemText(row, ColStatus) == "ESTABLISHED")
            m_view->List()->SelectItem(row);
    // With fewer than two refusals, a single message would not show that they are merged.
    ASSERT_EQ(m_view->List()->GetSelectedRows().size(), 2u);

    ASSERT_TRUE(SetNetAdmin(false));
    QSignalSpy failures(m_view.get(), &CConnView::closeFailed);
    m_view->OnCommand(ID_CLOSE_CONNECTION);
    // The worker closes with the rights the window's thread had at the command.
    m_view->WaitForClose();
    QCoreApplication::processEvents();
    // Restored before the checks, since a failing ASSERT would leave the test with the capability
    // still dropped.
    ASSERT_TRUE(SetNetAdmin(true));

    // Must be an ASSERT: the next check reads the first signal, which has to exist.
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString().toStdString(),
              "Close Connection: " + std::string(strerror(EPERM)) +
                  ". Closing connections needs the network administration capability (CAP_NET_ADMIN), "
                  "which this program does not have.");
    // A time-out means that neither a reset nor an orderly close arrived. Success takes the whole
    // wait, hence a shorter one than in the other tests.
    EXPECT_EQ(ReceiveError(c.server, 200), ETIMEDOUT) << "the connection stays open";
}

} // namespace
} // namespace corvale::test
