#pragma once

#include "platform/IpHelper.h"

namespace corvale {

// IpHelper over the Linux kernel: sock_diag netlink dumps and SOCK_DESTROY.
class LinuxIpHelper final : public IpHelper
{
public:
    int GetTcpTable(MibTcpTable& table, bool sorted) override;
    int GetUdpTable(MibUdpTable& table, bool sorted) override;
    int GetTcpTables(MibTcpTable& table, MibTcp6Table& table6, bool sorted) override;
    int GetUdpTables(MibUdpTable& table, MibUdp6Table& table6, bool sorted) override;
    int SetTcpEntry(const MibTcpRow& row) override;
    int SetTcp6Entry(const MibTcp6Row& row) override;
    bool ReadsMayBlock() const override { return true; }
};

} // namespace corvale
