// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SockDiag.h"

#include "platform/TableSort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <tuple>

namespace corvale {
namespace {

using namespace sockdiag;

constexpr uint32_t kSeq = 4711;
constexpr uint32_t kPid = 99;
// The message type is left at its default, which accepts SOCK_DIAG_BY_FAMILY messages. A reader of
// the older dump has to give TCPDIAG_GETSOCK as the third field.
constexpr ReplyMatch kMatch{kSeq, kPid};

using Addr = std::array<uint32_t, 4>;

// An IPv4 address takes the first of the four words and the rest stay zero, the layout inet_diag
// uses for both families.
Addr V4(const char* text)
{
    Addr addr{};
    inet_pton(AF_INET, text, &addr[0]);
    return addr;
}

Addr V6(const char* text)
{
    Addr addr{};
    inet_pton(AF_INET6, text, addr.data());
    return addr;
}

uint32_t A(const char* dotted)
{
    return V4(dotted)[0];
}

// The port sits in the low 16 bits in network order, with the upper bits zero. On a little-endian
// machine P(1) is 256 and P(256) is 1, a pair the sort tests make use of.
uint32_t P(uint16_t port)
{
    return htons(port);
}

struct DiagSocket
{
    uint8_t family = AF_INET;
    uint8_t state = kTcpEstablished;
    Addr src{};
    uint16_t sport = 0;
    Addr dst{};
    uint16_t dport = 0;
    std::optional<uint8_t> v6only; // the INET_DIAG_SKV6ONLY attribute, when present
    uint32_t cookie[2] = {0, 0};
    uint32_t ifindex = 0; // the interface the socket is bound to
    uint64_t inode = 0;
    uint32_t uid = 0;
    size_t infoBytes = 0; // how much of a struct tcp_info the INET_DIAG_INFO attribute holds, 0: none
    uint64_t bytesAcked = 0;
    uint64_t bytesReceived = 0;
};

// Writes netlink messages as the kernel sends them.
class Datagram
{
public:
    Datagram& Socket(const DiagSocket& s, uint32_t seq = kSeq, uint32_t pid = kPid,
                     uint16_t flags = NLM_F_MULTI)
    {
        inet_diag_msg msg{};
        msg.idiag_family = s.family;
        msg.idiag_state = s.state;
        msg.id.idiag_sport = htons(s.sport);
        msg.id.idiag_dport = htons(s.dport);
        std::memcpy(msg.id.idiag_src, s.src.data(), sizeof msg.id.idiag_src);
        std::memcpy(msg.id.idiag_dst, s.dst.data(), sizeof msg.id.idiag_dst);
        msg.id.idiag_cookie[0] = s.cookie[0];
        msg.id.idiag_cookie[1] = s.cookie[1];
        msg.id.idiag_if = s.ifindex;
        msg.idiag_inode = static_cast<uint32_t>(s.inode);
        msg.idiag_uid = s.uid;
        std::vector<uint8_t> payload(sizeof msg);
        std::memcpy(payload.data(), &msg, sizeof msg);
        // The kernel puts INET_DIAG_SHUTDOWN first; the IPv6-only flag comes after it.
        AddAttr(payload, INET_DIAG_SHUTDOWN, 0);
        if (s.v6only)
            AddAttr(payload, INET_DIAG_SKV6ONLY, *s.v6only);
        if (s.infoBytes > 0) {
            tcp_info info{};
            info.tcpi_bytes_acked = s.bytesAcked;
            info.tcpi_bytes_received = s.bytesReceived;
            AddAttr(payload, INET_DIAG_INFO, &info, std::min(s.infoBytes, sizeof info));
        }
        return Message(m_socketType, flags, seq, pid, payload);
    }
    // The message type of the sockets added from here on.
    Datagram& SocketType(uint16_t type)
    {
        m_socketType = type;
        return *this;
    }
    Datagram& Done(int error = 0, uint32_t seq = kSeq)
    {
        std::vector<uint8_t> payload(sizeof error);
        std::memcpy(payload.data(), &error, sizeof error);
        return Message(NLMSG_DONE, NLM_F_MULTI, seq, kPid, payload);
    }
    Datagram& Error(int error)
    {
        nlmsgerr err{};
        err.error = error;
        std::vector<uint8_t> payload(sizeof err);
        std::memcpy(payload.data(), &err, sizeof err);
        return Message(NLMSG_ERROR, 0, kSeq, kPid, payload);
    }
    Datagram& Message(uint16_t type, uint16_t flags, uint32_t seq, uint32_t pid,
                      const std::vector<uint8_t>& payload)
    {
        nlmsghdr header{};
        header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(payload.size()));
        header.nlmsg_type = type;
        header.nlmsg_flags = flags;
        header.nlmsg_seq = seq;
        header.nlmsg_pid = pid;
        const size_t start = m_bytes.size();
        m_bytes.resize(start + NLMSG_ALIGN(header.nlmsg_len));
        std::memcpy(m_bytes.data() + start, &header, sizeof header);
        if (!payload.empty())
            std::memcpy(m_bytes.data() + start + NLMSG_HDRLEN, payload.data(), payload.size());
        return *this;
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    std::span<const uint8_t> Span() const { return m_bytes; }

private:
    static void AddAttr(std::vector<uint8_t>& payload, uint16_t type, const void* value, size_t size)
    {
        payload.resize(NLMSG_ALIGN(payload.size()));
        rtattr attr{static_cast<unsigned short>(RTA_LENGTH(size)), type};
        const size_t start = payload.size();
        payload.resize(start + RTA_SPACE(size));
        std::memcpy(payload.data() + start, &attr, sizeof attr);
        std::memcpy(payload.data() + start + RTA_LENGTH(0), value, size);
    }
    static void AddAttr(std::vector<uint8_t>& payload, uint16_t type, uint8_t value)
    {
        payload.resize(NLMSG_ALIGN(payload.size()));
        rtattr attr{static_cast<unsigned short>(RTA_LENGTH(1)), type};
        const size_t start = payload.size();
        payload.resize(start + RTA_SPACE(1));
        std::memcpy(payload.data() + start, &attr, sizeof attr);
        payload[start + RTA_LENGTH(0)] = value;
    }

