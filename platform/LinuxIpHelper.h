// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

namespace corvale {

// IpHelper over the Linux kernel: sock_diag netlink dumps and SOCK_DESTROY, rtnetlink tables and
// changes, ARP on a packet socket, and the DHCP client that manages an interface.
class LinuxIpHelper final : public IpHelper
{
public:
    int GetTcpTable(MibTcpTable& table, bool sorted) override;
    int GetUdpTable(MibUdpTable& table, bool sorted) override;
    int GetTcpTables(MibTcpTable& table, MibTcp6Table& table6, bool sorted) override;
    int GetUdpTables(MibUdpTable& table, MibUdp6Table& table6, bool sorted) override;
    int GetTcpTablesEx(MibTcpTableEx& table, MibTcp6TableEx& table6, bool sorted, uint32_t flags) override;
    int GetUdpTablesEx(MibUdpTableEx& table, MibUdp6TableEx& table6, bool sorted) override;
    int SetTcpEntry(const MibTcpRow& row) override;
    int SetTcp6Entry(const MibTcp6Row& row) override;

    int GetTcpStatistics(MibTcpStats& stats) override;
    int GetUdpStatistics(MibUdpStats& stats) override;
    int GetIpStatistics(MibIpStats& stats) override;
    int GetIcmpStatistics(MibIcmp& stats) override;
    int GetIfTable(MibIfTable& table, bool sorted) override;
    int GetIpAddrTable(MibIpAddrTable& table, bool sorted) override;
    int GetIpAddr6Table(MibIpAddr6Table& table, bool sorted) override;
    int GetIpForwardTable(MibIpForwardTable& table, bool sorted) override;
    int GetIpForward6Table(MibIpForward6Table& table, bool sorted) override;
    int GetIpNetTable(MibIpNetTable& table, bool sorted) override;
    int GetIpNet6Table(MibIpNet6Table& table, bool sorted) override;
    int GetAdaptersInfo(IpAdapterInfoList& adapters) override;
    int GetNetworkParams(FixedInfo& info) override;
    std::unique_ptr<SocketOwnerSource> NewOwnerSource() override;
    bool ReadsMayBlock() const override { return true; }

    int GetBestInterface(uint32_t dwDestAddr, uint32_t& dwBestIfIndex) override;
    int GetBestInterface6(const uint8_t (&dest)[16], uint32_t scopeId, uint32_t& bestIfIndex) override;
    int SetIpForwardEntry(const MibIpForwardRow& route) override;
    int DeleteIpForwardEntry(const MibIpForwardRow& route) override;
    int SetIpForward6Entry(const MibIpForward6Row& route) override;
    int DeleteIpForward6Entry(const MibIpForward6Row& route) override;
    int SetIpNetEntry(const MibIpNetRow& row) override;
    int DeleteIpNetEntry(const MibIpNetRow& row) override;
    int SetIpNet6Entry(const MibIpNet6Row& row) override;
    int DeleteIpNet6Entry(const MibIpNet6Row& row) override;
    int SendARP(uint32_t destIp, uint32_t srcIp, uint8_t* macAddr, uint32_t& physAddrLen) override;
    int GetInterfaceInfo(IpInterfaceInfo& interfaces) override;
    int IpReleaseAddress(const IpAdapterIndexMap& adapter) override;
    int IpRenewAddress(const IpAdapterIndexMap& adapter) override;
};

// Adds the IPv6 UDP counters of the snmp6 file at the path to the record's, as GetUdpStatistics does
// with the calling thread's namespace's file. A kernel without IPv6 has no such file: then nothing is
// added and the record holds IPv4 alone. 0, or an errno value (EBADMSG for a malformed file) with the
// record as it was.
int AddUdp6Counters(const char* snmp6Path, MibUdpStats& udp);

} // namespace corvale
