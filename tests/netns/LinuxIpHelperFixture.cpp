// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/LinuxIpHelperFixture.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace corvale::test {

namespace {

// Turns socket table rows into comparable keys and readable text, and makes the table reads,
// closes and test sockets from within a network namespace. Keys and text take the port through the
// same conversion, so rows with equal keys also print alike. The fixture's reads, closes and
// socket calls go through Inside with a lambda that leaves its outcome in a local, because Inside
// itself returns nothing. SetUp has to have made the namespace before any of them is called.
std::array<uint8_t, 16> Bytes(const uint8_t (&addr)[16])
{
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), addr, bytes.size());
    return bytes;
}

// The port sits in network order in the low 16 bits of the field: on a little-endian machine port
// 80 is held as 0x5000 and comes back as 80.
uint16_t HostPort(uint32_t port)
{
    return ntohs(static_cast<uint16_t>(port));
}

std::string Endpoint4(uint32_t addr, uint32_t port)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(HostPort(port));
}

std::string Endpoint6(const uint8_t (&addr)[16], uint32_t scope, uint32_t port)
{
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, addr, text, sizeof text);
    // The scope is printed only when it is set: scope 2 gives [fe80::1]%2:45701, scope 0 gives
    // [fe80::1]:45701.
    return "[" + std::string(text) + "]" + (scope ? "%" + std::to_string(scope) : "") + ":" +
           std::to_string(HostPort(port));
}

} // namespace

std::tuple<uint32_t, uint16_t, uint32_t, uint16_t, uint32_t> HostKey(const MibTcpRow& r)
{
    return {ntohl(r.dwLocalAddr), HostPort(r.dwLocalPort), ntohl(r.dwRemoteAddr), HostPort(r.dwRemotePort),
            r.dwState};
}

std::tuple<uint32_t, uint16_t> HostKey(const MibUdpRow& r)
{
    return {ntohl(r.dwLocalAddr), HostPort(r.dwLocalPort)};
}

std::tuple<std::array<uint8_t, 16>, uint16_t, std::array<uint8_t, 16>, uint16_t, uint32_t, uint32_t, uint32_t>
HostKey(const MibTcp6Row& r)
{
    // Arrays compare byte by byte from the front, which for an address in network order is its
    // numeric order. The state comes last, so it decides only between rows with equal endpoints
    // and scopes.
    return {Bytes(r.ucLocalAddr),
            HostPort(r.dwLocalPort),
            Bytes(r.ucRemoteAddr),
            HostPort(r.dwRemotePort),
            r.dwLocalScopeId,
            r.dwRemoteScopeId,
            r.dwState};
}

std::tuple<std::array<uint8_t, 16>, uint16_t, uint32_t> HostKey(const MibUdp6Row& r)
{
    return {Bytes(r.ucLocalAddr), HostPort(r.dwLocalPort), r.dwLocalScopeId};
}

std::string Text(const MibTcpRow& r)
{
    return std::to_string(r.dwState) + " " + Endpoint4(r.dwLocalAddr, r.dwLocalPort) + " " +
           Endpoint4(r.dwRemoteAddr, r.dwRemotePort);
}

std::string Text(const MibUdpRow& r)
{
    return Endpoint4(r.dwLocalAddr, r.dwLocalPort);
}

std::string Text(const MibTcp6Row& r)
{
    return std::to_string(r.dwState) + " " + Endpoint6(r.ucLocalAddr, r.dwLocalScopeId, r.dwLocalPort) + " " +
           Endpoint6(r.ucRemoteAddr, r.dwRemoteScopeId, r.dwRemotePort);
}

std::string Text(const MibUdp6Row& r)
{
    return Endpoint6(r.ucLocalAddr, r.dwLocalScopeId, r.dwLocalPort);
}

void LinuxIpHelperNetns::SetUp()
{
    // The skip returns from this function only and leaves m_ns null, so a derived SetUp must check
    // IsSkipped before it uses the namespace.
    if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
        GTEST_SKIP() << why;
    m_ns = std::make_unique<NetnsFixture>();
    ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
}

int LinuxIpHelperNetns::ReadTcp(MibTcpTable& table, bool sorted)
{
    // Stays -1 when the lambda did not run, so a caller that expects 0 or an errno value fails
    // too.
    int result = -1;
    Inside([&] { result = m_helper.GetTcpTable(table, sorted); });
    return result;
}

int LinuxIpHelperNetns::ReadUdp(MibUdpTable& table, bool sorted)
{
    int result = -1;
    Inside([&] { result = m_helper.GetUdpTable(table, sorted); });
    return result;
}

int LinuxIpHelperNetns::ReadTcp(MibTcpTable& table, MibTcp6Table& table6, bool sorted)
{
    int result = -1;
    Inside([&] { result = m_helper.GetTcpTables(table, table6, sorted); });
    return result;
}

int LinuxIpHelperNetns::ReadUdp(MibUdpTable& table, MibUdp6Table& table6, bool sorted)
{
    int result = -1;
    Inside([&] { result = m_helper.GetUdpTables(table, table6, sorted); });
    return result;
}

int LinuxIpHelperNetns::Close(const MibTcpRow& row)
{
    int result = -1;
    Inside([&] { result = m_helper.SetTcpEntry(row); });
    return result;
}

int LinuxIpHelperNetns::Close(const MibTcp6Row& row)
{
    int result = -1;
    Inside([&] { result = m_helper.SetTcp6Entry(row); });
    return result;
}

LinuxIpHelperNetns::Pair LinuxIpHelperNetns::Connect(const Fd& listener, const std::string& addr,
                                                     uint16_t port, const std::string& localAddr)
{
    Pair pair;
    Inside([&] {
        // Local port 0 lets the kernel pick a free port on localAddr.
        pair.client = localAddr.empty() ? TcpConnect(addr, port) : TcpConnectFrom(localAddr, 0, addr, port);
        // The kernel finishes the handshake from the listen backlog, so connecting first and
        // accepting afterwards on one thread does not deadlock.
        pair.server = TcpAccept(listener);
    });
    EXPECT_TRUE(pair.client.Valid() && pair.server.Valid()) << addr << " port " << port;
    return pair;
}

Fd LinuxIpHelperNetns::Listen(const std::string& addr, uint16_t port, bool v6only)
{
    Fd sock;
    Inside([&] { sock = TcpListen(addr, port, v6only); });
    EXPECT_TRUE(sock.Valid()) << addr << " port " << port;
    return sock;
}

bool LinuxIpHelperNetns::Ip(std::vector<std::string> args)
{
    // Run from outside the namespace, hence -n with its name; args is a copy, so the caller's list
    // keeps its contents.
    args.insert(args.begin(), {"ip", "-n", m_ns->Name()});
    int status = 0;
    NetnsFixture::Run(args, &status);
    return status == 0;
}

} // namespace corvale::test
