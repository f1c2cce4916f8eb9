// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/ManageNetnsFixture.h"

#include "netns/IpOracle.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::test {

namespace {

constexpr uid_t kNobody = 65534;

bool DropToNobody()
{
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

} // namespace

uint32_t Ipv4(const std::string& text)
{
    in_addr addr{};
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &addr), 1) << text;
    return addr.s_addr;
}

std::array<uint8_t, 16> Ipv6(const std::string& text)
{
    std::array<uint8_t, 16> addr{};
    EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), addr.data()), 1) << text;
    return addr;
}

void ManageNetns::SetUp()
{
    if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    m_ns = std::make_unique<NetnsFixture>();
    m_peer = std::make_unique<NetnsFixture>();
    ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
    ASSERT_TRUE(m_peer->Ok()) << m_peer->Error();
    Ip(*m_ns, {"link", "add", "a0", "type", "veth", "peer", "name", "b0", "netns", m_peer->Name()});
    Ip(*m_ns, {"link", "set", "a0", "up"});
    Ip(*m_peer, {"link", "set", "b0", "up"});
    Ip(*m_ns, {"addr", "add", "10.1.0.1/24", "dev", "a0"});
    Ip(*m_peer, {"addr", "add", "10.1.0.2/24", "dev", "b0"});
    Ip(*m_ns, {"-6", "addr", "add", "2001:db8:1::1/64", "dev", "a0", "nodad"});
    Ip(*m_peer, {"-6", "addr", "add", "2001:db8:1::2/64", "dev", "b0", "nodad"});
    m_a0 = Index("a0");
}

void ManageNetns::Ip(const NetnsFixture& ns, std::vector<std::string> args)
{
    args.insert(args.begin(), {"ip", "-n", ns.Name()});
    int status = 0;
    NetnsFixture::Run(args, &status);
    std::string line;
    for (const std::string& arg : args)
        line += arg + " ";
    ASSERT_EQ(status, 0) << line;
}

uint32_t ManageNetns::Index(const std::string& name)
{
    bool ok = true;
    for (const MibIfRow& row : IpLinks(*m_ns, ok)) {
        if (row.description == name)
            return row.dwIndex;
    }
    ADD_FAILURE() << "no link " << name;
    return 0;
}

std::string ManageNetns::HardwareAddress(const NetnsFixture& ns, const std::string& link)
{
    bool ok = true;
    for (const MibIfRow& row : IpLinks(ns, ok)) {
        if (row.description != link)
            continue;
        const std::string text = Text(row);
        const size_t from = text.find(" hw ") + 4;
        return text.substr(from, text.find(" admin ") - from);
    }
    ADD_FAILURE() << "no link " << link;
    return {};
}

std::vector<int> ManageNetns::AsNobody(const std::vector<std::function<int(LinuxIpHelper&)>>& calls)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const int status = m_ns->RunInChild([&] {
        close(fds[0]);
        if (!DropToNobody())
            return 1;
        LinuxIpHelper helper;
        for (const auto& call : calls) {
            const int result = call(helper);
            if (write(fds[1], &result, sizeof result) != sizeof result)
                return 1;
        }
        return 0;
    });
    close(fds[1]);
    std::vector<int> results;
    int result = 0;
    while (read(fds[0], &result, sizeof result) == sizeof result)
        results.push_back(result);
    close(fds[0]);
    return status == 0 ? results : std::vector<int>();
}

} // namespace corvale::test
