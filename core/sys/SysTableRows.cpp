// SPDX-License-Identifier: GPL-3.0-or-later
// The interface, route and ARP sections, and the address look-up they share.
#include "core/conn/AddressText.h"
#include "core/conn/IpAddress.h"
#include "core/sys/SysRowWriter.h"
#include "core/sys/SysRows.h"
#include "core/sys/SysValueText.h"

#include <unordered_map>

namespace corvale {
namespace {

// Makes the rows of the interface, route and ARP sections and picks the row function for any
// section. Each of the three builds an InterfaceAddresses index over the address tables and uses
// it to show the address that belongs to an interface index. Route and ARP rows come from an IPv4
// and an IPv6 table in turn, with one running number over both, and a failed read of one family
// leaves the rows of the other in place. Shared helpers write the rows that both families have in
// common, so their labels and order stay the same.
constexpr uint32_t kDescriptionLimit = 256; // a description this long or longer is no text
constexpr const char* kAllOnes = "255.255.255.255";
constexpr const char* kAllZeros = "0.0.0.0";

// The interface addresses of both families by interface index: the first address of an index in
// table order answers for it, as a scan of the table would find it. An address table that could
// not be read has none.
class InterfaceAddresses
{
public:
    // The maps point at rows inside the tables, so the tables must outlive this object and must
    // not change while it is in use.
    explicit InterfaceAddresses(const SysTables& tables)
    {
        if (tables.addrResult == 0) {
            // try_emplace leaves an existing entry alone: if rows 2 and 5 both have index 7, row 2
            // stays the answer.
            for (const MibIpAddrRow& row : tables.addrTable)
                m_v4.try_emplace(row.dwIndex, &row);
        }
        // The families are tested apart, so a failed IPv6 read still leaves the IPv4 addresses
        // usable.
        if (tables.addr6Result == 0) {
            for (const MibIpAddr6Row& row : tables.addr6Table)
                m_v6[row.dwIndex].push_back(&row);
        }
    }

