#pragma once

#include "platform/IpHelper.h"

namespace corvale {

// IpHelper over the Linux kernel: sock_diag netlink dumps and SOCK_DESTROY.
class LinuxIpHelper final : public IpHelper
{
public:
    int GetTcpTable(MibTcpTable& table, bool sorted) override;
    int GetUdpTable(MibUdpTable& table, bool sorted) override;
    int SetTcpEntry(const MibTcpRow& row) override;
    bool ReadsMayBlock() const override { return true; }
};

} // namespace corvale
