// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/ManageTables.h"

#include "core/conn/AddressText.h"

#include <bit>
#include <cstring>

namespace corvale {

int ReadInterfaceAddresses(IpHelper& ip, IpFamily family, std::vector<InterfaceAddress>& rows)
{
    rows.clear();
    if (family == IpFamily::V4) {
        MibIpAddrTable table;
        const int result = ip.GetIpAddrTable(table, true);
        if (result != 0)
            return result;
        for (const MibIpAddrRow& row : table)
            rows.push_back({IpAddress::V4(row.dwAddr), row.dwIndex, LeadingOnes4(row.dwMask)});
        return 0;
    }
    MibIpAddr6Table table;
    const int result = ip.GetIpAddr6Table(table, true);
    if (result != 0)
        return result;
    for (const MibIpAddr6Row& row : table)
        rows.push_back({IpAddress::V6(row.addr), row.dwIndex, row.prefixLength});
    return 0;
}

const InterfaceAddress* FindInterfaceAddress(const std::vector<InterfaceAddress>& rows, const IpAddress& addr)
{
    for (const InterfaceAddress& row : rows) {
        if (row.addr == addr)
            return &row;
    }
    return nullptr;
}

int BestInterface(IpHelper& ip, const IpAddress& dest, uint32_t& index)
{
    if (!dest.IsV6())
        return ip.GetBestInterface(dest.V4Value(), index);
    uint8_t bytes[16];
    std::memcpy(bytes, dest.bytes.data(), sizeof bytes);
    return ip.GetBestInterface6(bytes, 0, index);
}

void AddInterfaceTexts(IpHelper& ip, UniqueTexts& list)
{
    for (IpFamily family : {IpFamily::V4, IpFamily::V6}) {
        std::vector<InterfaceAddress> rows;
        if (ReadInterfaceAddresses(ip, family, rows) != 0)
            continue;
        for (const InterfaceAddress& row : rows)
            list.Add(AddressText(row.addr));
    }
}

uint32_t LeadingOnes4(uint32_t mask)
{
    return uint32_t(std::countl_one(HostOrder(mask)));
}

bool MaskPrefix4(uint32_t mask, uint32_t& prefix)
{
    const uint32_t ones = LeadingOnes4(mask);
    if (std::popcount(HostOrder(mask)) != int(ones))
        return false;
    prefix = ones;
    return true;
}

} // namespace corvale