    std::vector<uint8_t> m_bytes;
    uint16_t m_socketType = SOCK_DIAG_BY_FAMILY;
};

bool SameRow(const MibTcpRow& a, const MibTcpRow& b)
{
    return a.dwState == b.dwState && a.dwLocalAddr == b.dwLocalAddr && a.dwLocalPort == b.dwLocalPort &&
           a.dwRemoteAddr == b.dwRemoteAddr && a.dwRemotePort == b.dwRemotePort;
}

// Both scopes are compared as well, so a row that lost its interface at either end does not pass
// as equal.
bool SameRow(const MibTcp6Row& a, const MibTcp6Row& b)
{
    return a.dwState == b.dwState && std::memcmp(a.ucLocalAddr, b.ucLocalAddr, 16) == 0 &&
           a.dwLocalScopeId == b.dwLocalScopeId && a.dwLocalPort == b.dwLocalPort &&
           std::memcmp(a.ucRemoteAddr, b.ucRemoteAddr, 16) == 0 && a.dwRemoteScopeId == b.dwRemoteScopeId &&
           a.dwRemotePort == b.dwRemotePort;
}

// One scope serves both ends, as the parser gives a socket's interface to the local and the remote
// side alike. Ports are given in host order and stored in network order.
MibTcp6Row Row6(uint32_t state, const char* local, uint16_t localPort, const char* remote,
                uint16_t remotePort, uint32_t scope = 0)
{
    MibTcp6Row row;
    row.dwState = state;
    inet_pton(AF_INET6, local, row.ucLocalAddr);
    row.dwLocalScopeId = scope;
    row.dwLocalPort = htons(localPort);
    inet_pton(AF_INET6, remote, row.ucRemoteAddr);
    row.dwRemoteScopeId = scope;
    row.dwRemotePort = htons(remotePort);
    return row;
}

// Which table shows a socket, and as what: the IPv4 tables the sockets that carry IPv4, the IPv6
// tables the other IPv6 sockets as the kernel gives them, and no socket in both.
struct TableViewCase
{
    const char* name;
    DiagSocket socket;
    // An empty optional on either side is an expectation too: that table must then have no row for
    // the socket.
    std::optional<MibTcpRow> row;   // its IPv4 row
    std::optional<MibTcp6Row> row6; // its IPv6 row
};

class TableView : public testing::TestWithParam<TableViewCase>
{
};

// One datagram goes through four parsers: TCP and UDP, each filling the IPv4 table alone or both
// tables. The IPv4 rows must not depend on which form was called. The UDP parser gets the same TCP
// states and must give a row whatever the state.
TEST_P(TableView, TcpAndUdpTablesAgree)
{
    const TableViewCase& c = GetParam();
    Datagram datagram;
    datagram.Socket(c.socket).Done();

    MibTcpTable tcp;
    const ChunkResult tcpResult = ParseTcpChunk(datagram.Span(), kMatch, tcp);
    EXPECT_TRUE(tcpResult.done);
    EXPECT_EQ(tcpResult.error, 0);
    MibUdpTable udp;
    ParseUdpChunk(datagram.Span(), kMatch, udp);
    MibTcpTable tcpOfBoth;
    MibTcp6Table tcp6;
    const ChunkResult bothResult = ParseTcpChunk(datagram.Span(), kMatch, tcpOfBoth, tcp6);
    EXPECT_TRUE(bothResult.done);
    EXPECT_EQ(bothResult.error, 0);
    MibUdpTable udpOfBoth;
    MibUdp6Table udp6;
    ParseUdpChunk(datagram.Span(), kMatch, udpOfBoth, udp6);

    // The sizes are asserted before any row is indexed, so a missing row ends the test instead of
    // reading past the table.
    ASSERT_EQ(tcp.size(), c.row ? 1u : 0u);
    ASSERT_EQ(udp.size(), c.row ? 1u : 0u);
    ASSERT_EQ(tcpOfBoth.size(), tcp.size());
    ASSERT_EQ(udpOfBoth.size(), udp.size());
    if (c.row) {
        EXPECT_TRUE(SameRow(tcp[0], *c.row));
        EXPECT_TRUE(SameRow(tcpOfBoth[0], *c.row));
        EXPECT_EQ(udp[0].dwLocalAddr, c.row->dwLocalAddr);
        EXPECT_EQ(udp[0].dwLocalPort, c.row->dwLocalPort);
        EXPECT_EQ(udpOfBoth[0].dwLocalAddr, c.row->dwLocalAddr);
        EXPECT_EQ(udpOfBoth[0].dwLocalPort, c.row->dwLocalPort);
    }

    ASSERT_EQ(tcp6.size(), c.row6 ? 1u : 0u);
    ASSERT_EQ(udp6.size(), c.row6 ? 1u : 0u);
    // A UDP row has only the local end, so only that half of the expected TCP row is compared.
    if (c.row6) {
        EXPECT_TRUE(SameRow(tcp6[0], *c.row6));
        EXPECT_EQ(std::memcmp(udp6[0].ucLocalAddr, c.row6->ucLocalAddr, 16), 0);
        EXPECT_EQ(udp6[0].dwLocalScopeId, c.row6->dwLocalScopeId);
        EXPECT_EQ(udp6[0].dwLocalPort, c.row6->dwLocalPort);
    }
}

const TableViewCase kTableViewCases[] = {
    {"Ipv4Connection",
     {AF_INET, kTcpEstablished, V4("10.0.0.1"), 80, V4("10.0.0.2"), 5555, {}, {}},
     MibTcpRow{MIB_TCP_STATE_ESTAB, A("10.0.0.1"), P(80), A("10.0.0.2"), P(5555)},
     {}},
    {"Ipv4Listener",
     {AF_INET, kTcpListen, V4("0.0.0.0"), 22, V4("0.0.0.0"), 0, {}, {}},
     MibTcpRow{MIB_TCP_STATE_LISTEN, 0, P(22), 0, 0},
     {}},
    {"Ipv4BoundToAnInterface",
     {AF_INET, kTcpEstablished, V4("10.0.0.1"), 80, V4("10.0.0.2"), 5555, {}, {}, 3},
     MibTcpRow{MIB_TCP_STATE_ESTAB, A("10.0.0.1"), P(80), A("10.0.0.2"), P(5555)},
     {}},
    {"MappedConnection",
     {AF_INET6, kTcpEstablished, V6("::ffff:127.0.0.1"), 443, V6("::ffff:192.168.1.7"), 40000, {}, {}},
     MibTcpRow{MIB_TCP_STATE_ESTAB, A("127.0.0.1"), P(443), A("192.168.1.7"), P(40000)},
     {}},
    {"MappedBoundToAnInterface",
     {AF_INET6, kTcpEstablished, V6("::ffff:127.0.0.1"), 443, V6("::ffff:192.168.1.7"), 40000, {}, {}, 2},
     MibTcpRow{MIB_TCP_STATE_ESTAB, A("127.0.0.1"), P(443), A("192.168.1.7"), P(40000)},
     {}},
    {"DualStackListener",
     {AF_INET6, kTcpListen, V6("::"), 8080, V6("::"), 0, 0, {}},
     MibTcpRow{MIB_TCP_STATE_LISTEN, 0, P(8080), 0, 0},
     {}},
    {"DualStackWithoutFlag",
     {AF_INET6, kTcpListen, V6("::"), 8081, V6("::"), 0, {}, {}},
     MibTcpRow{MIB_TCP_STATE_LISTEN, 0, P(8081), 0, 0},
     {}},
    {"MappedLocalWildcardRemote",
     {AF_INET6, kTcpListen, V6("::ffff:127.0.0.1"), 9000, V6("::"), 0, 0, {}},
     MibTcpRow{MIB_TCP_STATE_LISTEN, A("127.0.0.1"), P(9000), 0, 0},
     {}},
    {"V6OnlyListener",
     {AF_INET6, kTcpListen, V6("::"), 8082, V6("::"), 0, 1, {}},
     {},
     Row6(MIB_TCP_STATE_LISTEN, "::", 8082, "::", 0)},
    {"Loopback6",
     {AF_INET6, kTcpEstablished, V6("::1"), 80, V6("::1"), 5000, {}, {}},
     {},
     Row6(MIB_TCP_STATE_ESTAB, "::1", 80, "::1", 5000)},
    {"Global6",
     {AF_INET6, kTcpEstablished, V6("2001:db8::1"), 80, V6("2001:db8::2"), 5000, {}, {}},
     {},
     Row6(MIB_TCP_STATE_ESTAB, "2001:db8::1", 80, "2001:db8::2", 5000)},
    // A link-local connection is bound to its interface: both ends carry it as their scope.
    {"LinkLocalWithItsInterface",
     {AF_INET6, kTcpSynSent, V6("fe80::1"), 41000, V6("fe80::2"), 22, {}, {}, 7},
     {},
     Row6(MIB_TCP_STATE_SYN_SENT, "fe80::1", 41000, "fe80::2", 22, 7)},
    // A listener's remote fields as the kernel gives them, here not zero.
    {"ListenerRemoteAsGiven",
     {AF_INET6, kTcpListen, V6("::1"), 80, V6("::2"), 7, 0, {}},
     {},
     Row6(MIB_TCP_STATE_LISTEN, "::1", 80, "::2", 7)},
    {"MappedLocalPureRemote",
     {AF_INET6, kTcpEstablished, V6("::ffff:10.0.0.1"), 80, V6("2001:db8::2"), 5000, {}, {}},
     {},
     Row6(MIB_TCP_STATE_ESTAB, "::ffff:10.0.0.1", 80, "2001:db8::2", 5000)},
    {"PureLocalWildcardRemote",
     {AF_INET6, kTcpListen, V6("::1"), 80, V6("::"), 0, 0, {}},
     {},
     Row6(MIB_TCP_STATE_LISTEN, "::1", 80, "::", 0)},
    {"Ipv4CompatibleIsNotMapped",
     {AF_INET6, kTcpEstablished, V6("::10.0.0.1"), 80, V6("::10.0.0.2"), 1, {}, {}},
     {},
     Row6(MIB_TCP_STATE_ESTAB, "::10.0.0.1", 80, "::10.0.0.2", 1)},
    {"TranslatedIsNotMapped",
     {AF_INET6, kTcpEstablished, V6("::ffff:0:10.0.0.1"), 80, V6("::ffff:0:10.0.0.2"), 1, {}, {}},
     {},
     Row6(MIB_TCP_STATE_ESTAB, "::ffff:0:10.0.0.1", 80, "::ffff:0:10.0.0.2", 1)},
    {"OtherFamily", {AF_UNIX, kTcpEstablished, V4("10.0.0.1"), 80, V4("10.0.0.2"), 1, {}, {}}, {}, {}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Sockets, TableView, testing::ValuesIn(kTableViewCases),
                         [](const testing::TestParamInfo<TableViewCase>& info) { return info.param.name; });

TEST(SockDiagStates, EveryKernelStateMapsToItsTableNumber)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {kTcpEstablished, 5}, {kTcpSynSent, 3},   {kTcpSynRecv, 4}, {kTcpFinWait1, 6},
        {kTcpFinWait2, 7},    {kTcpTimeWait, 11}, {kTcpClose, 1},   {kTcpCloseWait, 8},
        {kTcpLastAck, 10},    {kTcpListen, 2},    {kTcpClosing, 9}, {kTcpNewSynRecv, 4},
    };
    // The sockets get ports 1000, 1001 and so on, in the order of the cases. The port in row i
    // therefore proves that the row came from case i, even though two kernel states share the
    // number 4.
    Datagram datagram;
    uint16_t port = 1000;
    for (const auto& [kernelState, mib] : cases)
        datagram.Socket({AF_INET, kernelState, V4("10.0.0.1"), port++, V4("10.0.0.2"), 1, {}, {}});
    // States the table has no number for are left out, not shown as something else.
    datagram.Socket({AF_INET, 0, V4("10.0.0.1"), 1, V4("10.0.0.2"), 1, {}, {}});
    // 0 and 13 are the neighbours of the valid range on either side. Both must vanish without
    // ending the parse, since the size check expects exactly one row per case.
    datagram.Socket({AF_INET, 13, V4("10.0.0.1"), 1, V4("10.0.0.2"), 1, {}, {}});
    datagram.Done();

