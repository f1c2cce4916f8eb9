// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysTables.h"

#include <cerrno>

namespace corvale {

bool IsFamilyMissing(int result)
{
    return result == EAFNOSUPPORT;
}

void SysTables::Read(IpHelper& ip, const SysSectionSet& sections)
{
    const auto wants = [&](SysSection section) { return sections[size_t(section)]; };
    if (wants(SysSection::Network))
        paramsResult = ip.GetNetworkParams(params);
    if (wants(SysSection::Adapter))
        adaptersResult = ip.GetAdaptersInfo(adapters);
    // These three sections all show interface addresses, so one shared read of both address tables
    // serves any combination of them.
    if (wants(SysSection::Interface) || wants(SysSection::Route) || wants(SysSection::Arp)) {
        addrResult = ip.GetIpAddrTable(addrTable, true);
        addr6Result = ip.GetIpAddr6Table(addr6Table, true);
    }
    if (wants(SysSection::Interface))
        ifResult = ip.GetIfTable(ifTable, true);
    if (wants(SysSection::Route)) {
        routeResult = ip.GetIpForwardTable(routes, true);
        route6Result = ip.GetIpForward6Table(routes6, true);
    }
    if (wants(SysSection::Arp)) {
        netResult = ip.GetIpNetTable(neighbours, true);
        net6Result = ip.GetIpNet6Table(neighbours6, true);
    }
}

} // namespace corvale
