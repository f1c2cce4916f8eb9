// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SockDiag.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <type_traits>

namespace corvale::sockdiag {

namespace {

// Indexed by the kernel state; NEW_SYN_RECV is a half-open connection like SYN_RECV.
constexpr uint32_t kMibStates[] = {
    0,
    MIB_TCP_STATE_ESTAB,
    MIB_TCP_STATE_SYN_SENT,
    MIB_TCP_STATE_SYN_RCVD,
    MIB_TCP_STATE_FIN_WAIT1,
    MIB_TCP_STATE_FIN_WAIT2,
    MIB_TCP_STATE_TIME_WAIT,
    MIB_TCP_STATE_CLOSED,
    MIB_TCP_STATE_CLOSE_WAIT,
    MIB_TCP_STATE_LAST_ACK,
    MIB_TCP_STATE_LISTEN,
    MIB_TCP_STATE_CLOSING,
    MIB_TCP_STATE_SYN_RCVD,
};

bool Ipv4Address(const uint32_t (&addr)[4], bool v6only, uint32_t& out)
{
    if (addr[0] != 0 || addr[1] != 0)
        return false;
    if (addr[2] == htonl(0xffff)) {
        out = addr[3];
        return true;
    }
    // The last word is tested too, so ::1 is not taken for the wildcard and stays an IPv6 address.
    if (addr[2] == 0 && addr[3] == 0 && !v6only) {
        out = 0;
        return true;
    }
    return false;
}

// The payload of the first attribute of the type, empty when there is none.
std::span<const uint8_t> FindAttribute(std::span<const uint8_t> attrs, uint16_t type)
{
    // Fewer bytes than an attribute header end the walk. The header is copied out because a byte
    // span promises no alignment.
    while (attrs.size() >= sizeof(rtattr)) {
        rtattr attr;
        std::memcpy(&attr, attrs.data(), sizeof attr);
        // rta_len counts its own header. A length of 0 would keep the loop on the same attribute
        // for ever, and one beyond the span would read past the message, so either ends the search
        // as if nothing were found.
        if (attr.rta_len < sizeof(rtattr) || attr.rta_len > attrs.size())
            return {};
        if (attr.rta_type == type)
            return attrs.subspan(RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0));
        // Attributes start at multiples of 4: one of length 5 takes 8 bytes. The last may come
        // without its padding, and the clamp keeps subspan within the 5 bytes then left.
        attrs = attrs.subspan(std::min<size_t>(RTA_ALIGN(attr.rta_len), attrs.size()));
    }
    return {};
}

// A missing or empty attribute counts as not IPv6-only, so a :: socket without the flag goes to
// the IPv4 view.
bool IsV6Only(std::span<const uint8_t> attrs)
{
    const auto flag = FindAttribute(attrs, INET_DIAG_SKV6ONLY);
    return !flag.empty() && flag[0] != 0;
}

// The two counters of struct tcp_info (linux/tcp.h) by their offsets, which the kernel never moves:
// the structure only grows at its end.
constexpr size_t kBytesAckedOffset = 120;
constexpr size_t kBytesReceivedOffset = 128;
// 128 + 8 = 136, the least length of tcp_info that holds both counters whole.
constexpr size_t kTrafficEnd = kBytesReceivedOffset + sizeof(uint64_t);

// Does not look at the family: callers must have established AF_INET6 first. Addresses and ports
// are copied without swapping, the 16-bit ports widened to 32 bits.
void FillIpv6(const inet_diag_msg& msg, Ipv6Socket& out)
{
    std::memcpy(out.localAddr, msg.id.idiag_src, sizeof out.localAddr);
    std::memcpy(out.remoteAddr, msg.id.idiag_dst, sizeof out.remoteAddr);
    out.localPort = msg.id.idiag_sport;
    out.remotePort = msg.id.idiag_dport;
    out.ifindex = msg.id.idiag_if;
    out.state = msg.idiag_state;
}

// Takes the state apart from the socket because s.state is the kernel's number, while the row
// needs the one MibTcpState gave.
MibTcp6Row Tcp6Row(const Ipv6Socket& s, uint32_t state)
{
    MibTcp6Row row;
    row.dwState = state;
    std::memcpy(row.ucLocalAddr, s.localAddr, sizeof row.ucLocalAddr);
    row.dwLocalScopeId = s.ifindex;
    row.dwLocalPort = s.localPort;
    std::memcpy(row.ucRemoteAddr, s.remoteAddr, sizeof row.ucRemoteAddr);
    // A diag message names one interface for the socket, so both ends get the same scope id.
    row.dwRemoteScopeId = s.ifindex;
    row.dwRemotePort = s.remotePort;
    return row;
}

// The row has no place for a peer or a state, so those of a connected socket are dropped here.
MibUdp6Row Udp6Row(const Ipv6Socket& s)
{
    MibUdp6Row row;
    std::memcpy(row.ucLocalAddr, s.localAddr, sizeof row.ucLocalAddr);
    row.dwLocalScopeId = s.ifindex;
    row.dwLocalPort = s.localPort;
    return row;
}

// Sets done along with the error, so that the caller sees the reply as over. Rows appended before
// the bad message stay in the tables.
ChunkResult Failed(int error)
{
    return {true, error, false};
}

// The kernel's largest errno (MAX_ERRNO); its error fields are 0 or a negated errno up to it.
constexpr int kMaxErrno = 4095;

// The errno an error field carries; a field the kernel never sends makes the reply malformed.
int FieldErrno(int field)
{
    if (field == 0)
        return 0;
    // -13 gives 13, while 5 and -5000 give EBADMSG. The range is tested before the sign is turned,
    // so the lowest int, which has no positive counterpart, is never negated.
    return field < 0 && field >= -kMaxErrno ? -field : EBADMSG;
}

// Walks the messages of one datagram and hands each diag message that answers our request, with
// its IPv6-only flag, to onSocket. Ends at NLMSG_DONE or NLMSG_ERROR, whose error it returns.
template <class OnSocket>
ChunkResult WalkReply(std::span<const uint8_t> data, ReplyMatch match, OnSocket&& onSocket)
{
    ChunkResult result;
    while (data.size() >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, data.data(), sizeof header);
        // nlmsg_len includes the header. A smaller value would make the payload length below wrap
        // around, and a larger one would reach past the datagram.
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > data.size())
            return Failed(EBADMSG);
        const auto payload = data.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        // Moves on before the message is judged, so that each continue below lands on the next
        // one. A message of 18 bytes takes 20, or just the 18 when it is the last and has no
        // padding.
        data = data.subspan(std::min<size_t>(NLMSG_ALIGN(header.nlmsg_len), data.size()));

