// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/IpOracle.h"
#include "netns/ManageNetnsFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvale::test {
namespace {

constexpr auto kServerStart = std::chrono::seconds(5);
constexpr auto kPause = std::chrono::milliseconds(50);

// The link c0 of the test's namespace leads to s0 in the peer's, where dnsmasq serves 10.9.0.50 to
// .60; dhclient keeps c0's lease, with its pid and lease files in a folder of the test's own.
class DhcpNetns : public ManageNetns
{
protected:
    void SetUp() override
    {
        ManageNetns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        char dir[] = "/tmp/corvale-dhcp-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        Ip(*m_ns, {"link", "add", "c0", "type", "veth", "peer", "name", "s0", "netns", m_peer->Name()});
        Ip(*m_ns, {"link", "set", "c0", "up"});
        Ip(*m_peer, {"link", "set", "s0", "up"});
        Ip(*m_peer, {"addr", "add", "10.9.0.1/24", "dev", "s0"});
        m_c0 = Index("c0");
        const std::string leases = (m_dir / "dnsmasq.leases").string();
        m_server =
            Spawn({"ip", "netns", "exec", m_peer->Name(), "dnsmasq", "--no-daemon", "--conf-file=/dev/null",
                   "--port=0", "--interface=s0", "--bind-interfaces", "--dhcp-authoritative",
                   "--dhcp-range=10.9.0.50,10.9.0.60,255.255.255.0,1h", "--dhcp-leasefile=" + leases});
        ASSERT_GT(m_server, 0);
        // The server listens once it has made its lease file.
        const auto until = std::chrono::steady_clock::now() + kServerStart;
        while (!std::filesystem::exists(leases) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(kPause);
        ASSERT_TRUE(std::filesystem::exists(leases)) << "dnsmasq did not start";
    }

    void TearDown() override
    {
        // Every dhclient that ran here wrote this pid file; the last one may still run.
        std::ifstream pidFile(m_dir / "dhclient.pid");
        pid_t client = 0;
        if (pidFile >> client && client > 0)
            kill(client, SIGTERM);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    static pid_t Spawn(const std::vector<std::string>& argv)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // c0's addresses as ip lists them.
    std::vector<std::string> Addresses()
    {
        bool ok = true;
        std::vector<std::string> addresses;
        for (const MibIpAddrRow& row : IpAddresses(*m_ns, ok)) {
            if (row.dwIndex == m_c0)
                addresses.push_back(Text(row));
        }
        EXPECT_TRUE(ok);
        return addresses;
    }

    // The dhclient processes that run with this test's files.
    int Clients()
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream in(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (line.starts_with("dhclient") && line.find(m_dir.string()) != std::string::npos)
                ++count;
        }
        return count;
    }

    int Act(bool renew, const IpAdapterIndexMap& adapter)
    {
        int result = -1;
        Inside(
            [&] { result = renew ? m_helper.IpRenewAddress(adapter) : m_helper.IpReleaseAddress(adapter); });
        return result;
    }

    std::filesystem::path m_dir;
    pid_t m_server = -1;
    uint32_t m_c0 = 0;
};

// The interfaces are the links with a hardware address, as ip lists them.
TEST_F(DhcpNetns, InterfacesAreTheLinksWithAHardwareAddress)
{
    IpInterfaceInfo interfaces;
    int result = -1;
    Inside([&] { result = m_helper.GetInterfaceInfo(interfaces); });
    ASSERT_EQ(result, 0);
    std::vector<std::string> ours;
    for (const IpAdapterIndexMap& entry : interfaces)
        ours.push_back(std::to_string(entry.index) + " " + entry.name);
    EXPECT_EQ(ours, (std::vector<std::string>{std::to_string(m_a0) + " a0", std::to_string(m_c0) + " c0"}));
}

// dhclient's lease goes with a release and comes back with a renew; a renew while the client runs
// leaves one client running and the address in place.
TEST_F(DhcpNetns, ReleaseAndRenewGoThroughTheClientThatKeepsTheLease)
{
    const std::string pidFile = (m_dir / "dhclient.pid").string();
    const std::string leaseFile = (m_dir / "dhclient.leases").string();
    int status = -1;
    m_ns->Exec({"dhclient", "-1", "-pf", pidFile, "-lf", leaseFile, "c0"}, &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> leased = Addresses();
    ASSERT_EQ(leased.size(), 1u);
    EXPECT_TRUE(leased[0].starts_with("10.9.0.")) << leased[0];

    const IpAdapterIndexMap c0{m_c0, "c0"};
    EXPECT_EQ(Act(false, c0), 0);
    EXPECT_TRUE(Addresses().empty());
    EXPECT_EQ(Clients(), 0);

    EXPECT_EQ(Act(true, c0), 0);
    EXPECT_EQ(Addresses(), leased);
    EXPECT_EQ(Clients(), 1);

    EXPECT_EQ(Act(true, c0), 0);
    EXPECT_EQ(Addresses(), leased);
    EXPECT_EQ(Clients(), 1);
}

// Names are outside input: only a link's own name reaches a client's command line, and a link that
// no client keeps says so rather than pretending a release.
TEST_F(DhcpNetns, WhatNoClientCanDoAnswersWhy)
{
    struct Case
    {
        IpAdapterIndexMap adapter;
        int error;
    };
    for (const Case& c : std::vector<Case>{
             {{m_a0, "a0"}, EOPNOTSUPP},
             {{m_c0, "c0"}, EOPNOTSUPP},
             {{m_a0, "c0"}, ENODEV},
             {{m_a0, "zz0"}, ENODEV},
             {{m_a0, "-r"}, EINVAL},
             {{m_a0, "a0 c0"}, EINVAL},
             {{m_a0, "../a0"}, EINVAL},
             {{m_a0, ""}, EINVAL},
             {{m_a0, "a0123456789abcdef"}, EINVAL},
         }) {
        EXPECT_EQ(Act(false, c.adapter), c.error) << c.adapter.name;
        EXPECT_EQ(Act(true, c.adapter), c.error) << c.adapter.name;
    }
    EXPECT_EQ(AsNobody({
                  [&](LinuxIpHelper& ip) {
                      return ip.IpReleaseAddress({m_c0, "c0"});
                  },
                  [&](LinuxIpHelper& ip) {
                      return ip.IpRenewAddress({m_c0, "c0"});
                  },
              }),
              (std::vector<int>{EPERM, EPERM}));
}

} // namespace
} // namespace corvale::test
