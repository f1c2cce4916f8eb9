// SPDX-License-Identifier: GPL-3.0-or-later
// The network parameters and adapter sections.
#include "core/sys/SysRowWriter.h"
#include "core/sys/SysRows.h"
#include "core/sys/SysValueText.h"

namespace corvale {

SysRows NetworkRows(const SysTables& tables, const SysColors& colors)
{
    SysRows rows;
    SysRowWriter out(rows);
    // The platform fills the record in one call: the one failure left is that call's.
    if (tables.paramsResult != 0) {
        out.AddFailure(SysText::NetReadFailed, ErrorCodeText(tables.paramsResult));
        return rows;
    }
    const FixedInfo& info = tables.params;
    const std::string& na = SysTexts()[SysText::ValueNotAvailable];
    out.SetColors(colors.Of(SysSection::Network));
    out.Add(SysText::NetHostName, info.hostName);
    out.Add(SysText::NetDomain,
            info.domainName.empty() ? SysTexts()[SysText::NetDomainNotRegistered] : info.domainName);
    out.Add(SysText::NetNodeType, NodeTypeName(info.nodeType));
    out.Add(SysText::NetScopeName, info.scopeId.empty() ? na : info.scopeId);
    out.Add(SysText::NetRoutingEnabled, YesNoText(info.enableRouting));
    out.Add(SysText::NetWinsProxyEnabled, YesNoText(info.enableProxy));
    out.Add(SysText::NetBiosUsesDns, YesNoText(info.enableDns));
    // A heading row without a value; the address pairs below belong to it.
    out.Add(SysText::NetDnsServers, {});
    int number = 0;
    // Both rows of a pair carry the server's number, so two servers give 1, 1, 2, 2. An empty list
    // still gives one pair of "N/A" rows, numbered 1.
    for (const IpAddrString& server : SysRowWriter::EntriesOf(info.dnsServerList))
        out.AddAddressPair(server, ++number);
    return rows;
}

SysRows AdapterRows(const SysTables& tables, const SysColors& colors)
{
    SysRows rows;
    SysRowWriter out(rows);
    // A read that succeeds with nothing in it is a host without adapters as well.
    if (tables.adaptersResult == kNoDataError || (tables.adaptersResult == 0 && tables.adapters.empty())) {
        out.AddFailure(SysText::AdapterNone, SysTexts()[SysText::AdapterNoData]);
        return rows;
    }
    if (tables.adaptersResult != 0) {
        out.AddFailure(SysText::AdapterReadFailed, ErrorCodeText(tables.adaptersResult));
        return rows;
    }
    out.SetColors(colors.Of(SysSection::Adapter));
    int number = 0;
    for (const IpAdapterInfo& adapter : tables.adapters) {
        // Each row of an adapter, its address and gateway pairs included, carries the adapter's
        // number, so the rows of the second adapter are all numbered 2.
        ++number;
        out.Add(SysText::AdapterName, OrNotAvailable(adapter.adapterName), number);
        out.Add(SysText::AdapterDescription, OrNotAvailable(adapter.description), number);
        out.Add(SysText::AdapterHardwareAddress, HardwareAddressText(adapter.address, adapter.addressLength),
                number);
        out.Add(SysText::AdapterType, AdapterTypeName(adapter.type), number);
        out.Add(SysText::AdapterIpAddressList, {}, number);
        // The number is not raised per address: an adapter with three addresses gives three pairs
        // under the same number.
        for (const IpAddrString& address : SysRowWriter::EntriesOf(adapter.ipAddressList))
            out.AddAddressPair(address, number);
        out.Add(SysText::AdapterGatewayList, {}, number);
        for (const IpAddrString& gateway : SysRowWriter::EntriesOf(adapter.gatewayList))
            out.AddAddressPair(gateway, number);
        out.Add(SysText::AdapterUsesWins, YesNoText(adapter.haveWins), number);
        out.Add(SysText::AdapterPrimaryWins, OrNotAvailable(adapter.primaryWinsServer.ipAddress), number);
        out.Add(SysText::AdapterSecondaryWins, OrNotAvailable(adapter.secondaryWinsServer.ipAddress), number);
        out.Add(SysText::AdapterDhcpEnabled, YesNoText(adapter.dhcpEnabled), number);
        out.Add(SysText::AdapterDhcpServer, OrNotAvailable(adapter.dhcpServer.ipAddress), number);
        out.Add(SysText::AdapterLeaseObtained, UtcTimeText(adapter.leaseObtained), number);
        out.Add(SysText::AdapterLeaseExpires, UtcTimeText(adapter.leaseExpires), number);
    }
    return rows;
}

} // namespace corvale
