// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's counter texts: a block read by name holds as many values as names, each record
// field is its block's value of that name, and every record read fails exactly when its block does;
// the snmp6 counters are added all or none.
#include "FuzzCheck.h"
#include "platform/ProcSnmp.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SnmpBlock tcpBlock, udpBlock, ipBlock, icmpBlock;
    const int tcpBlockRc = FindSnmpBlock(text, "Tcp", tcpBlock);
    const int udpBlockRc = FindSnmpBlock(text, "Udp", udpBlock);
    const int ipBlockRc = FindSnmpBlock(text, "Ip", ipBlock);
    const int icmpBlockRc = FindSnmpBlock(text, "Icmp", icmpBlock);
    for (const SnmpBlock* block : {&tcpBlock, &udpBlock, &ipBlock, &icmpBlock})
        FUZZ_CHECK(block->names.size() == block->values.size());

    MibTcpStats tcp;
    MibUdpStats udp;
    MibIpStats ip;
    MibIcmp icmp;
    FUZZ_CHECK(TcpStatsFromSnmp(text, tcp) == tcpBlockRc);
    FUZZ_CHECK(UdpStatsFromSnmp(text, udp) == udpBlockRc);
    FUZZ_CHECK(IpStatsFromSnmp(text, ip) == ipBlockRc);
    FUZZ_CHECK(IcmpFromSnmp(text, icmp) == icmpBlockRc);
    if (tcpBlockRc == 0) {
        FUZZ_CHECK(tcp.dwMaxConn == tcpBlock.Value("MaxConn"));
        FUZZ_CHECK(tcp.dwOutRsts == tcpBlock.Value("OutRsts"));
    }
    if (icmpBlockRc == 0)
        FUZZ_CHECK(icmp.out.dwAddrMaskReps == icmpBlock.Value("OutAddrMaskReps"));

    // The same text as snmp6: the four IPv6 UDP counters are added whole or not at all.
    MibUdpStats udp6;
    const int udp6Rc = AddUdp6FromSnmp6(text, udp6);
    FUZZ_CHECK(udp6Rc == 0 || udp6Rc == EBADMSG);
    uint64_t outDatagrams6 = 0;
    const int outRc = FindSnmp6Value(text, "Udp6OutDatagrams", outDatagrams6);
    if (udp6Rc == 0)
        FUZZ_CHECK(outRc == 0 && udp6.dwOutDatagrams == outDatagrams6);
    else
        FUZZ_CHECK(udp6.dwOutDatagrams == 0 && udp6.dwInDatagrams == 0);

    // The same text as sockstat: counts come out or the call fails, whichever file it is.
    SocketCounts counts;
    const int rc = SocketCountsFromSockstat(text, text, counts);
    FUZZ_CHECK(rc == 0 || rc == EBADMSG);
    return 0;
}