    MibTcpTable rows;
    ParseTcpChunk(datagram.Span(), kMatch, rows);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].dwState, cases[i].second) << "kernel state " << int(cases[i].first);
        EXPECT_EQ(rows[i].dwLocalPort, P(static_cast<uint16_t>(1000 + i)));
    }
}

TEST(SockDiagStates, Ipv6RowsTakeTheSameNumbers)
{
    Datagram datagram;
    // The port carries the state, so each row can be traced back after the two unknown states have
    // dropped out: port 1010 means kernel state 10.
    for (uint8_t kernelState = 0; kernelState <= 13; ++kernelState)
        datagram.Socket(
            {AF_INET6, kernelState, V6("::1"), uint16_t(1000 + kernelState), V6("::1"), 1, {}, {}});
    datagram.Done();
    MibTcpTable rows;
    MibTcp6Table rows6;
    ParseTcpChunk(datagram.Span(), kMatch, rows, rows6);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(rows6.size(), 12u); // all but 0 and 13
    for (const MibTcp6Row& row : rows6) {
        const uint8_t kernelState = uint8_t(ntohs(uint16_t(row.dwLocalPort)) - 1000);
        EXPECT_EQ(row.dwState, sockdiag::MibTcpState(kernelState)) << int(kernelState);
        // Comparing with MibTcpState alone would let a row with state 0 pass if that function also
        // answered 0.
        EXPECT_NE(row.dwState, 0u);
    }
}

