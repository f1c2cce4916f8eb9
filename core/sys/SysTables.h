// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysTypes.h"
#include "platform/IpHelper.h"

#include <array>

namespace corvale {

// Which sections a read is for.
using SysSectionSet = std::array<bool, kSysSectionCount>;

// The tables one refresh of the system view reads, each with the read's result (0 or an errno
// value). Read touches nothing but these members and the IpHelper, so it may run on any thread.
struct SysTables
{
    int paramsResult = 0;
    FixedInfo params;
    int adaptersResult = 0;
    IpAdapterInfoList adapters;
    int ifResult = 0;
    MibIfTable ifTable;
    // The address tables give the interface, route and ARP rows their interface addresses.
    int addrResult = 0;
    MibIpAddrTable addrTable;
    int addr6Result = 0;
    MibIpAddr6Table addr6Table;
    int routeResult = 0;
    MibIpForwardTable routes;
    int route6Result = 0;
    MibIpForward6Table routes6;
    int netResult = 0;
    MibIpNetTable neighbours;
    int net6Result = 0;
    MibIpNet6Table neighbours6;

    // Reads the tables that the sections' rows are made of, sorted; the others stay empty.
    void Read(IpHelper& ip, const SysSectionSet& sections);
};

// An IPv6 read that answers this is a system without IPv6: it has no rows and is no failure.
bool IsFamilyMissing(int result);

} // namespace corvale
