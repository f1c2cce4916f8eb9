// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AddressText.h"
#include "core/conn/IpAddress.h"
#include "core/sys/SysRows.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace corvale::test {

// A row as the tests write it: "#" (-1 none), description, value.
using RowText = std::tuple<int, std::string, std::string>;

// Each label is copied into a string of its own, so the result does not depend on the rows staying
// alive.
inline std::vector<RowText> Texts(const SysRows& rows)
{
    std::vector<RowText> texts;
    for (const SysRow& row : rows)
        texts.emplace_back(row.number, std::string(row.label), row.value);
    return texts;
}

inline std::vector<std::string> Labels(const SysRows& rows)
{
    std::vector<std::string> labels;
    for (const SysRow& row : rows)
        labels.emplace_back(row.label);
    return labels;
}

inline uint32_t Ip(const char* dotted)
{
    return InetAddr(dotted);
}

// Taking the array by reference fixes its length at 16 and makes sizeof give the whole array, not
// a pointer's size. A text that does not parse fails the test, but the copy still takes place.
inline void Ip6(const char* text, uint8_t (&out)[16])
{
    Ip6Bytes bytes{};
    EXPECT_TRUE(ParseIp6(text, bytes)) << text;
    std::memcpy(out, bytes.data(), sizeof out);
}

// The length records all the bytes given, while the copy stops at the array's end: ten bytes for
// an array of eight give length 10 and eight copied. An empty vector gives length 0 and leaves the
// array alone.
template <size_t N> void SetPhys(uint8_t (&out)[N], uint32_t& length, std::vector<uint8_t> bytes)
{
    length = uint32_t(bytes.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), N), out);
}

inline MibIfRow Link(uint32_t index, std::string name, uint32_t type, std::vector<uint8_t> phys = {})
{
    MibIfRow row;
    row.dwIndex = index;
    row.description = std::move(name);
    row.dwType = type;
    row.dwMtu = 1500;
    row.speed = 10000000;
    // The report shows these two as administratively enabled and Operational.
    row.dwAdminStatus = 1;
    row.dwOperStatus = 5;
    SetPhys(row.bPhysAddr, row.dwPhysAddrLen, std::move(phys));
    return row;
}

// The index must match that of a Link for the address to appear among that interface's rows.
inline MibIpAddrRow Addr(uint32_t index, const char* addr, const char* mask, uint32_t bcast = 1)
{
    MibIpAddrRow row;
    row.dwIndex = index;
    row.dwAddr = Ip(addr);
    row.dwMask = Ip(mask);
    row.dwBCastAddr = bcast;
    row.dwReasmSize = 65535;
    return row;
}

inline MibIpAddr6Row Addr6(uint32_t index, const char* addr, uint32_t prefix)
{
    MibIpAddr6Row row;
    row.dwIndex = index;
    Ip6(addr, row.addr);
    row.prefixLength = prefix;
    return row;
}

// The default type 3 and protocol 2 are both shown as Local in the report.
inline MibIpForwardRow Route(const char* dest, const char* mask, const char* nextHop, uint32_t ifIndex,
                             uint32_t metric = 0, uint32_t type = 3, uint32_t proto = 2)
{
    MibIpForwardRow row;
    row.dwForwardDest = Ip(dest);
    row.dwForwardMask = Ip(mask);
    row.dwForwardNextHop = Ip(nextHop);
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardMetric1 = metric;
    row.dwForwardType = type;
    row.dwForwardProto = proto;
    return row;
}

// Takes a prefix length where Route takes a mask, and its metric defaults to 256 instead of 0.
inline MibIpForward6Row Route6(const char* dest, uint32_t prefix, const char* nextHop, uint32_t ifIndex,
                               uint32_t metric = 256, uint32_t type = 3, uint32_t proto = 2)
{
    MibIpForward6Row row;
    Ip6(dest, row.dest);
    row.prefixLength = prefix;
    Ip6(nextHop, row.nextHop);
    row.ifIndex = ifIndex;
    row.metric = metric;
    row.type = type;
    row.proto = proto;
    return row;
}

inline MibIpNetRow Neighbour(uint32_t index, const char* addr, std::vector<uint8_t> phys, uint32_t type)
{
    MibIpNetRow row;
    row.dwIndex = index;
    row.dwAddr = Ip(addr);
    row.dwType = type;
    SetPhys(row.bPhysAddr, row.dwPhysAddrLen, std::move(phys));
    return row;
}

inline MibIpNet6Row Neighbour6(uint32_t index, const char* addr, std::vector<uint8_t> phys, uint32_t type)
{
    MibIpNet6Row row;
    row.dwIndex = index;
    Ip6(addr, row.addr);
    row.dwType = type;
    SetPhys(row.bPhysAddr, row.dwPhysAddrLen, std::move(phys));
    return row;
}

} // namespace corvale::test
