// SPDX-License-Identifier: GPL-3.0-or-later
// sock_diag replies: one datagram read by each of the three readers, as answers to the request that
// its first message answers (so that the readers look past the sequence and port checks). Errors are
// errno values, rows have table states, and the readers agree on what they share.
#include "FuzzCheck.h"
#include "platform/SockDiag.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <span>

using namespace corvale;
using namespace corvale::sockdiag;

namespace {

bool Plausible(const ChunkResult& result)
{
    return result.error >= 0 && result.error <= 4095 && (result.done || result.error == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> datagram(data, size);
    nlmsghdr first{};
    if (size >= sizeof first)
        std::memcpy(&first, data, sizeof first);
    // No message can hold more sockets than this.
    const size_t most = size / (NLMSG_HDRLEN + sizeof(inet_diag_msg));

    for (const uint16_t type : {uint16_t(SOCK_DIAG_BY_FAMILY), uint16_t(TCPDIAG_GETSOCK)}) {
        const ReplyMatch match{first.nlmsg_seq, first.nlmsg_pid, type};
        MibTcpTable tcp;
        const ChunkResult tcpResult = ParseTcpChunk(datagram, match, tcp);
        FUZZ_CHECK(Plausible(tcpResult));
        FUZZ_CHECK(tcp.size() <= most);
        for (const MibTcpRow& row : tcp)
            FUZZ_CHECK(row.dwState >= 1 && row.dwState <= 12 && row.dwLocalPort <= 0xffff &&
                       row.dwRemotePort <= 0xffff);

        // The UDP reader keeps every socket with an IPv4 view, the TCP reader those of them that
        // have a table state: the TCP rows are among the UDP rows, in their order.
        MibUdpTable udp;
        const ChunkResult udpResult = ParseUdpChunk(datagram, match, udp);
        FUZZ_CHECK(udpResult.done == tcpResult.done && udpResult.error == tcpResult.error &&
                   udpResult.interrupted == tcpResult.interrupted);
        size_t next = 0;
        for (const MibTcpRow& row : tcp) {
            while (next < udp.size() &&
                   (udp[next].dwLocalAddr != row.dwLocalAddr || udp[next].dwLocalPort != row.dwLocalPort))
                ++next;
            FUZZ_CHECK(next < udp.size());
            ++next;
        }

        LookupAnswer answer;
        const ChunkResult lookup = ParseLookupReply(datagram, match, answer);
        FUZZ_CHECK(Plausible(lookup));
        FUZZ_CHECK(lookup.error == tcpResult.error);
        FUZZ_CHECK(lookup.done || !tcpResult.done);
        FUZZ_CHECK(!answer.found || !udp.empty());
    }
    return 0;
}
