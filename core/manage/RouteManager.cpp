// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/RouteManager.h"

#include "core/conn/AddressText.h"
#include "core/manage/ManageFields.h"
#include "core/manage/ManageTables.h"
#include "core/manage/ManageTexts.h"

#include <cstring>
#include <optional>

namespace corvale {

namespace {

using namespace manage_text;

// The protocol of routes made by the user ("network management").
constexpr uint32_t kProtoNetMgmt = 3;

// One route of either family with the row it was read from, which a deletion hands back whole.
struct Route
{
    IpAddress dest;
    IpAddress nextHop;
    uint32_t ifIndex = 0;
    MibIpForwardRow row4;
    MibIpForward6Row row6;
};

// The fields of Add once they have been read.
struct CheckedRoute
{
    IpAddress dest;
    uint32_t mask4 = 0; // IPv4: the mask as typed
    uint32_t prefix = 0;
    IpAddress gateway;
};

int ReadRoutes(IpHelper& ip, IpFamily family, std::vector<Route>& routes)
{
    routes.clear();
    if (family == IpFamily::V4) {
        MibIpForwardTable table;
        const int result = ip.GetIpForwardTable(table, true);
        if (result != 0)
            return result;
        for (const MibIpForwardRow& row : table) {
            Route& route = routes.emplace_back();
            route.dest = IpAddress::V4(row.dwForwardDest);
            route.nextHop = IpAddress::V4(row.dwForwardNextHop);
            route.ifIndex = row.dwForwardIfIndex;
            route.row4 = row;
        }
        return 0;
    }
    MibIpForward6Table table;
    const int result = ip.GetIpForward6Table(table, true);
    if (result != 0)
        return result;
    for (const MibIpForward6Row& row : table) {
        Route& route = routes.emplace_back();
        route.dest = IpAddress::V6(row.dest);
        route.nextHop = IpAddress::V6(row.nextHop);
        route.ifIndex = row.ifIndex;
        route.row6 = row;
    }
    return 0;
}

int DeleteRoute(IpHelper& ip, const Route& route)
{
    return route.dest.IsV6() ? ip.DeleteIpForward6Entry(route.row6) : ip.DeleteIpForwardEntry(route.row4);
}

int SetRoute(IpHelper& ip, const CheckedRoute& checked, uint32_t ifIndex, uint32_t metric)
{
    if (checked.dest.IsV6()) {
        MibIpForward6Row row;
        std::memcpy(row.dest, checked.dest.bytes.data(), sizeof row.dest);
        row.prefixLength = checked.prefix;
        std::memcpy(row.nextHop, checked.gateway.bytes.data(), sizeof row.nextHop);
        row.ifIndex = ifIndex;
        row.proto = kProtoNetMgmt;
        row.metric = metric;
        return ip.SetIpForward6Entry(row);
    }
    MibIpForwardRow row;
    row.dwForwardDest = checked.dest.V4Value();
    row.dwForwardMask = checked.mask4;
    row.dwForwardNextHop = checked.gateway.V4Value();
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardProto = kProtoNetMgmt;
    row.dwForwardMetric1 = metric;
    return ip.SetIpForwardEntry(row);
}

// An address field of the destination's family.
bool ParseFamilyAddress(const std::string& text, IpFamily family, IpAddress& addr)
{
    return ParseFieldAddress(text, addr) && addr.family == family;
}

// The interface whose address the field names; logs why when there is none.
bool FindInterface(IpHelper& ip, ManageLog& log, const std::string& text, IpFamily family,
                   InterfaceAddress& found)
{
    IpAddress addr;
    const bool parsed = ParseFamilyAddress(text, family, addr);
    if (parsed) {
        std::vector<InterfaceAddress> rows;
        if (const int result = ReadInterfaceAddresses(ip, family, rows); result != 0) {
            log.LogMessage(kNoAddressTable, result);
            return false;
        }
        if (const InterfaceAddress* row = FindInterfaceAddress(rows, addr)) {
            found = *row;
            return true;
        }
    }
    log.LogMessage(FillText(kNoInterface, {text}), kNoCode);
    return false;
}

bool CheckInput(const RouteFields& fields, ManageLog& log, CheckedRoute& checked)
{
    if (!ParseFieldAddress(fields.destination, checked.dest)) {
        log.LogMessage(kBadDestination, kNoCode);
        return false;
    }
    const bool maskRead = checked.dest.IsV6() ? ParseFieldPrefix6(fields.mask, checked.prefix)
                                              : ParseFieldMask4(fields.mask, checked.mask4);
    if (!maskRead) {
        log.LogMessage(kBadMask, kNoCode);
        return false;
    }
    if (!ParseFamilyAddress(fields.gateway, checked.dest.family, checked.gateway)) {
        log.LogMessage(kBadGateway, kNoCode);
        return false;
    }
    return true;
}

// The kernel keeps a prefix: an IPv4 mask must be contiguous, and no destination bit may stand
// past it.
bool MaskFits(CheckedRoute& checked)
{
    if (!checked.dest.IsV6() && !MaskPrefix4(checked.mask4, checked.prefix))
        return false;
    return FitsPrefix(checked.dest, checked.prefix);
}

// A link-local next hop is on the link of whichever interface the route takes.
bool GatewayOnInterface(const IpAddress& gateway, const InterfaceAddress& interface)
{
    if (gateway.IsV6() && IsLinkLocal6(gateway.bytes))
        return true;
    return SamePrefix(gateway, interface.addr, interface.prefix);
}

} // namespace

RouteLists RouteManager::ReadLists()
{
    UniqueTexts destinations;
    for (IpFamily family : {IpFamily::V4, IpFamily::V6}) {
        std::vector<Route> routes;
        if (ReadRoutes(m_ip, family, routes) != 0)
            continue;
        for (const Route& route : routes)
            destinations.Add(AddressText(route.dest));
    }
    UniqueTexts interfaces;
    AddInterfaceTexts(m_ip, interfaces);
    RouteLists lists;
    lists.destinations = destinations.Texts();
    lists.gateways = destinations.Texts();
    lists.interfaces = interfaces.Texts();
    return lists;
}

void RouteManager::Add(const RouteFields& fields)
{
    CheckedRoute checked;
    if (!CheckInput(fields, m_log, checked))
        return;
    if (!MaskFits(checked)) {
        m_log.LogMessage(kInvalidMask + fields.mask, kNoCode);
        return;
    }
    uint32_t ifIndex = 0;
    if (fields.interface.empty()) {
        if (const int result = BestInterface(m_ip, checked.dest, ifIndex); result != 0) {
            m_log.LogMessage(kNoBestInterface, result);
            return;
        }
    } else {
        InterfaceAddress interface;
        if (!FindInterface(m_ip, m_log, fields.interface, checked.dest.family, interface))
            return;
        if (!GatewayOnInterface(checked.gateway, interface)) {
            m_log.LogMessage(FillText(kNotSameSubnet, {fields.gateway, fields.interface}), kNoCode);
            return;
        }
        ifIndex = interface.index;
    }
    const uint32_t metric = fields.metric == 0 ? kMinRouteMetric : fields.metric;
    m_log.LogMessage(kRouteAdded, SetRoute(m_ip, checked, ifIndex, metric));
}

void RouteManager::Delete(const RouteFields& fields)
{
    IpAddress dest;
    if (!ParseFieldAddress(fields.destination, dest)) {
        m_log.LogMessage(kBadDestination, kNoCode);
        return;
    }
    // An empty field matches any; a filled one must say what it means.
    std::optional<IpAddress> nextHop;
    if (!fields.gateway.empty()) {
        IpAddress gateway;
        if (!ParseFamilyAddress(fields.gateway, dest.family, gateway)) {
            m_log.LogMessage(kBadGateway, kNoCode);
            return;
        }
        nextHop = gateway;
    }
    std::optional<uint32_t> ifIndex;
    if (!fields.interface.empty()) {
        InterfaceAddress interface;
        if (!FindInterface(m_ip, m_log, fields.interface, dest.family, interface))
            return;
        ifIndex = interface.index;
    }

    std::vector<Route> routes;
    if (const int result = ReadRoutes(m_ip, dest.family, routes); result == kNoDataError) {
        m_log.LogMessage(kNoRoutes, kNoCode);
    } else if (result != 0) {
        m_log.LogMessage(kRouteReadFailed, result);
        return;
    }
    bool deleted = false;
    for (const Route& route : routes) {
        if (route.dest != dest || (nextHop && route.nextHop != *nextHop) ||
            (ifIndex && route.ifIndex != *ifIndex))
            continue;
        if (const int result = DeleteRoute(m_ip, route); result != 0) {
            m_log.LogMessage(kRouteDeleteFailed, result);
            return;
        }
        m_log.LogMessage(FillHex(kRouteDeleted, route.ifIndex), kNoCode);
        deleted = true;
    }
    if (!deleted)
        m_log.LogMessage(kRouteNotFound, kNoCode);
}

} // namespace corvale