        // Messages with another sequence number or port, such as leftovers of an earlier request,
        // are passed over whole: even their NLMSG_DONE or error does not end this reply.
        if (header.nlmsg_seq != match.seq || header.nlmsg_pid != match.portId)
            continue;
        // Looked at before the type, so that the flag also counts when it comes on the closing
        // NLMSG_DONE. Once set it stays set for the rest of the datagram.
        if (header.nlmsg_flags & NLM_F_DUMP_INTR)
            result.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE) {
            int error = 0;
            // An NLMSG_DONE too short for an error field is a plain end with error 0; an
            // NLMSG_ERROR that short, below, is malformed.
            if (payload.size() >= sizeof error)
                std::memcpy(&error, payload.data(), sizeof error);
            result.done = true;
            result.error = FieldErrno(error);
            return result;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            int error = 0;
            if (payload.size() < sizeof error)
                return Failed(EBADMSG);
            std::memcpy(&error, payload.data(), sizeof error);
            // An error field of 0 is an acknowledgement; it too ends the reply, with error 0.
            result.done = true;
            result.error = FieldErrno(error);
            return result;
        }
        if (header.nlmsg_type != match.type)
            continue;
        if (payload.size() < sizeof(inet_diag_msg))
            return Failed(EBADMSG);

        inet_diag_msg msg;
        std::memcpy(&msg, payload.data(), sizeof msg);
        // The attributes follow the fixed message at the next multiple of 4. The clamp leaves an
        // empty span when the payload ends with the message.
        const auto attrs =
            payload.subspan(std::min<size_t>(NLMSG_ALIGN(sizeof(inet_diag_msg)), payload.size()));
        const bool v6only = msg.idiag_family == AF_INET6 && IsV6Only(attrs);
        // Chosen at compile time: a callback with three parameters also gets the attributes. They
        // point into the datagram, so a callback must copy what it wants to keep.
        if constexpr (std::is_invocable_v<OnSocket, const inet_diag_msg&, bool, std::span<const uint8_t>>)
            onSocket(msg, v6only, attrs);
        else
            onSocket(msg, v6only);
    }
    // The datagram ran out without an end marker: done is still false, and the rest of the reply
    // comes in further datagrams. An empty datagram ends here as well.
    return result;
}

} // namespace