    const MibIpAddrRow* V4(uint32_t ifIndex) const
    {
        const auto it = m_v4.find(ifIndex);
        return it != m_v4.end() ? it->second : nullptr;
    }
    // Every IPv6 address of the interface, in table order.
    const std::vector<const MibIpAddr6Row*>& V6(uint32_t ifIndex) const
    {
        // Gives the reference something lasting to name when the interface has no IPv6 address.
        static const std::vector<const MibIpAddr6Row*> kNone;
        const auto it = m_v6.find(ifIndex);
        return it != m_v6.end() ? it->second : kNone;
    }
    // Route and ARP rows have room for one interface address and take this one; the interface
    // section lists them all.
    const MibIpAddr6Row* FirstV6(uint32_t ifIndex) const
    {
        const auto& rows = V6(ifIndex);
        return rows.empty() ? nullptr : rows.front();
    }

private:
    std::unordered_map<uint32_t, const MibIpAddrRow*> m_v4;
    std::unordered_map<uint32_t, std::vector<const MibIpAddr6Row*>> m_v6;
};

std::string Dotted(uint32_t addr)
{
    return AddressText(addr);
}

std::string Ip6(const uint8_t (&bytes)[16])
{
    return Ip6Text(IpAddress::V6(bytes).bytes);
}

// An IPv6 prefix length as the mask text of an IPv6 entry.
std::string PrefixText(uint32_t prefixLength)
{
    return "/" + std::to_string(prefixLength);
}

// An IPv6 read that gives no rows without failing: an empty table, no data, no IPv6 at all.
bool IsEmptyV6(int result)
{
    return result == kNoDataError || IsFamilyMissing(result);
}

void InterfaceStatRows(SysRowWriter& out, const MibIfRow& row, int number)
{
    // The list's order is the order of the rows. The values are widened to 64 bits so that one
    // loop can format them all.
    const struct
    {
        SysText label;
        uint64_t value;
    } counters[] = {
        {SysText::IfInOctets, row.inOctets},           {SysText::IfInUcastPkts, row.inUcastPkts},
        {SysText::IfInNUcastPkts, row.inNUcastPkts},   {SysText::IfInDiscards, row.inDiscards},
        {SysText::IfInErrors, row.inErrors},           {SysText::IfInUnknownProtos, row.inUnknownProtos},
        {SysText::IfOutOctets, row.outOctets},         {SysText::IfOutUcastPkts, row.outUcastPkts},
        {SysText::IfOutNUcastPkts, row.outNUcastPkts}, {SysText::IfOutDiscards, row.outDiscards},
        {SysText::IfOutErrors, row.outErrors},         {SysText::IfOutQLen, row.outQLen},
    };
    for (const auto& counter : counters)
        out.Add(counter.label, NumberValueText(counter.value), number);
}

// The rows of a route that follow its next hop, for either family.
struct RouteTail
{
    // The string belongs to the caller and must live until RouteTailRows returns.
    const std::string* interfaceAddress; // null when the interface has no address row
    uint32_t metric;
    uint32_t policy;
    uint32_t type;
    uint32_t protocol;
    uint32_t nextHopAs;
};

void RouteTailRows(SysRowWriter& out, const RouteTail& tail, bool ipInfo, int number)
{
    // No row is written for an unknown address, so the row count of a route varies: with its three
    // leading rows it has 4 rows with neither address nor details, and 9 with both.
    if (tail.interfaceAddress != nullptr)
        out.Add(SysText::InterfaceAddress, *tail.interfaceAddress, number);
    out.Add(SysText::RouteMetric, MetricText(tail.metric), number);
    if (!ipInfo)
        return;
    out.Add(SysText::RoutePolicy, NumberValueText(tail.policy), number);
    out.Add(SysText::RouteType, RouteTypeName(tail.type), number);
    out.Add(SysText::RouteProtocol, RouteProtocolName(tail.protocol), number);
    out.Add(SysText::RouteNextHopAs, NumberValueText(tail.nextHopAs), number);
}

// A null interfaceAddress leaves out the first row, so an entry has three or four rows. The rows
// are the same for both families because the address arrives as finished text.
void NeighbourRows(SysRowWriter& out, const std::string* interfaceAddress, std::string address,
                   const uint8_t* physAddr, uint32_t physAddrLen, uint32_t type, int number)
{
    if (interfaceAddress != nullptr)
        out.Add(SysText::InterfaceAddress, *interfaceAddress, number);
    out.Add(SysText::ArpIpAddress, std::move(address), number);
    out.Add(SysText::ArpPhysicalAddress, HardwareAddressText(physAddr, physAddrLen), number);
    out.Add(SysText::ArpType, ArpTypeName(type), number);
}

} // namespace

SysRows InterfaceRows(const SysTables& tables, const SysSettings& settings, const SysColors& colors)
{
    SysRows rows;
    SysRowWriter out(rows);
    if (tables.ifResult != 0) {
        out.AddFailure(SysText::IfReadFailed, ErrorCodeText(tables.ifResult));
        return rows;
    }
    // Built only after the interface read has succeeded. If the address tables could not be read,
    // the interfaces are still listed, just without address rows.
    const InterfaceAddresses addresses(tables);
    out.SetColors(colors.Of(SysSection::Interface));
    int number = 0;
    for (const MibIfRow& row : tables.ifTable) {
        ++number;
        // A description of 255 characters is shown; one of 0 or of 256 and more becomes "N/A".
        const size_t length = row.description.size();
        out.Add(SysText::IfDescription,
                length == 0 || length >= kDescriptionLimit ? SysTexts()[SysText::ValueNotAvailable]
                                                           : row.description,
                number);
        // An interface whose hardware address gives an empty text gets no row for it, rather than
        // an empty one.
        if (std::string phys = HardwareAddressText(row.bPhysAddr, row.dwPhysAddrLen); !phys.empty())
            out.Add(SysText::IfPhysicalAddress, std::move(phys), number);
        out.Add(SysText::IfType, InterfaceTypeName(row.dwType), number);
        if (const MibIpAddrRow* addr = addresses.V4(row.dwIndex)) {
            out.Add(SysText::InterfaceAddress, Dotted(addr->dwAddr), number);
            out.Add(SysText::InterfaceSubnetMask, Dotted(addr->dwMask), number);
            // The field only chooses between two fixed texts; its value is not printed as an
            // address.
            out.Add(SysText::InterfaceBroadcastAddress, addr->dwBCastAddr != 0 ? kAllOnes : kAllZeros,
                    number);
            out.Add(SysText::InterfaceReasmSize, NumberValueText(addr->dwReasmSize), number);
        }
        // The prefix length is joined to the address, as in an ending of "/64", so there is no
        // separate mask row as for IPv4.
        for (const MibIpAddr6Row* addr6 : addresses.V6(row.dwIndex))
            out.Add(SysText::Ipv6Address, Ip6(addr6->addr) + PrefixText(addr6->prefixLength), number);
        out.Add(SysText::IfMtu, NumberValueText(row.dwMtu), number);
        out.Add(SysText::IfSpeed, NumberValueText(row.speed), number);
        out.Add(SysText::IfAdminEnabled, YesNoText(row.dwAdminStatus != 0), number);
        out.Add(SysText::IfOperStatus, OperStatusName(row.dwOperStatus), number);
        if (settings.ifStat)
            InterfaceStatRows(out, row, number);
    }
    return rows;
}

SysRows RouteRows(const SysTables& tables, const SysSettings& settings, const SysColors& colors)
{
    SysRows rows;
    SysRowWriter out(rows);
    // Made before either result is tested, because the routes of both families look up addresses
    // in it.
    const InterfaceAddresses addresses(tables);
    int number = 0;
    // A failure here does not end the section: its row is added and the IPv6 routes still follow.
    if (tables.routeResult != 0) {
        out.AddFailure(SysText::RouteReadFailed, ErrorCodeText(tables.routeResult));
    } else {
        out.SetColors(colors.Of(SysSection::Route));
        for (const MibIpForwardRow& route : tables.routes) {
            ++number;
            out.Add(SysText::RouteDestination, Dotted(route.dwForwardDest), number);
            out.Add(SysText::RouteDestinationMask, Dotted(route.dwForwardMask), number);
            out.Add(SysText::RouteNextHop, Dotted(route.dwForwardNextHop), number);
            const MibIpAddrRow* addr = addresses.V4(route.dwForwardIfIndex);
            // A named string is needed because the tail keeps only a pointer to it. When there is
            // no address row the pointer is null and the empty string is not shown.
            const std::string interfaceAddress = addr != nullptr ? Dotted(addr->dwAddr) : std::string();
            RouteTailRows(out,
                          {addr != nullptr ? &interfaceAddress : nullptr, route.dwForwardMetric1,
                           route.dwForwardPolicy, route.dwForwardType, route.dwForwardProto,
                           route.dwForwardNextHopAS},
                          settings.ipInfo, number);
        }
    }
    // Has to stand before the general test below, since "no data" and a missing family are nonzero
    // results too and would show as a failure.
    if (IsEmptyV6(tables.route6Result))
        return rows;
    if (tables.route6Result != 0) {
        out.AddFailure(SysText::RouteReadFailed, ErrorCodeText(tables.route6Result));
        return rows;
    }
    // Set again because a failed IPv4 read leaves the writer in the error colours.
    out.SetColors(colors.Of(SysSection::Route));
    for (const MibIpForward6Row& route : tables.routes6) {
        // The count goes on from the IPv4 routes: after 12 of them the first IPv6 route is number
        // 13. After a failed IPv4 read it is 1.
        ++number;
        out.Add(SysText::RouteDestination, Ip6(route.dest), number);
        out.Add(SysText::RouteDestinationMask, PrefixText(route.prefixLength), number);
        out.Add(SysText::RouteNextHop, Ip6(route.nextHop), number);
        const MibIpAddr6Row* addr = addresses.FirstV6(route.ifIndex);
        const std::string interfaceAddress = addr != nullptr ? Ip6(addr->addr) : std::string();
        // The IPv6 records keep no policy and no next hop's AS: both are 0, as the IPv4 ones are here.
        RouteTailRows(
            out, {addr != nullptr ? &interfaceAddress : nullptr, route.metric, 0, route.type, route.proto, 0},
            settings.ipInfo, number);
    }
    return rows;
}

SysRows ArpRows(const SysTables& tables, const SysColors& colors)
{
    SysRows rows;
    SysRowWriter out(rows);
    const InterfaceAddresses addresses(tables);
    const bool v4Empty =
        tables.netResult == kNoDataError || (tables.netResult == 0 && tables.neighbours.empty());
    const bool v6Empty =
        IsEmptyV6(tables.net6Result) || (tables.net6Result == 0 && tables.neighbours6.empty());
    // The "none" row needs both families to be empty. With an empty IPv4 table and a failed IPv6
    // read, the section reports the failure instead.
    if (v4Empty && v6Empty) {
        out.AddFailure(SysText::ArpNone, SysTexts()[SysText::ArpNoData]);
        return rows;
    }
    int number = 0;
    // An IPv4 read with no data counts as empty, not as failed, so it adds no failure row when
    // there are IPv6 entries to show.
    if (!v4Empty && tables.netResult != 0) {
        out.AddFailure(SysText::ArpReadFailed, ErrorCodeText(tables.netResult));
    } else {
        out.SetColors(colors.Of(SysSection::Arp));
        for (const MibIpNetRow& entry : tables.neighbours) {
            const MibIpAddrRow* addr = addresses.V4(entry.dwIndex);
            const std::string interfaceAddress = addr != nullptr ? Dotted(addr->dwAddr) : std::string();
            NeighbourRows(out, addr != nullptr ? &interfaceAddress : nullptr, Dotted(entry.dwAddr),
                          entry.bPhysAddr, entry.dwPhysAddrLen, entry.dwType, ++number);
        }
    }
    // Tested before the result, as an empty IPv6 read can carry a nonzero code.
    if (v6Empty)
        return rows;
    if (tables.net6Result != 0) {
        out.AddFailure(SysText::ArpReadFailed, ErrorCodeText(tables.net6Result));
        return rows;
    }
    // The IPv4 part may have left the error colours set.
    out.SetColors(colors.Of(SysSection::Arp));
    for (const MibIpNet6Row& entry : tables.neighbours6) {
        const MibIpAddr6Row* addr = addresses.FirstV6(entry.dwIndex);
        const std::string interfaceAddress = addr != nullptr ? Ip6(addr->addr) : std::string();
        // The number runs on over both families, so three IPv4 entries make the first IPv6 entry
        // number 4.
        NeighbourRows(out, addr != nullptr ? &interfaceAddress : nullptr, Ip6(entry.addr), entry.bPhysAddr,
                      entry.dwPhysAddrLen, entry.dwType, ++number);
    }
    return rows;
}

// The one entry point SysRefresh::Run uses for any section. Only the interface and route rows
// depend on the settings, through ifStat and ipInfo; the others get just their tables and colours.
SysRows SectionRows(SysSection section, const SysTables& tables, const SysSettings& settings,
                    const SysColors& colors)
{
    switch (section) {
    case SysSection::Network:
        return NetworkRows(tables, colors);
    case SysSection::Adapter:
        return AdapterRows(tables, colors);
    case SysSection::Interface:
        return InterfaceRows(tables, settings, colors);
    case SysSection::Route:
        return RouteRows(tables, settings, colors);
    case SysSection::Arp:
        return ArpRows(tables, colors);
    }
    // Reached only by a value outside the five sections, which gives no rows.
    return {};
}

} // namespace corvale
