// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/LinuxIpHelperFixture.h"
#include "netns/TestSockets.h"
#include "platform/SocketOwners.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

// Users of the tests, as every Debian-like system has them: one that holds sockets, another that
// reads the tables without privileges.
constexpr uid_t kHolderUid = 1;     // daemon
constexpr uid_t kReaderUid = 65534; // nobody

constexpr char kHolderName[] = "corvale-holder";
constexpr char kInheritorName[] = "corvale-heir";

uint64_t InodeOf(int fd)
{
    struct stat st
    {
    };
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

void DropTo(uid_t uid)
{
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
        _exit(1);
}

// A child process that holds a TCP listener until it is killed; with an heir, a grandchild of its
// own that holds the same socket (inherited).
class Holder
{
public:
    ~Holder()
    {
        Kill(heir);
        Kill(pid);
    }

    static void Kill(pid_t& process)
    {
        if (process <= 0)
            return;
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0); // an heir is no child of ours: init reaps it
        process = -1;
    }

    pid_t pid = -1;
    pid_t heir = -1;
    uint64_t inode = 0;
};

// Forked from a thread inside the namespace, so that its socket is there; runs as uid.
void Spawn(const NetnsFixture& ns, const std::string& addr, uint16_t port, uid_t uid, bool withHeir,
           Holder& holder)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_TRUE(ns.RunInside([&] {
        holder.pid = fork();
        if (holder.pid != 0)
            return;
        close(report[0]);
        if (uid != 0)
            DropTo(uid);
        prctl(PR_SET_NAME, kHolderName);
        Fd listener = TcpListen(addr, port);
        uint64_t message[2] = {InodeOf(listener.Get()), 0};
        if (withHeir) {
            const pid_t heir = fork();
            if (heir == 0) {
                prctl(PR_SET_NAME, kInheritorName);
                for (;;)
                    pause();
            }
            message[1] = uint64_t(heir);
        }
        if (write(report[1], message, sizeof message) != sizeof message)
            _exit(1);
        for (;;)
            pause();
    }));
    close(report[1]);
    uint64_t message[2] = {};
    const bool read = ::read(report[0], message, sizeof message) == sizeof message;
    close(report[0]);
    ASSERT_TRUE(read && holder.pid > 0 && message[0] != 0);
    holder.inode = message[0];
    holder.heir = withHeir ? pid_t(message[1]) : -1;
}

class SocketOwnersNetns : public LinuxIpHelperNetns
{
protected:
    int ReadEx(MibTcpTableEx& table, MibTcp6TableEx& table6, uint32_t flags = 0)
    {
        int result = -1;
        Inside([&] { result = m_helper.GetTcpTablesEx(table, table6, true, flags); });
        return result;
    }

    // The inodes of both tables.
    static std::vector<uint64_t> Inodes(const MibTcpTableEx& table, const MibTcp6TableEx& table6)
    {
        std::vector<uint64_t> inodes;
        for (const auto& row : table)
            inodes.push_back(row.inode);
        for (const auto& row : table6)
            inodes.push_back(row.inode);
        return inodes;
    }

    // Reads the tables and updates the owners from them.
    void Refresh(SocketOwners& owners)
    {
        MibTcpTableEx table;
        MibTcp6TableEx table6;
        ASSERT_EQ(ReadEx(table, table6), 0);
        ASSERT_EQ(owners.Update(Inodes(table, table6)), 0);
    }

    // ss's own line for the listener on the port: the owner as `users:(("NAME",pid=N,fd=F))`.
    std::string SsListener(uint16_t port)
    {
        return m_ns->Exec({"ss", "-Htlnpe", "sport", "=", ":" + std::to_string(port)});
    }
};

template <class Table> const auto* RowOfPort(const Table& table, uint16_t port)
{
    const auto row =
        std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.dwLocalPort == Port(port); });
    return row == table.end() ? nullptr : &*row;
}

// Listeners of both families held by children of known PID and name, as root and as another user:
// the rows carry the sockets' inodes and uids, and the owners are the children, as ss -p says.
TEST_F(SocketOwnersNetns, RowsNameTheirInodeUidAndProcess)
{
    struct Case
    {
        const char* addr;
        uint16_t port;
        uid_t uid;
    };
    const Case cases[] = {
        {"127.0.0.1", 41001, 0},
        {"::1", 41002, 0},
        {"127.0.0.1", 41003, kHolderUid},
        {"::1", 41004, kHolderUid},
    };
    std::vector<Holder> holders(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        Spawn(*m_ns, cases[i].addr, cases[i].port, cases[i].uid, false, holders[i]);

    MibTcpTableEx table;
    MibTcp6TableEx table6;
    ASSERT_EQ(ReadEx(table, table6), 0);
    SocketOwners owners;
    ASSERT_EQ(owners.Update(Inodes(table, table6)), 0);
    UserNames users;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.addr) + " uid " + std::to_string(c.uid));
        const SocketOwnerFields* row = nullptr;
        if (std::strchr(c.addr, ':'))
            row = RowOfPort(table6, c.port);
        else
            row = RowOfPort(table, c.port);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->inode, holders[i].inode);
        EXPECT_EQ(row->uid, c.uid);
        const SocketProcess* process = owners.Find(row->inode);
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->pid, holders[i].pid);
        EXPECT_EQ(process->program, kHolderName);

        const std::string ss = SsListener(c.port);
        EXPECT_NE(
            ss.find("users:((\"" + std::string(kHolderName) + "\",pid=" + std::to_string(holders[i].pid)),
            std::string::npos)
            << ss;
        EXPECT_NE(ss.find("ino:" + std::to_string(row->inode)), std::string::npos) << ss;
        if (c.uid != 0) {
            EXPECT_NE(ss.find("uid:" + std::to_string(c.uid)), std::string::npos) << ss;
            EXPECT_EQ(users.Name(c.uid), "daemon");
        }
    }
    EXPECT_EQ(owners.Walks(), 1u);
}

