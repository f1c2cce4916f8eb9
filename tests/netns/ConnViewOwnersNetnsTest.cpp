// SPDX-License-Identifier: GPL-3.0-or-later
// The owner and traffic columns of the connections view over the real kernel and /proc.
#include "core/conn/AddressText.h"
#include "core/conn/ConnDetails.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "netns/ConnViewNetnsFixture.h"
#include "netns/TestSockets.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1; // reads without privileges
constexpr char kOwnerName[] = "corvale-owner";
constexpr char kNobodyName[] = "corvale-nobody";
constexpr char kHeirName[] = "corvale-heir";
constexpr size_t kBytesEachWay = 100000;
constexpr int kSettleTries = 100;
constexpr int kSettleMs = 20;

// A child process of a known name that holds a TCP listener and a UDP socket on one port (and,
// with an heir, a grandchild holding both too) until it is killed.
struct Child
{
    pid_t pid = -1;
    pid_t heir = -1;

    ~Child()
    {
        Kill(heir, false);
        Kill(pid, true);
    }
    static void Kill(pid_t& process, bool ours)
    {
        if (process <= 0)
            return;
        kill(process, SIGKILL);
        if (ours)
            waitpid(process, nullptr, 0);
        process = -1;
    }
};

// Forked from this thread, which is inside the namespace, so that its sockets are there.
void Spawn(uint16_t port, uid_t uid, const char* name, bool withHeir, Child& child)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        close(report[0]);
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(1);
        prctl(PR_SET_NAME, name);
        Fd listener = TcpListen("127.0.0.1", port);
        Fd udp = UdpBind("127.0.0.1", port);
        pid_t heir = 0;
        if (withHeir && (heir = fork()) == 0) {
            prctl(PR_SET_NAME, kHeirName);
            for (;;)
                pause();
        }
        const int32_t message[2] = {listener.Valid() && udp.Valid() ? 1 : 0, int32_t(heir)};
        if (write(report[1], message, sizeof message) != sizeof message)
            _exit(1);
        for (;;)
            pause();
    }
    close(report[1]);
    int32_t message[2] = {};
    const bool read = ::read(report[0], message, sizeof message) == sizeof message;
    close(report[0]);
    ASSERT_TRUE(read && message[0] == 1) << "the child could not open its sockets";
    child.heir = withHeir ? pid_t(message[1]) : -1;
}

class ConnViewOwnersNetns : public ConnViewNetnsBase
{
protected:
    ConnViewOwnersNetns() : ConnViewNetnsBase(1200) {}
    void TearDown() override
    {
        m_view.reset();
        // Back to root, which the namespace's removal needs.
        if (geteuid() != 0) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }

    // The row of a protocol's socket with the local and remote port (0: none), -1 when none.
    int RowOf(bool udp, uint16_t localPort, uint16_t remotePort = 0)
    {
        CAdvListCtrl* list = m_view->List();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const ConnKey key = CConnView::UnpackKey(list->GetItemPayload(row));
            if (key.udp == (udp ? 1 : 0) && HostPort(key.localPort) == localPort &&
                HostPort(key.remotePort) == remotePort && key.state != 0)
                return row;
        }
        return -1;
    }
    QString Text(int row, int column) { return m_view->List()->GetItemText(row, column); }
    const ConnDetail* Detail(int row)
    {
        return row < 0 ? nullptr
                       : m_view->DetailOf(CConnView::UnpackKey(m_view->List()->GetItemPayload(row)));
    }
    void ShowColumns(std::initializer_list<int> columns)
    {
        ConnExtraColumns shown = 0;
        for (int column : columns)
            shown |= ExtraColumnBit(column);
        m_view->SetExtraColumns(shown);
    }
};

// A TCP listener and a UDP socket on one port, both held by a child of known PID and name.
TEST_F(ConnViewOwnersNetns, RowsNameTheChildThatHoldsTheirSockets)
{
    const uint16_t port = 43600;
    Child child;
    ASSERT_NO_FATAL_FAILURE(Spawn(port, 0, kOwnerName, false, child));
    ShowColumns({ColPid, ColProcess, ColUser});
    for (const bool udp : {false, true}) {
        SCOPED_TRACE(udp ? "udp" : "tcp");
        const int row = RowOf(udp, port);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Text(row, ColPid), QString::number(child.pid));
        EXPECT_EQ(Text(row, ColProcess), kOwnerName);
        EXPECT_EQ(Text(row, ColUser), "root");
        const std::string ss =
            m_ns->Exec({"ss", udp ? "-Hulnp" : "-Htlnp", "sport", "=", ":" + std::to_string(port)});
        EXPECT_NE(ss.find("users:((\"" + std::string(kOwnerName) + "\",pid=" + std::to_string(child.pid)),
                  std::string::npos)
            << ss;
    }
}