// The table has 13 entries, 0 to 12, so state 13 or above gives 0 like state 0. The TCP parsers
// take 0 as the sign to add no row.
uint32_t MibTcpState(uint8_t linuxState)
{
    return linuxState < std::size(kMibStates) ? kMibStates[linuxState] : 0;
}

// On false, out may be partly written: ports and state are set before the addresses are judged,
// and the local address may be stored before the remote one fails. Use it only after true.
bool ToIpv4(const inet_diag_msg& msg, bool v6only, Ipv4Socket& out)
{
    out.localPort = msg.id.idiag_sport;
    out.remotePort = msg.id.idiag_dport;
    out.state = msg.idiag_state;
    if (msg.idiag_family == AF_INET) {
        out.localAddr = msg.id.idiag_src[0];
        out.remoteAddr = msg.id.idiag_dst[0];
        return true;
    }
    return msg.idiag_family == AF_INET6 && Ipv4Address(msg.id.idiag_src, v6only, out.localAddr) &&
           Ipv4Address(msg.id.idiag_dst, v6only, out.remoteAddr);
}

// Asks ToIpv4 with a scratch socket rather than repeating its rules, which keeps the two views
// disjoint if those rules change. Here out is written only on true.
bool ToIpv6(const inet_diag_msg& msg, bool v6only, Ipv6Socket& out)
{
    Ipv4Socket v4;
    if (msg.idiag_family != AF_INET6 || ToIpv4(msg, v6only, v4))
        return false;
    FillIpv6(msg, out);
    return true;
}

// Appends to rows without clearing them, so the datagrams of one dump can be fed in turn to the
// same table.
ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTable& rows)
{
    return WalkReply(datagram, match, [&rows](const inet_diag_msg& msg, bool v6only) {
        Ipv4Socket s;
        if (!ToIpv4(msg, v6only, s))
            return;
        const uint32_t state = MibTcpState(s.state);
        if (state != 0)
            rows.push_back({state, s.localAddr, s.localPort, s.remoteAddr, s.remotePort});
    });
}

// No socket is dropped for its state here, since a UDP row does not show one.
ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTable& rows)
{
    return WalkReply(datagram, match, [&rows](const inet_diag_msg& msg, bool v6only) {
        Ipv4Socket s;
        if (ToIpv4(msg, v6only, s))
            rows.push_back({s.localAddr, s.localPort});
    });
}

ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTable& rows,
                          MibTcp6Table& rows6)
{
    return WalkReply(datagram, match, [&rows, &rows6](const inet_diag_msg& msg, bool v6only) {
        Ipv4Socket s;
        // The view is chosen by address alone and the state is tested inside each branch, so an
        // IPv4 socket in a state that cannot be shown does not slip into the IPv6 table.
        if (ToIpv4(msg, v6only, s)) {
            if (const uint32_t state = MibTcpState(s.state); state != 0)
                rows.push_back({state, s.localAddr, s.localPort, s.remoteAddr, s.remotePort});
        } else if (msg.idiag_family == AF_INET6) {
            Ipv6Socket s6;
            // ToIpv4 has already said no, so the socket is filled directly; ToIpv6 would only ask
            // it again.
            FillIpv6(msg, s6);
            if (const uint32_t state = MibTcpState(s6.state); state != 0)
                rows6.push_back(Tcp6Row(s6, state));
        }
    });
}

ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTable& rows,
                          MibUdp6Table& rows6)
{
    return WalkReply(datagram, match, [&rows, &rows6](const inet_diag_msg& msg, bool v6only) {
        Ipv4Socket s;
        if (ToIpv4(msg, v6only, s)) {
            rows.push_back({s.localAddr, s.localPort});
        } else if (msg.idiag_family == AF_INET6) {
            // The family test above matters because ToIpv4 also gives false for families other
            // than the two, whose addresses must not be read as IPv6.
            Ipv6Socket s6;
            FillIpv6(msg, s6);
            rows6.push_back(Udp6Row(s6));
        }
    });
}

namespace {

void FillOwner(const inet_diag_msg& msg, SocketOwnerFields& out)
{
    out.inode = msg.idiag_inode;
    out.uid = msg.idiag_uid;
}

} // namespace