// UDP sockets of both families, held by the test itself, name their inodes and their process.
TEST_F(SocketOwnersNetns, UdpRowsNameTheirInodeAndProcess)
{
    constexpr uint16_t kV4 = 41041, kV6 = 41042;
    Fd v4;
    Fd v6;
    Inside([&] {
        v4 = UdpBind("127.0.0.1", kV4);
        v6 = UdpBind("::1", kV6);
    });
    ASSERT_TRUE(v4.Valid() && v6.Valid());
    MibUdpTableEx table;
    MibUdp6TableEx table6;
    int result = -1;
    Inside([&] { result = m_helper.GetUdpTablesEx(table, table6, true); });
    ASSERT_EQ(result, 0);
    const MibUdpRowEx* row = RowOfPort(table, kV4);
    const MibUdp6RowEx* row6 = RowOfPort(table6, kV6);
    ASSERT_TRUE(row && row6);
    EXPECT_EQ(row->inode, InodeOf(v4.Get()));
    EXPECT_EQ(row6->inode, InodeOf(v6.Get()));
    EXPECT_EQ(row->uid, getuid());

    SocketOwners owners;
    ASSERT_EQ(owners.Update(std::vector<uint64_t>{row->inode, row6->inode}), 0);
    char comm[32] = {};
    prctl(PR_GET_NAME, comm);
    for (const uint64_t inode : {row->inode, row6->inode}) {
        const SocketProcess* process = owners.Find(inode);
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->pid, getpid());
        EXPECT_EQ(process->program, comm);
    }
}

// Read without privileges by a third user: another user's socket keeps its uid but shows no
// process, as ss -p shows it, while the reader's own socket names the reader.
TEST_F(SocketOwnersNetns, AnotherUsersProcessIsHiddenWithoutPrivileges)
{
    constexpr uint16_t kOthers = 41011, kOwn = 41012;
    Holder holder;
    Spawn(*m_ns, "127.0.0.1", kOthers, kHolderUid, false, holder);

    struct Answer
    {
        uint32_t othersUid = UINT32_MAX;
        int othersPid = -1;
        uint32_t ownUid = UINT32_MAX;
        int ownPid = -1;
        int selfPid = 0;
    };
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const int status = m_ns->RunInChild([&] {
        close(answer[0]);
        DropTo(kReaderUid);
        Fd own = TcpListen("127.0.0.1", kOwn);
        MibTcpTableEx table;
        MibTcp6TableEx table6;
        if (m_helper.GetTcpTablesEx(table, table6, true, 0) != 0)
            return 2;
        SocketOwners owners;
        if (owners.Update(Inodes(table, table6)) != 0)
            return 3;
        Answer a;
        a.selfPid = getpid();
        const auto pidOf = [&](uint64_t inode) {
            const SocketProcess* p = owners.Find(inode);
            return p ? p->pid : 0;
        };
        if (const auto* row = RowOfPort(table, kOthers)) {
            a.othersUid = row->uid;
            a.othersPid = pidOf(row->inode);
        }
        if (const auto* row = RowOfPort(table, kOwn)) {
            a.ownUid = row->uid;
            a.ownPid = pidOf(row->inode);
        }
        return write(answer[1], &a, sizeof a) == sizeof a ? 0 : 4;
    });
    close(answer[1]);
    Answer a;
    const bool read = ::read(answer[0], &a, sizeof a) == sizeof a;
    close(answer[0]);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(a.othersUid, kHolderUid);
    EXPECT_EQ(a.othersPid, 0);
    EXPECT_EQ(a.ownUid, kReaderUid);
    EXPECT_EQ(a.ownPid, a.selfPid);
}

