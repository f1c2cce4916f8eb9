// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AddressText.h"
#include "core/conn/IpAddress.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingManageLog.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace corvale::test {

inline void CopyAddr6(const char* text, uint8_t (&bytes)[16])
{
    Ip6Bytes parsed{};
    EXPECT_TRUE(ParseIp6(text, parsed)) << text;
    std::memcpy(bytes, parsed.data(), sizeof bytes);
}

inline std::string Addr6Text(const uint8_t (&bytes)[16])
{
    return AddressText(IpAddress::V6(bytes));
}

inline MibIpAddrRow AddrRow(const char* addr, uint32_t index, const char* mask)
{
    MibIpAddrRow row;
    row.dwAddr = InetAddr(addr);
    row.dwIndex = index;
    row.dwMask = InetAddr(mask);
    return row;
}

inline MibIpAddr6Row Addr6Row(const char* addr, uint32_t index, uint32_t prefix)
{
    MibIpAddr6Row row;
    CopyAddr6(addr, row.addr);
    row.dwIndex = index;
    row.prefixLength = prefix;
    return row;
}

inline MibIpForwardRow RouteRow(const char* dest, const char* mask, const char* nextHop, uint32_t ifIndex)
{
    MibIpForwardRow row;
    row.dwForwardDest = InetAddr(dest);
    row.dwForwardMask = InetAddr(mask);
    row.dwForwardNextHop = InetAddr(nextHop);
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardMetric1 = 100 + ifIndex;
    return row;
}

inline MibIpForward6Row Route6Row(const char* dest, uint32_t prefix, const char* nextHop, uint32_t ifIndex)
{
    MibIpForward6Row row;
    CopyAddr6(dest, row.dest);
    row.prefixLength = prefix;
    CopyAddr6(nextHop, row.nextHop);
    row.ifIndex = ifIndex;
    return row;
}

// A host with two IPv4 interfaces (2 and 3) and one IPv6 interface (2), whose address tables are
// sorted as the system gives them.
class ManageFixture : public ::testing::Test
{
protected:
    ManageFixture()
    {
        m_ip.ipAddrTable.value = {AddrRow("10.0.0.5", 2, "255.255.255.0"),
                                  AddrRow("192.168.1.10", 3, "255.255.255.0")};
        m_ip.ipAddr6Table.value = {Addr6Row("2001:db8::5", 2, 64), Addr6Row("fe80::5", 2, 64)};
    }

    FakeIpHelper m_ip;
    RecordingManageLog m_log;
};

} // namespace corvale::test