bool TcpTraffic(std::span<const uint8_t> attrs, uint64_t& bytesAcked, uint64_t& bytesReceived)
{
    const auto info = FindAttribute(attrs, INET_DIAG_INFO);
    // The length decides, not the kernel's version: 104 bytes give false, 136 or more give true.
    // On false neither output is written.
    if (info.size() < kTrafficEnd)
        return false;
    std::memcpy(&bytesAcked, info.data() + kBytesAckedOffset, sizeof bytesAcked);
    std::memcpy(&bytesReceived, info.data() + kBytesReceivedOffset, sizeof bytesReceived);
    return true;
}

ChunkResult ParseTcpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibTcpTableEx& rows,
                          MibTcp6TableEx& rows6)
{
    return WalkReply(datagram, match,
                     [&rows, &rows6](const inet_diag_msg& msg, bool v6only, std::span<const uint8_t> attrs) {
                         // Generic, so that one body serves both row types. Without counters
                         // hasTraffic is false and the byte fields keep the values they had.
                         const auto fill = [&](auto& row) {
                             FillOwner(msg, row);
                             row.hasTraffic = TcpTraffic(attrs, row.bytesAcked, row.bytesReceived);
                         };
                         Ipv4Socket s;
                         if (ToIpv4(msg, v6only, s)) {
                             if (const uint32_t state = MibTcpState(s.state); state != 0) {
                                 MibTcpRowEx row;
                                 // Assigns just the base part of the record; fill then adds the
                                 // owner and traffic fields, which this assignment does not touch.
                                 static_cast<MibTcpRow&>(row) = {state, s.localAddr, s.localPort,
                                                                 s.remoteAddr, s.remotePort};
                                 fill(row);
                                 rows.push_back(row);
                             }
                         } else if (msg.idiag_family == AF_INET6) {
                             Ipv6Socket s6;
                             FillIpv6(msg, s6);
                             if (const uint32_t state = MibTcpState(s6.state); state != 0) {
                                 MibTcp6RowEx row;
                                 static_cast<MibTcp6Row&>(row) = Tcp6Row(s6, state);
                                 fill(row);
                                 rows6.push_back(row);
                             }
                         }
                     });
}

ChunkResult ParseUdpChunk(std::span<const uint8_t> datagram, ReplyMatch match, MibUdpTableEx& rows,
                          MibUdp6TableEx& rows6)
{
    // Takes two parameters, so WalkReply hands over no attributes: UDP records carry an owner but
    // no traffic.
    return WalkReply(datagram, match, [&rows, &rows6](const inet_diag_msg& msg, bool v6only) {
        Ipv4Socket s;
        if (ToIpv4(msg, v6only, s)) {
            MibUdpRowEx row;
            static_cast<MibUdpRow&>(row) = {s.localAddr, s.localPort};
            FillOwner(msg, row);
            rows.push_back(row);
        } else if (msg.idiag_family == AF_INET6) {
            Ipv6Socket s6;
            FillIpv6(msg, s6);
            MibUdp6RowEx row;
            static_cast<MibUdp6Row&>(row) = Udp6Row(s6);
            FillOwner(msg, row);
            rows6.push_back(row);
        }
    });
}

// On an error reply the answer keeps what the caller passed in, so it should start out fresh.
// found and found6 are never both true, because ToIpv6 refuses whatever ToIpv4 accepts.
ChunkResult ParseLookupReply(std::span<const uint8_t> datagram, ReplyMatch match, LookupAnswer& answer)
{
    bool answered = false;
    ChunkResult result = WalkReply(datagram, match, [&](const inet_diag_msg& msg, bool v6only) {
        answered = true;
        answer.found = ToIpv4(msg, v6only, answer.socket);
        answer.found6 = ToIpv6(msg, v6only, answer.socket6);
        answer.cookie[0] = msg.id.idiag_cookie[0];
        answer.cookie[1] = msg.id.idiag_cookie[1];
    });
    // An exact lookup answers with a single message and no NLMSG_DONE.
    if (answered)
        result.done = true;
    return result;
}