// The cache follows the processes: a refresh without new sockets walks no descriptor table; when
// the owner exits the heir that inherited its socket owns it; when the heir exits too the socket
// is gone and so is its owner.
TEST_F(SocketOwnersNetns, CacheFollowsExitedProcesses)
{
    constexpr uint16_t kPort = 41021;
    Holder holder;
    Spawn(*m_ns, "127.0.0.1", kPort, 0, true, holder);
    ASSERT_GT(holder.heir, 0);

    SocketOwners owners;
    Refresh(owners);
    const SocketProcess* first = owners.Find(holder.inode);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pid, std::min(holder.pid, holder.heir));
    const uint64_t walks = owners.Walks();
    Refresh(owners);
    EXPECT_EQ(owners.Walks(), walks) << "nothing new, yet the descriptor tables were walked again";

    const pid_t heir = holder.heir;
    const pid_t exited = std::min(holder.pid, holder.heir);
    const pid_t survivor = exited == holder.pid ? holder.heir : holder.pid;
    Holder::Kill(exited == holder.pid ? holder.pid : holder.heir);
    Refresh(owners);
    const SocketProcess* next = owners.Find(holder.inode);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->pid, survivor);
    EXPECT_EQ(next->program, survivor == heir ? kInheritorName : kHolderName);

    Holder::Kill(survivor == holder.pid ? holder.pid : holder.heir);
    // The reaper of an orphan may take a moment: the socket goes with the last descriptor.
    for (int i = 0; i < 100 && owners.Find(holder.inode); ++i) {
        Refresh(owners);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(owners.Find(holder.inode), nullptr);
}

// ss -ti's counters of the socket with the local port (and remote port, when given).
std::optional<std::pair<uint64_t, uint64_t>> SsTraffic(const NetnsFixture& ns, uint16_t local,
                                                       uint16_t remote)
{
    const std::string out = ns.Exec({"ss", "-Htin", "sport", "=", ":" + std::to_string(local), "and", "dport",
                                     "=", ":" + std::to_string(remote)});
    const auto field = [&](const std::string& name) -> uint64_t {
        const size_t at = out.find(" " + name + ":");
        return at == std::string::npos ? 0 : std::stoull(out.substr(at + name.size() + 2));
    };
    if (out.empty())
        return std::nullopt;
    return std::make_pair(field("bytes_acked"), field("bytes_received"));
}

// A connection that carries known amounts each way: its two ends show them as acknowledged and
// received, as ss -ti does; a read that does not ask for the traffic has none.
TEST_F(SocketOwnersNetns, TcpRowsCarryTheirTraffic)
{
    constexpr uint16_t kPort = 41031;
    constexpr size_t kUp = 300000, kDown = 4321;
    // The connecting end counts its acknowledged SYN as a byte sent; the accepting end does not.
    constexpr size_t kSyn = 1;
    Fd listener = Listen("127.0.0.1", kPort);
    Pair pair = Connect(listener, "127.0.0.1", kPort);
    ASSERT_TRUE(pair.client.Valid() && pair.server.Valid());
    const auto transfer = [](const Fd& from, const Fd& to, size_t bytes) {
        std::vector<char> data(bytes, 'x');
        size_t sent = 0, received = 0;
        while (received < bytes) {
            if (sent < bytes) {
                const ssize_t n = send(from.Get(), data.data() + sent, bytes - sent, MSG_DONTWAIT);
                if (n > 0)
                    sent += size_t(n);
            }
            const ssize_t n = recv(to.Get(), data.data(), bytes, MSG_DONTWAIT);
            if (n > 0)
                received += size_t(n);
        }
        return received == bytes;
    };
    ASSERT_TRUE(transfer(pair.client, pair.server, kUp));
    ASSERT_TRUE(transfer(pair.server, pair.client, kDown));
    const MibTcpRow clientKey = RowOf(pair.client, MIB_TCP_STATE_ESTAB);
    const uint16_t clientPort = ntohs(uint16_t(clientKey.dwLocalPort));

    // The last ACKs may still be on their way.
    MibTcpTableEx table;
    MibTcp6TableEx table6;
    const MibTcpRowEx* client = nullptr;
    const MibTcpRowEx* server = nullptr;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(ReadEx(table, table6, kReadTraffic), 0);
        client = RowOfPort(table, clientPort);
        server = nullptr;
        for (const auto& row : table) {
            if (row.dwLocalPort == Port(kPort) && row.dwRemotePort == clientKey.dwLocalPort)
                server = &row;
        }
        ASSERT_TRUE(client && server);
        if (client->bytesAcked >= kUp + kSyn && server->bytesAcked >= kDown)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(client->hasTraffic && server->hasTraffic);
    EXPECT_EQ(client->bytesAcked, kUp + kSyn);
    EXPECT_EQ(client->bytesReceived, kDown);
    EXPECT_EQ(server->bytesAcked, kDown);
    EXPECT_EQ(server->bytesReceived, kUp);

    const auto ssClient = SsTraffic(*m_ns, clientPort, kPort);
    const auto ssServer = SsTraffic(*m_ns, kPort, clientPort);
    ASSERT_TRUE(ssClient && ssServer);
    EXPECT_EQ(ssClient->first, client->bytesAcked);
    EXPECT_EQ(ssClient->second, client->bytesReceived);
    EXPECT_EQ(ssServer->first, server->bytesAcked);
    EXPECT_EQ(ssServer->second, server->bytesReceived);

    ASSERT_EQ(ReadEx(table, table6, 0), 0);
    for (const auto& row : table)
        EXPECT_FALSE(row.hasTraffic) << Text(static_cast<const MibTcpRow&>(row));
}

} // namespace
} // namespace corvale::test