// A dump request as the kernel reads it: the older form (TCPDIAG_GETSOCK) has a body of its own.
struct ParsedRequest
{
    // The type in the header decides which of the two bodies is filled; the other stays zero.
    nlmsghdr header{};
    inet_diag_req_v2 body{};
    inet_diag_req legacy{};
    // Stays false until the lengths agree, so a test has to check it before it trusts any other
    // field.
    bool wellFormed = false;
};

ParsedRequest ParseRequest(const std::vector<uint8_t>& bytes)
{
    ParsedRequest r;
    if (bytes.size() < NLMSG_HDRLEN)
        return r;
    std::memcpy(&r.header, bytes.data(), sizeof r.header);
    const size_t body = r.header.nlmsg_type == TCPDIAG_GETSOCK ? sizeof r.legacy : sizeof r.body;
    // The buffer must hold exactly one message with nothing behind it, and the header must state
    // that same size: 16 + 56 = 72 bytes for the newer request and 16 + 60 = 76 for the older one.
    if (bytes.size() != NLMSG_SPACE(body) || r.header.nlmsg_len != bytes.size())
        return r;
    // The cast gives both branches a common pointer type; without it the conditional would not
    // compile.
    std::memcpy(r.header.nlmsg_type == TCPDIAG_GETSOCK ? static_cast<void*>(&r.legacy) : &r.body,
                bytes.data() + NLMSG_HDRLEN, body);
    r.wellFormed = true;
    return r;
}

TEST(SockDiagRequest, DumpAsksForEveryStateUpToNewSynRecv)
{
    const ParsedRequest request = ParseRequest(MakeDumpRequest(AF_INET6, IPPROTO_UDP, kAllStates, 77));
    ASSERT_TRUE(request.wellFormed);
    EXPECT_EQ(request.header.nlmsg_len, NLMSG_SPACE(sizeof(inet_diag_req_v2)));
    EXPECT_EQ(request.header.nlmsg_type, SOCK_DIAG_BY_FAMILY);
    EXPECT_EQ(request.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(request.header.nlmsg_seq, 77u);
    EXPECT_EQ(request.body.sdiag_family, AF_INET6);
    EXPECT_EQ(request.body.sdiag_protocol, IPPROTO_UDP);
    // Bit n of the mask stands for state n. Each state is tested by itself, so a failure names the
    // one that is missing.
    for (int state = kTcpEstablished; state <= kTcpNewSynRecv; ++state)
        EXPECT_TRUE(request.body.idiag_states & (1u << state)) << state;
    // The shift drops the bits of the known states, and anything left would ask for a state that
    // the tables have no number for.
    EXPECT_EQ(request.body.idiag_states >> (kTcpNewSynRecv + 1), 0u);
    // The reader has to expect the type that belongs to the request it sent; a mismatch would
    // leave the sockets of the dump unread.
    EXPECT_EQ(DumpReplyType(AF_INET6), SOCK_DIAG_BY_FAMILY);
}

// The kernel's family-neutral dump: the older request, whose type says TCP and whose body names no
// family; the sockets come back in messages of the same type.
TEST(SockDiagRequest, BothFamiliesInOneDumpUseTheOlderRequest)
{
    const ParsedRequest request = ParseRequest(MakeDumpRequest(AF_UNSPEC, IPPROTO_TCP, kAllStates, 78));
    ASSERT_TRUE(request.wellFormed);
    EXPECT_EQ(request.header.nlmsg_type, TCPDIAG_GETSOCK);
    EXPECT_EQ(request.header.nlmsg_len, NLMSG_SPACE(sizeof(inet_diag_req)));
    EXPECT_EQ(request.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(request.header.nlmsg_seq, 78u);
    EXPECT_EQ(request.legacy.idiag_states, kAllStates);
    EXPECT_EQ(request.legacy.idiag_family, AF_UNSPEC);
    EXPECT_EQ(request.legacy.idiag_ext, 0);
    EXPECT_EQ(request.legacy.id.idiag_sport, 0);
    EXPECT_EQ(request.legacy.id.idiag_dport, 0);
    EXPECT_EQ(DumpReplyType(AF_UNSPEC), TCPDIAG_GETSOCK);
}

// The inode, uid and traffic of each socket reach the rows of both families; a tcp_info too short
// to hold the byte counts (an older kernel's) or none at all leaves the traffic unknown.
TEST(SockDiagReply, RowsCarryInodeUidAndTraffic)
{
    constexpr size_t kFullInfo = sizeof(tcp_info);
    constexpr size_t kShortInfo = offsetof(tcp_info, tcpi_bytes_received) + 4;
    struct Case
    {
        uint8_t family;
        const char* local;
        size_t infoBytes;
        bool hasTraffic;
    };
    const Case cases[] = {
        {AF_INET, "10.0.0.1", kFullInfo, true},
        {AF_INET6, "2001:db8::1", kFullInfo, true},
        {AF_INET, "10.0.0.1", kShortInfo, false},
        {AF_INET6, "2001:db8::1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local + std::to_string(c.infoBytes));
        DiagSocket s;
        s.family = c.family;
        s.src = c.family == AF_INET ? V4(c.local) : V6(c.local);
        s.sport = 80;
        s.dst = c.family == AF_INET ? V4("10.0.0.2") : V6("2001:db8::2");
        s.dport = 4000;
        s.inode = 0xfedcba98;
        s.uid = 1000;
        s.infoBytes = c.infoBytes;
        s.bytesAcked = 0x123456789ull;
        s.bytesReceived = 0x987654321ull;
        Datagram datagram;
        datagram.Socket(s).Done();
        MibTcpTableEx rows;
        MibTcp6TableEx rows6;
        ASSERT_TRUE(ParseTcpChunk(datagram.Span(), kMatch, rows, rows6).done);
        ASSERT_EQ(rows.size() + rows6.size(), 1u);
        const auto check = [&](const auto& row) {
            EXPECT_EQ(row.inode, 0xfedcba98u);
            EXPECT_EQ(row.uid, 1000u);
            EXPECT_EQ(row.hasTraffic, c.hasTraffic);
            EXPECT_EQ(row.bytesAcked, c.hasTraffic ? 0x123456789ull : 0);
            EXPECT_EQ(row.bytesReceived, c.hasTraffic ? 0x987654321ull : 0);
            EXPECT_EQ(row.dwLocalPort, P(80));
            EXPECT_EQ(row.dwState, MIB_TCP_STATE_ESTAB);
        };
        if (c.family == AF_INET)
            check(rows.at(0));
        else
            check(rows6.at(0));

        MibUdpTableEx udp;
        MibUdp6TableEx udp6;
        ASSERT_TRUE(ParseUdpChunk(datagram.Span(), kMatch, udp, udp6).done);
        ASSERT_EQ(udp.size() + udp6.size(), 1u);
        const SocketOwnerFields& owner =
            c.family == AF_INET ? static_cast<const SocketOwnerFields&>(udp.at(0)) : udp6.at(0);
        EXPECT_EQ(owner.inode, 0xfedcba98u);
        EXPECT_EQ(owner.uid, 1000u);
    }
}

TEST(SockDiagRequest, TrafficIsAskedForOnlyWhenWanted)
{
    for (const uint8_t family : {uint8_t(AF_UNSPEC), uint8_t(AF_INET)}) {
        const std::vector<uint8_t> plain = MakeDumpRequest(family, IPPROTO_TCP, kAllStates, kSeq);
        const std::vector<uint8_t> traffic =
            MakeDumpRequest(family, IPPROTO_TCP, kAllStates, kSeq, kTcpInfoExtension);
        ASSERT_EQ(plain.size(), traffic.size());
        const size_t ext = NLMSG_HDRLEN + (family == AF_UNSPEC ? offsetof(inet_diag_req, idiag_ext)
                                                               : offsetof(inet_diag_req_v2, idiag_ext));
        EXPECT_EQ(plain[ext], 0);
        EXPECT_EQ(traffic[ext], 1u << (INET_DIAG_INFO - 1));
    }
}

TEST(SockDiagReply, OnlyAnswersToOurRequestCount)
{
    Datagram datagram;
    // The first socket has a foreign sequence number and the second a foreign port id. Only the
    // third matches in both, and its port 3 identifies it in the result.
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 1, {}, 0, {}, {}}, kSeq + 1);
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 2, {}, 0, {}, {}}, kSeq, kPid + 1);
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 3, {}, 0, {}, {}});
    datagram.Done(-ENOMEM, kSeq + 1); // someone else's end
    MibTcpTable rows;
    const ChunkResult result = ParseTcpChunk(datagram.Span(), kMatch, rows);
    // Had the foreign end been heeded, the result would be done with ENOMEM, and the real dump
    // would be cut off before its own end.
    EXPECT_FALSE(result.done);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dwLocalPort, P(3));
}