std::vector<uint8_t> MakeDumpRequest(uint8_t family, uint8_t protocol, uint32_t states, uint32_t seq,
                                     uint8_t extensions)
{
    const bool bothFamilies = family == AF_UNSPEC;
    const size_t bodyBytes = bothFamilies ? sizeof(inet_diag_req) : sizeof(inet_diag_req_v2);
    // Zero-filled, so any padding goes out as zeros. The size is 16 + 60 = 76 bytes for the older
    // request and 16 + 56 = 72 for the newer.
    std::vector<uint8_t> bytes(NLMSG_SPACE(bodyBytes));

    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(bytes.size());
    header.nlmsg_type = DumpReplyType(family);
    // NLM_F_DUMP makes this a walk over the sockets; without it the kernel would look up a single
    // one by its endpoints.
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = seq;
    std::memcpy(bytes.data(), &header, sizeof header);
    if (bothFamilies) {
        // The older request names neither family nor protocol: its type says TCP.
        inet_diag_req body{};
        body.idiag_states = states;
        body.idiag_ext = extensions;
        std::memcpy(bytes.data() + NLMSG_HDRLEN, &body, sizeof body);
    } else {
        inet_diag_req_v2 body{};
        body.sdiag_family = family;
        body.sdiag_protocol = protocol;
        body.idiag_states = states;
        body.idiag_ext = extensions;
        std::memcpy(bytes.data() + NLMSG_HDRLEN, &body, sizeof body);
    }
    return bytes;
}

// Sets the type of the request and also the one to put in ReplyMatch. If the two differed,
// WalkReply would skip every socket message and the dump would seem empty.
uint16_t DumpReplyType(uint8_t family)
{
    return family == AF_UNSPEC ? TCPDIAG_GETSOCK : SOCK_DIAG_BY_FAMILY;
}

namespace {

// A request for one TCP socket of the family, every state; the caller fills in its endpoints.
DiagRequest TcpSocketRequest(uint16_t type, uint16_t flags, uint8_t family, uint32_t seq)
{
    DiagRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | flags;
    request.header.nlmsg_seq = seq;
    request.body.sdiag_family = family;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = kAllStates;
    return request;
}

} // namespace

DiagRequest MakeTcpSocketRequest(uint16_t type, uint16_t flags, uint8_t family, const MibTcpRow& row,
                                 const uint32_t (&cookie)[2], uint32_t seq)
{
    DiagRequest request = TcpSocketRequest(type, flags, family, seq);
    auto& id = request.body.id;
    // The row holds the port in network byte order in its low 16 bits, so the cast narrows it and
    // no swap is needed.
    id.idiag_sport = static_cast<uint16_t>(row.dwLocalPort);
    id.idiag_dport = static_cast<uint16_t>(row.dwRemotePort);
    // An IPv4 address sits in word 0 for AF_INET but in word 3 of a mapped address, behind the
    // 0xffff in word 2. This is the layout Ipv4Address reads back.
    const int slot = family == AF_INET6 ? 3 : 0;
    if (family == AF_INET6) {
        id.idiag_src[2] = htonl(0xffff);
        id.idiag_dst[2] = htonl(0xffff);
    }
    id.idiag_src[slot] = row.dwLocalAddr;
    id.idiag_dst[slot] = row.dwRemoteAddr;
    // The cookie ties the request to one particular socket: the kernel refuses a later one that
    // reuses the endpoints. INET_DIAG_NOCOOKIE in both words matches whichever socket has them.
    id.idiag_cookie[0] = cookie[0];
    id.idiag_cookie[1] = cookie[1];
    return request;
}

DiagRequest MakeTcp6SocketRequest(uint16_t type, uint16_t flags, const MibTcp6Row& row,
                                  const uint32_t (&cookie)[2], uint32_t seq)
{
    DiagRequest request = TcpSocketRequest(type, flags, AF_INET6, seq);
    auto& id = request.body.id;
    id.idiag_sport = static_cast<uint16_t>(row.dwLocalPort);
    id.idiag_dport = static_cast<uint16_t>(row.dwRemotePort);
    // The row's 16 address bytes are already in the order of the request's four words, so they are
    // copied as they stand.
    std::memcpy(id.idiag_src, row.ucLocalAddr, sizeof id.idiag_src);
    std::memcpy(id.idiag_dst, row.ucRemoteAddr, sizeof id.idiag_dst);
    id.idiag_if = row.dwLocalScopeId;
    id.idiag_cookie[0] = cookie[0];
    id.idiag_cookie[1] = cookie[1];
    return request;
}

} // namespace corvale::sockdiag