// Another user's socket: its user always, its process only for a reader who may look into it.
TEST_F(ConnViewOwnersNetns, AnotherUsersSocketShowsTheUserAndWithoutPrivilegesNoProcess)
{
    const uint16_t port = 43601;
    Child child;
    ASSERT_NO_FATAL_FAILURE(Spawn(port, kNobody, kNobodyName, false, child));
    ShowColumns({ColPid, ColProcess, ColUser});
    int row = RowOf(false, port);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Text(row, ColUser), "nobody");
    EXPECT_EQ(Text(row, ColProcess), kNobodyName) << "root looks into every process";

    // Hidden, the owners found are forgotten; shown again by a reader without privileges.
    ShowColumns({});
    ASSERT_EQ(seteuid(kDaemon), 0);
    ShowColumns({ColPid, ColProcess, ColUser});
    row = RowOf(false, port);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Text(row, ColUser), "nobody");
    EXPECT_EQ(Text(row, ColProcess), "");
    EXPECT_EQ(Text(row, ColPid), "");
    ASSERT_EQ(seteuid(0), 0);
}

// The parent that held the sockets exits; the grandchild that inherited them owns them now.
TEST_F(ConnViewOwnersNetns, AnExitedOwnerGivesWayToTheProcessThatStillHoldsTheSocket)
{
    const uint16_t port = 43602;
    Child child;
    ASSERT_NO_FATAL_FAILURE(Spawn(port, 0, kOwnerName, true, child));
    ShowColumns({ColPid, ColProcess});
    ASSERT_GE(RowOf(false, port), 0);
    EXPECT_EQ(Text(RowOf(false, port), ColPid), QString::number(child.pid)) << "the lowest PID";
    Child::Kill(child.pid, true);
    m_view->Update();
    for (const bool udp : {false, true}) {
        SCOPED_TRACE(udp ? "udp" : "tcp");
        const int row = RowOf(udp, port);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Text(row, ColPid), QString::number(child.heir));
        EXPECT_EQ(Text(row, ColProcess), kHeirName);
    }
}

// 100,000 bytes each way: both ends show them, the connecting end's acknowledged count with the
// one its SYN takes.
TEST_F(ConnViewOwnersNetns, BytesSentEachWayShowInSentAndReceivedOfBothEnds)
{
    const uint16_t port = 43603;
    Fd listener = TcpListen("127.0.0.1", port);
    Fd client = TcpConnect("127.0.0.1", port);
    Fd server = TcpAccept(listener);
    ASSERT_TRUE(client.Valid() && server.Valid());
    const std::vector<char> data(kBytesEachWay, 'x');
    std::vector<char> in(kBytesEachWay);
    for (const auto& [from, to] : {std::pair(&client, &server), std::pair(&server, &client)}) {
        size_t sent = 0, received = 0;
        while (received < kBytesEachWay) {
            if (sent < kBytesEachWay) {
                const ssize_t n = send(from->Get(), data.data() + sent, kBytesEachWay - sent, MSG_DONTWAIT);
                if (n > 0)
                    sent += size_t(n);
            }
            pollfd ready{to->Get(), POLLIN, 0};
            if (poll(&ready, 1, kSettleMs) > 0) {
                const ssize_t n = recv(to->Get(), in.data(), in.size(), MSG_DONTWAIT);
                ASSERT_GT(n, 0);
                received += size_t(n);
            }
        }
    }
    ShowColumns({ColSent, ColReceived});
    uint16_t clientPort = 0;
    {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ASSERT_EQ(getsockname(client.Get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
        clientPort = ntohs(local.sin_port);
    }
    // The last acknowledgements may still be on their way.
    const ConnDetail* clientEnd = nullptr;
    const ConnDetail* serverEnd = nullptr;
    for (int tries = 0; tries < kSettleTries; ++tries) {
        m_view->Update();
        clientEnd = Detail(RowOf(false, clientPort, port));
        serverEnd = Detail(RowOf(false, port, clientPort));
        if (clientEnd && serverEnd && clientEnd->sent == kBytesEachWay + 1 &&
            serverEnd->sent == kBytesEachWay)
            break;
        usleep(kSettleMs * 1000);
    }
    ASSERT_TRUE(clientEnd && serverEnd);
    EXPECT_EQ(clientEnd->sent, kBytesEachWay + 1);
    EXPECT_EQ(clientEnd->received, kBytesEachWay);
    EXPECT_EQ(serverEnd->sent, kBytesEachWay);
    EXPECT_EQ(serverEnd->received, kBytesEachWay);
    // As ss -ti counts them.
    for (const auto& [end, local, remote] :
         {std::tuple(clientEnd, clientPort, port), std::tuple(serverEnd, port, clientPort)}) {
        const std::string ss = m_ns->Exec({"ss", "-Htin", "sport", "=", ":" + std::to_string(local), "and",
                                           "dport", "=", ":" + std::to_string(remote)});
        EXPECT_NE(ss.find(" bytes_acked:" + std::to_string(end->sent) + " "), std::string::npos) << ss;
        EXPECT_NE(ss.find(" bytes_received:" + std::to_string(end->received) + " "), std::string::npos) << ss;
    }
    const int row = RowOf(false, port, clientPort);
    EXPECT_EQ(Text(row, ColSent), "100 kB");
    EXPECT_EQ(Text(row, ColReceived), "100 kB");
    EXPECT_EQ(Text(RowOf(false, port), ColSent), "") << "a listener keeps no counts";
}

} // namespace
} // namespace corvale::test