// A dump of both families answers in messages of the older request's type: a reader of one kind
// takes no message of the other.
TEST(SockDiagReply, SocketsComeInTheMessagesOfTheRequestsType)
{
    Datagram datagram;
    // Three sockets go out under the older type and one under the newer, so each reader has
    // something to leave out. The single Done ends the dump for both, as its type does not depend
    // on the request's.
    datagram.SocketType(TCPDIAG_GETSOCK);
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 1, {}, 0, {}, {}});
    datagram.Socket(
        {AF_INET6, kTcpEstablished, V6("::ffff:10.0.0.1"), 2, V6("::ffff:10.0.0.2"), 3, false, {}});
    datagram.Socket({AF_INET6, kTcpEstablished, V6("fe80::1"), 4, V6("fe80::2"), 5, false, {}});
    datagram.SocketType(SOCK_DIAG_BY_FAMILY);
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 6, {}, 0, {}, {}});
    datagram.Done();

    MibTcpTable both;
    const ChunkResult result = ParseTcpChunk(datagram.Span(), {kSeq, kPid, TCPDIAG_GETSOCK}, both);
    EXPECT_TRUE(result.done);
    // The link-local socket matches the type too, but this form of the parser fills only the IPv4
    // table, so two of the three remain.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].dwLocalPort, P(1));
    EXPECT_TRUE(SameRow(both[1], {MIB_TCP_STATE_ESTAB, A("10.0.0.1"), P(2), A("10.0.0.2"), P(3)}));

    MibTcpTable one;
    ParseTcpChunk(datagram.Span(), kMatch, one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].dwLocalPort, P(6));
}

TEST(SockDiagReply, EndsAndErrors)
{
    struct Case
    {
        const char* name;
        // Held by value: the chained calls return a reference to a temporary, which must be copied
        // before the initializer's full expression ends.
        Datagram datagram;
        // The values are given in the order done, error, interrupted.
        ChunkResult expected;
    };
    // An errno is accepted from -1 to -4095 and handed on as a positive number: -4095 gives 4095,
    // while -4096 gives EBADMSG. INT_MIN has no positive counterpart in an int, so the range has
    // to be checked before the sign is turned. Every broken message also reports done, so a caller
    // does not go on waiting for more. In the Interrupted case the flag stands only on the socket
    // message, and the result must remember it until the end.
    Case cases[] = {
        {"DoneWithoutError", Datagram().Done(), {true, 0, false}},
        {"ErrorInsideDone", Datagram().Done(-ENOMEM), {true, ENOMEM, false}},
        {"DoneWithoutPayload", Datagram().Message(NLMSG_DONE, 0, kSeq, kPid, {}), {true, 0, false}},
        {"KernelError", Datagram().Error(-EPERM), {true, EPERM, false}},
        {"Acknowledgement", Datagram().Error(0), {true, 0, false}},
        {"LargestErrno", Datagram().Error(-4095), {true, 4095, false}},
        // Error fields the kernel never sends: no negated errno, so no errno to hand on.
        {"ErrorIntMin", Datagram().Error(INT_MIN), {true, EBADMSG, false}},
        {"ErrorBeyondErrnos", Datagram().Error(-4096), {true, EBADMSG, false}},
        {"ErrorPositive", Datagram().Error(EPERM), {true, EBADMSG, false}},
        {"DoneIntMin", Datagram().Done(INT_MIN), {true, EBADMSG, false}},
        {"DonePositive", Datagram().Done(1), {true, EBADMSG, false}},
        {"ShortError", Datagram().Message(NLMSG_ERROR, 0, kSeq, kPid, {1, 2}), {true, EBADMSG, false}},
        {"ShortDiagMessage",
         Datagram().Message(SOCK_DIAG_BY_FAMILY, 0, kSeq, kPid, {1, 2, 3, 4}),
         {true, EBADMSG, false}},
        {"NoopSkipped", Datagram().Message(NLMSG_NOOP, 0, kSeq, kPid, {}).Done(), {true, 0, false}},
        {"MoreToCome", Datagram().Socket({}), {false, 0, false}},
        {"Interrupted",
         Datagram().Socket({}, kSeq, kPid, NLM_F_MULTI | NLM_F_DUMP_INTR).Done(),
         {true, 0, true}},
    };
    for (Case& c : cases) {
        MibTcpTable rows;
        const ChunkResult result = ParseTcpChunk(c.datagram.Span(), kMatch, rows);
        EXPECT_EQ(result.done, c.expected.done) << c.name;
        EXPECT_EQ(result.error, c.expected.error) << c.name;
        EXPECT_EQ(result.interrupted, c.expected.interrupted) << c.name;
    }
}

