// SPDX-License-Identifier: GPL-3.0-or-later
// The connections report against the real kernel: sockets that share a port (SO_REUSEPORT
// listeners, UDP sockets bound to one port) are sockets of their own, and the report lists each of
// them, as `ss` does.
#include "netns/NetnsFixture.h"
#include "netns/ReportLines.h"
#include "netns/SsTable.h"
#include "netns/TestSockets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace corvale::test {
namespace {

constexpr uint16_t kTcpShared = 45000;  // three IPv4 listeners
constexpr uint16_t kDualShared = 45001; // two dual-stack listeners, listed as 0.0.0.0
constexpr uint16_t kUdpShared = 45002;  // five UDP sockets on the wildcard
constexpr uint16_t kUdpPair = 45003;    // two on loopback, one of them connected

// The report's rows (the lines after the column line), sorted.
std::vector<std::string> ReportRows(const std::string& text)
{
    std::vector<std::string> rows = ReportBody(text);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows of the protocol on the local port.
size_t CountPort(const std::vector<std::string>& rows, const std::string& protocol, uint16_t port)
{
    return size_t(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
        std::vector<std::string> fields;
        std::istringstream in(row);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        return fields.size() == 6 && fields[0] == protocol && fields[2] == std::to_string(port);
    }));
}

class ConnReportNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        m_ns = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        ASSERT_TRUE(m_ns->RunInside([this] { MakeSockets(); }));
        for (const Fd& fd : m_keep)
            ASSERT_TRUE(fd.Valid());
    }

    void MakeSockets()
    {
        for (int i = 0; i < 3; ++i)
            m_keep.push_back(TcpListenReusePort("127.0.0.1", kTcpShared));
        for (int i = 0; i < 2; ++i)
            m_keep.push_back(TcpListenReusePort("::", kDualShared));
        m_keep.push_back(TcpConnect("127.0.0.1", kTcpShared));
        for (int i = 0; i < 5; ++i)
            m_keep.push_back(UdpBindReusePort("0.0.0.0", kUdpShared));
        for (int i = 0; i < 2; ++i)
            m_keep.push_back(UdpBindReusePort("127.0.0.1", kUdpPair));
        if (UdpConnect(m_keep.back(), "127.0.0.1", kUdpShared) != 0)
            m_keep.push_back(Fd());
        // The accepted end of the connection, from whichever listener the kernel chose.
        pollfd listeners[3];
        for (int i = 0; i < 3; ++i)
            listeners[i] = {m_keep[size_t(i)].Get(), POLLIN, 0};
        Fd accepted;
        if (poll(listeners, 3, 2000) > 0) {
            for (const pollfd& p : listeners) {
                if (p.revents & POLLIN)
                    accepted = Fd(accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC));
            }
        }
        m_keep.push_back(std::move(accepted));
    }

    std::unique_ptr<NetnsFixture> m_ns; // destroyed last, after every socket
    std::vector<Fd> m_keep;
};

TEST_F(ConnReportNetns, EverySocketSharingAPortHasItsLine)
{
    int status = -1;
    const std::vector<std::string> rows =
        ReportRows(m_ns->Exec({CORVALE_BINARY, "--report", "connections"}, &status));
    ASSERT_EQ(status, 0);

    bool ok = false;
    const MibTcpTable tcp = SsTcpTable(*m_ns, ok);
    ASSERT_TRUE(ok);
    const MibUdpTable udp = SsUdpTable(*m_ns, ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> expected;
    for (const MibTcpRow& r : tcp)
        expected.push_back(ReportLine(TextsOf(r)));
    for (const MibUdpRow& r : udp)
        expected.push_back(ReportLine(TextsOf(r)));
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(rows, expected);
    EXPECT_EQ(tcp.size(), 7u) << "ss";
    EXPECT_EQ(udp.size(), 7u) << "ss";
    // The listeners and the connection's accepted end.
    EXPECT_EQ(CountPort(rows, "TCP", kTcpShared), 3u + 1);
    EXPECT_EQ(CountPort(rows, "TCP", kDualShared), 2u);
    EXPECT_EQ(CountPort(rows, "UDP", kUdpShared), 5u);
    EXPECT_EQ(CountPort(rows, "UDP", kUdpPair), 2u);
}

} // namespace
} // namespace corvale::test