TEST(SockDiagReply, TruncatedBytesAreRejectedNotOverread)
{
    Datagram datagram;
    datagram.Socket({AF_INET, kTcpListen, V4("10.0.0.1"), 1, {}, 0, {}, {}}).Done();
    const std::vector<uint8_t> whole = datagram.Bytes();
    // The whole is 116 bytes, 96 for the socket and 20 for the end. A cut at 96 leaves one
    // complete message, which is a valid "more to come" with one row. At other cuts the parser may
    // report an error or an unfinished dump, but never a clean end.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        // A fresh copy of exactly `cut` bytes, so that a sanitizer sees any read past its end.
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        MibTcpTable rows;
        const ChunkResult result = ParseTcpChunk(part, kMatch, rows);
        EXPECT_FALSE(result.done && result.error == 0) << "cut at " << cut;
        EXPECT_LE(rows.size(), 1u);
    }
}

TEST(SockDiagReply, BrokenAttributeDoesNotHang)
{
    Datagram datagram;
    datagram.Socket({AF_INET6, kTcpListen, V6("::"), 1, V6("::"), 0, {}, {}});
    std::vector<uint8_t>& bytes = datagram.Bytes();
    // Zero the SHUTDOWN attribute's length: the walk over attributes must stop, not spin.
    const size_t attr = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(inet_diag_msg));
    bytes[attr] = 0;
    bytes[attr + 1] = 0;
    datagram.Done();
    MibTcpTable rows;
    const ChunkResult result = ParseTcpChunk(datagram.Span(), kMatch, rows);
    EXPECT_TRUE(result.done);
    // The socket itself is still shown. With no IPv6-only flag read, the "::" listener counts as
    // dual-stack and lands in the IPv4 table.
    EXPECT_EQ(rows.size(), 1u);
}

TEST(SockDiagLookup, AnswerCarriesSocketAndCookie)
{
    DiagSocket found{AF_INET6, kTcpEstablished, V6("::ffff:127.0.0.1"), 80, V6("::ffff:127.0.0.2"), 9,
                     {},       {7, 8}};
    Datagram datagram;
    // The reply to a lookup is a single message without the multi-part flag and with no Done after
    // it, so the socket message itself must make the result done.
    datagram.Socket(found, kSeq, kPid, 0);
    LookupAnswer answer;
    const ChunkResult result = ParseLookupReply(datagram.Span(), kMatch, answer);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(answer.found);
    EXPECT_EQ(answer.socket.localAddr, A("127.0.0.1"));
    EXPECT_EQ(answer.socket.remoteAddr, A("127.0.0.2"));
    EXPECT_EQ(answer.socket.remotePort, P(9));
    EXPECT_EQ(answer.cookie[0], 7u);
    EXPECT_EQ(answer.cookie[1], 8u);

    EXPECT_FALSE(answer.found6) << "a mapped socket has no IPv6 view";

    LookupAnswer pure;
    // The temporary Datagram lives until the end of this whole expression, which keeps its bytes
    // valid while the parser reads the span. The answer is checked afterwards, so it must hold
    // values and no pointers into the bytes.
    EXPECT_TRUE(
        ParseLookupReply(
            Datagram()
                .Socket({AF_INET6, kTcpEstablished, V6("fe80::1"), 1, V6("fe80::2"), 2, {}, {3, 4}, 5}, kSeq,
                        kPid, 0)
                .Span(),
            kMatch, pure)
            .done);
    EXPECT_FALSE(pure.found);
    EXPECT_TRUE(pure.found6);
    // The address is viewed as four words only to compare it with what V6 returns; the bytes are
    // not reordered.
    EXPECT_EQ(Addr(std::bit_cast<Addr>(pure.socket6.localAddr)), V6("fe80::1"));
    EXPECT_EQ(Addr(std::bit_cast<Addr>(pure.socket6.remoteAddr)), V6("fe80::2"));
    EXPECT_EQ(pure.socket6.localPort, P(1));
    EXPECT_EQ(pure.socket6.remotePort, P(2));
    EXPECT_EQ(pure.socket6.ifindex, 5u);
    EXPECT_EQ(pure.socket6.state, kTcpEstablished);
    EXPECT_EQ(pure.cookie[0], 3u);
    EXPECT_EQ(pure.cookie[1], 4u);

    // A socket that is gone is reported as an error reply, and the answer keeps its initial
    // not-found state.
    LookupAnswer missing;
    EXPECT_EQ(ParseLookupReply(Datagram().Error(-ENOENT).Span(), kMatch, missing).error, ENOENT);
    EXPECT_FALSE(missing.found);
}

TEST(SockDiagLookup, SocketRequestsNameTheRowInBothFamilies)
{
    // The row's addresses and ports are already in network order, so the builder must pass them on
    // unchanged: P(80) in the row has to equal htons(80) in the request.
    const MibTcpRow row{MIB_TCP_STATE_DELETE_TCB, A("127.0.0.1"), P(80), A("10.1.2.3"), P(4000)};
    // The cookie tells one socket from a later one with the same addresses and ports, so both
    // words must reach the request in order.
    const uint32_t cookie[2] = {5, 6};
    const DiagRequest v4 = MakeTcpSocketRequest(SOCK_DESTROY, NLM_F_ACK, AF_INET, row, cookie, 3);
    EXPECT_EQ(v4.header.nlmsg_type, SOCK_DESTROY);
    EXPECT_EQ(v4.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_ACK);
    EXPECT_EQ(v4.body.sdiag_protocol, IPPROTO_TCP);
    EXPECT_EQ(v4.body.id.idiag_src[0], row.dwLocalAddr);
    EXPECT_EQ(v4.body.id.idiag_dst[0], row.dwRemoteAddr);
    EXPECT_EQ(v4.body.id.idiag_sport, htons(80));
    EXPECT_EQ(v4.body.id.idiag_dport, htons(4000));
    EXPECT_EQ(v4.body.id.idiag_cookie[0], 5u);
    EXPECT_EQ(v4.body.id.idiag_cookie[1], 6u);

    const DiagRequest v6 = MakeTcpSocketRequest(SOCK_DIAG_BY_FAMILY, 0, AF_INET6, row, cookie, 4);
    EXPECT_EQ(v6.body.sdiag_family, AF_INET6);
    EXPECT_EQ(Addr(std::to_array(v6.body.id.idiag_src)), V6("::ffff:127.0.0.1"));
    EXPECT_EQ(Addr(std::to_array(v6.body.id.idiag_dst)), V6("::ffff:10.1.2.3"));
}

// An IPv6 row is asked for as it stands, with its interface, which the kernel's lookup needs for a
// socket bound to one.
TEST(SockDiagLookup, Ipv6RequestsNameTheRowWithItsInterface)
{
    const MibTcp6Row row = Row6(MIB_TCP_STATE_DELETE_TCB, "fe80::1", 80, "fe80::2:3", 4000, 9);
    const uint32_t cookie[2] = {5, 6};
    // The row is put into a destroy request and a lookup, as both need the same naming of the
    // socket. NLM_F_REQUEST is not passed in; the builder adds it to the given flags.
    for (const auto& [type, flags] :
         {std::pair{SOCK_DESTROY, NLM_F_ACK}, std::pair{SOCK_DIAG_BY_FAMILY, 0}}) {
        const DiagRequest request = MakeTcp6SocketRequest(uint16_t(type), uint16_t(flags), row, cookie, 7);
        // The length must cover the whole struct, so that header and body can be sent as one
        // block.
        EXPECT_EQ(request.header.nlmsg_len, sizeof request);
        EXPECT_EQ(request.header.nlmsg_type, type);
        EXPECT_EQ(request.header.nlmsg_flags, NLM_F_REQUEST | flags);
        EXPECT_EQ(request.header.nlmsg_seq, 7u);
        EXPECT_EQ(request.body.sdiag_family, AF_INET6);
        EXPECT_EQ(request.body.sdiag_protocol, IPPROTO_TCP);
        EXPECT_EQ(request.body.idiag_states, kAllStates);
        EXPECT_EQ(Addr(std::to_array(request.body.id.idiag_src)), V6("fe80::1"));
        EXPECT_EQ(Addr(std::to_array(request.body.id.idiag_dst)), V6("fe80::2:3"));
        EXPECT_EQ(request.body.id.idiag_sport, htons(80));
        EXPECT_EQ(request.body.id.idiag_dport, htons(4000));
        EXPECT_EQ(request.body.id.idiag_if, 9u);
        EXPECT_EQ(request.body.id.idiag_cookie[0], 5u);
        EXPECT_EQ(request.body.id.idiag_cookie[1], 6u);
    }
}

TEST(TableSort, OrdersByHostByteOrder)
{
    // In memory order 2.0.0.1 is the smaller number and port 256 the smaller port; the table wants
    // the numeric order of the address and port themselves.
    const MibTcpTable expected = {
        {MIB_TCP_STATE_LISTEN, A("1.0.0.2"), P(1), 0, 0},
        {MIB_TCP_STATE_ESTAB, A("1.0.0.2"), P(1), A("1.0.0.2"), P(1)},
        {MIB_TCP_STATE_ESTAB, A("1.0.0.2"), P(1), A("1.0.0.2"), P(256)},
        {MIB_TCP_STATE_ESTAB, A("1.0.0.2"), P(1), A("2.0.0.1"), P(1)},
        {MIB_TCP_STATE_LISTEN, A("1.0.0.2"), P(256), 0, 0},
        {MIB_TCP_STATE_ESTAB, A("1.0.0.2"), P(256), 0, 0},
        {MIB_TCP_STATE_LISTEN, A("2.0.0.1"), P(1), 0, 0},
        {MIB_TCP_STATE_LISTEN, A("255.0.0.0"), P(65535), 0, 0},
    };
    // The rows are reversed and two of them swapped, so the input is neither in order nor exactly
    // backwards.
    MibTcpTable table(expected.rbegin(), expected.rend());
    std::swap(table[1], table[5]);
    SortTcpTable(table);
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_TRUE(SameRow(table[i], expected[i])) << "row " << i;

    MibUdpTable udp = {{A("2.0.0.1"), P(1)}, {A("1.0.0.2"), P(256)}, {A("1.0.0.2"), P(1)}};
    SortUdpTable(udp);
    EXPECT_EQ(udp[0].dwLocalPort, P(1));
    EXPECT_EQ(udp[1].dwLocalPort, P(256));
    EXPECT_EQ(udp[2].dwLocalAddr, A("2.0.0.1"));
}

// Small and large tables (sorted by other means past a size) come out in the same order, that of
// the fields in host byte order, repeated rows and extreme values included.
TEST(TableSort, EverySizeSortsAsTheFieldsInHostOrder)
{
    // The fixed seed makes a failure repeat with the same tables.
    std::mt19937 random(7);
    const auto pick = [&random](std::initializer_list<uint32_t> values) {
        return *(values.begin() + random() % values.size());
    };
    // 4095, 4096 and 4097 stand on either side of the size at which the method of sorting may
    // change; 0, 1 and 2 are the smallest inputs.
    for (size_t size : {0u, 1u, 2u, 4095u, 4096u, 4097u, 50000u}) {
        MibTcpTable table(size);
        for (MibTcpRow& row : table) {
            // Few distinct values per field, so that rows tie on every prefix of the key.
            row.dwLocalAddr = pick({0u, A("127.0.0.1"), A("127.0.1.1"), A("10.0.0.255"), 0xffffffffu});
            row.dwLocalPort = pick({P(0), P(1), P(256), P(5000), P(65535)});
            row.dwRemoteAddr = pick({0u, A("127.0.0.1"), A("1.0.0.2"), A("2.0.0.1"), 0xffffffffu});
            // Two thirds of the ports come from a range of 300, which gives many ties, and the
            // rest from all 65536 values.
            row.dwRemotePort = random() % 3 ? P(uint16_t(32768 + random() % 300)) : P(uint16_t(random()));
            // The states include numbers outside the table's range. 65536 has the same low 16 bits
            // as 0, so a key that kept only those bits would mix up the two.
            row.dwState = pick({1u, 2u, 5u, 11u, 12u, 0u, 65536u, 0xffffffffu});
        }
        const auto hostKey = [](const MibTcpRow& r) {
            return std::make_tuple(ntohl(r.dwLocalAddr), ntohs(uint16_t(r.dwLocalPort)),
                                   ntohl(r.dwRemoteAddr), ntohs(uint16_t(r.dwRemotePort)), r.dwState);
        };
        MibTcpTable expected = table;
        // The key covers every field of the row, so rows that tie are identical and any correct
        // sort gives this same table.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const MibTcpRow& a, const MibTcpRow& b) { return hostKey(a) < hostKey(b); });
        SortTcpTable(table);
        ASSERT_EQ(table.size(), expected.size());
        for (size_t i = 0; i < table.size(); ++i)
            ASSERT_TRUE(SameRow(table[i], expected[i])) << "size " << size << ", row " << i;
    }
}

TEST(TableSort, OrdersIpv6ByAddressBytesThenHostOrderPorts)
{
    // Ports 256 and 1 swap places when compared in memory order; 2001:: sorts after ::ffff:0:0.
    const MibTcp6Table expected = {
        Row6(MIB_TCP_STATE_LISTEN, "::", 1, "::", 0),
        Row6(MIB_TCP_STATE_LISTEN, "::", 256, "::", 0),
        Row6(MIB_TCP_STATE_ESTAB, "::1", 1, "::1", 1),
        Row6(MIB_TCP_STATE_ESTAB, "::1", 1, "::1", 256),
        Row6(MIB_TCP_STATE_ESTAB, "::1", 1, "::2", 1),
        Row6(MIB_TCP_STATE_TIME_WAIT, "::1", 1, "::2", 1),
        Row6(MIB_TCP_STATE_ESTAB, "::1", 256, "::", 0),
        Row6(MIB_TCP_STATE_ESTAB, "::ffff:0:0", 1, "::", 0),
        Row6(MIB_TCP_STATE_ESTAB, "2001::", 1, "::", 0),
        Row6(MIB_TCP_STATE_ESTAB, "fe80::1", 1, "fe80::2", 1, 1),
        Row6(MIB_TCP_STATE_ESTAB, "fe80::1", 1, "fe80::2", 1, 2),
        Row6(MIB_TCP_STATE_ESTAB, "fe80::1", 2, "fe80::2", 1, 1),
        Row6(MIB_TCP_STATE_LISTEN, "ffff::", 65535, "::", 0),
    };
    MibTcp6Table table(expected.rbegin(), expected.rend());
    std::swap(table[2], table[7]);
    // The scopes come after both ports: the row with local port 2 and scope 1 follows the one with
    // port 1 and scope 2. The state decides last, which puts TIME_WAIT (11) behind ESTAB (5) on
    // the same connection.
    SortTcp6Table(table);
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_TRUE(SameRow(table[i], expected[i])) << "row " << i;

    // The local halves of rows already in order are in order themselves, so this serves as the
    // expected UDP table. It holds repeats, such as "::1" port 1 four times.
    MibUdp6Table udp(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        std::memcpy(udp[i].ucLocalAddr, expected[i].ucLocalAddr, 16);
        udp[i].dwLocalPort = expected[i].dwLocalPort;
        udp[i].dwLocalScopeId = expected[i].dwLocalScopeId;
    }
    MibUdp6Table sortedUdp(udp.rbegin(), udp.rend());
    SortUdp6Table(sortedUdp);
    for (size_t i = 0; i < udp.size(); ++i) {
        // Two rows are equivalent when neither comes before the other. This also checks the
        // comparison function, which the sort must agree with.
        EXPECT_FALSE(Udp6RowBefore(udp[i], sortedUdp[i]) || Udp6RowBefore(sortedUdp[i], udp[i]))
            << "row " << i;
        if (i > 0) {
            EXPECT_FALSE(Udp6RowBefore(sortedUdp[i], sortedUdp[i - 1])) << "row " << i;
        }
    }
}

// Random IPv6 tables come out in the order of their fields, read independently here: addresses as
// 128-bit numbers, ports in host order, ports' upper bits ignored.
TEST(TableSort, Ipv6TablesSortAsTheFieldsInHostOrder)
{
    std::mt19937 random(11);
    const char* const addresses[] = {"::",
                                     "::1",
                                     "::ffff:127.0.0.1",
                                     "2001:db8::1",
                                     "2001:db8::100",
                                     "fe80::1",
                                     "ff02::1",
                                     "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"};
    const auto address = [&](uint8_t(&out)[16]) { inet_pton(AF_INET6, addresses[random() % 8], out); };
    // Builds the address from its bytes, most significant first, as a high and a low half, so the
    // result does not depend on the machine's byte order. By this reading 2001:db8::1 is below
    // 2001:db8::100, while the low halves loaded directly on a little-endian machine would rank
    // the other way round.
    const auto number = [](const uint8_t(&addr)[16]) {
        std::pair<uint64_t, uint64_t> value{0, 0};
        for (int i = 0; i < 8; ++i) {
            value.first = value.first << 8 | addr[i];
            value.second = value.second << 8 | addr[8 + i];
        }
        return value;
    };
    const auto hostKey = [&](const MibTcp6Row& r) {
        return std::make_tuple(number(r.ucLocalAddr), ntohs(uint16_t(r.dwLocalPort)), number(r.ucRemoteAddr),
                               ntohs(uint16_t(r.dwRemotePort)), r.dwLocalScopeId, r.dwRemoteScopeId,
                               r.dwState);
    };
    // Sizes just below, at and above 1024 are included, a smaller boundary than the one tried for
    // the IPv4 rows.
    for (size_t size : {0u, 1u, 2u, 1023u, 1024u, 1025u, 20000u}) {
        MibTcp6Table table(size);
        for (MibTcp6Row& row : table) {
            address(row.ucLocalAddr);
            address(row.ucRemoteAddr);
            // About half the ports get a bit above the low 16, which must not affect the order.
            // The ports are 0, 255, 510 and 765; apart from 0, their byte-swapped values fall as
            // the ports rise, so a comparison without the swap would show.
            row.dwLocalPort = (random() % 2 ? 0x10000u : 0u) | P(uint16_t(random() % 4 * 255));
            row.dwRemotePort = P(uint16_t(random() % 3 * 256 + 1));
            row.dwLocalScopeId = row.dwRemoteScopeId = random() % 2;
            row.dwState = 1 + random() % 12;
        }
        MibTcp6Table expected = table;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const MibTcp6Row& a, const MibTcp6Row& b) { return hostKey(a) < hostKey(b); });
        SortTcp6Table(table);
        ASSERT_EQ(table.size(), expected.size());
        // Keys are compared and not whole rows: two rows may differ only in the ignored upper bits
        // of a port, and either order of such a pair is right.
        for (size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(hostKey(table[i]), hostKey(expected[i])) << "size " << size << ", row " << i;
    }
}

} // namespace
} // namespace corvale
