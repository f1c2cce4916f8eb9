// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/IpOracle.h"

#include "netns/IpJson.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvale::test {

namespace {

// Builds tables of links, addresses, routes and neighbours from what iproute2 prints for a
// namespace, with link speeds from sysfs. Each table function gets JSON through RunIp, turns its
// objects into rows with the small helpers and ends with SortLikeTheTable, so that tables can be
// compared row by row. The ok flag runs through the whole call chain and is only ever cleared, so
// the caller must set it to true first. Rows can also be printed as text, and moving counters
// checked against two bounds.
constexpr uint64_t kBitsPerMegabit = 1000000;

// `ip -n NAME -j ARGS...` as JSON: an array of objects (an empty one for no output).
Json RunIp(const NetnsFixture& ns, const std::vector<std::string>& args, bool& ok)
{
    std::vector<std::string> argv{"ip", "-n", ns.Name(), "-j"};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    const std::string out = NetnsFixture::Run(argv, &status);
    Json json;
    // ip can print nothing at all for an empty list, which ParseJson would refuse, so blank output
    // becomes an empty array.
    if (out.find_first_not_of(" \n") == std::string::npos) {
        json.kind = Json::Kind::Array;
    } else if (!ParseJson(out, json) || json.kind != Json::Kind::Array) {
        ok = false;
    }
    // A failed ip clears ok even when its output parsed; with blank output this is the only check
    // that notices.
    if (status != 0)
        ok = false;
    return json;
}

// Leaves addr alone on failure. An absent member reads as "" and so fails. The address stays in
// network byte order, as the rows hold it.
bool ParseIpv4(const std::string& text, uint32_t& addr)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    addr = parsed.s_addr;
    return true;
}

bool ParseIpv6(const std::string& text, uint8_t (&addr)[16])
{
    return inet_pton(AF_INET6, text.c_str(), addr) == 1;
}

// "default", "ADDRESS/PREFIX" or a host address alone.
template <class Parse, class Addr>
bool ParseDestination(const std::string& text, Addr& addr, uint32_t& prefix, uint32_t hostPrefix, Parse parse)
{
    // There is no address to parse here, so addr keeps the value the caller gave it.
    if (text == "default") {
        prefix = 0;
        return true;
    }
    const size_t slash = text.find('/');
    prefix =
        slash == std::string::npos ? hostPrefix : static_cast<uint32_t>(std::atoi(text.c_str() + slash + 1));
    return parse(text.substr(0, slash), addr);
}

// The mask in network byte order: 24 gives ~0u << 8, or 0xFFFFFF00, which is 255.255.255.0. Prefix
// 0 is handled apart because a shift by 32 bits is undefined.
uint32_t MaskOf(uint32_t prefix)
{
    return prefix == 0 ? 0 : htonl(prefix >= 32 ? 0xFFFFFFFFu : ~0u << (32 - prefix));
}

// "aa:bb:..." into at most max bytes; answers the address's whole length.
size_t ParseHardware(const std::string& text, uint8_t* out, size_t max)
{
    // Counts every group but stores only the first max, so the result can exceed max and callers
    // must clamp it. "02:00:5e" gives 3, an empty text 0.
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); ++length) {
        size_t end = text.find(':', pos);
        if (end == std::string::npos)
            end = text.size();
        if (length < max)
            out[length] =
                static_cast<uint8_t>(std::strtoul(text.substr(pos, end - pos).c_str(), nullptr, 16));
        pos = end + 1;
    }
    return length;
}

// Routes and neighbours name their link, while the rows hold its index. This is an ip run of its
// own, so links must not change before the list it serves is read: at() throws std::out_of_range
// for a name it lacks.
std::map<std::string, uint32_t> LinkIndexes(const NetnsFixture& ns, bool& ok)
{
    std::map<std::string, uint32_t> indexes;
    for (const Json& link : RunIp(ns, {"link", "show"}, ok).items)
        indexes[link["ifname"].text] = static_cast<uint32_t>(link["ifindex"].Number());
    return indexes;
}

uint32_t IfType(const std::string& linkType)
{
    static const std::map<std::string, uint32_t> types = {
        {"ether", 6},  {"loopback", 24}, {"ppp", 23},  {"slip", 28}, {"cslip", 28},
        {"slip6", 28}, {"cslip6", 28},   {"fddi", 15}, {"tr", 9},
    };
    const auto found = types.find(linkType);
    return found == types.end() ? 1 : found->second;
}

// The kernel calls a link of unknown state running exactly when it is up.
uint32_t OperStatus(const std::string& state, bool up)
{
    if (state == "UP")
        return 5;
    if (state == "DORMANT")
        return 3;
    if (state == "DOWN" || state == "LOWERLAYERDOWN")
        return 2;
    if (state == "NOTPRESENT")
        return 1;
    if (state == "UNKNOWN")
        return up ? 5 : 0;
    return 0;
}

// Sysfs gives megabits: "1000" becomes 1000000000. A failed read, 0 or a negative value such as -1
// gives 0, so it cannot wrap to a huge unsigned speed. The path is passed as $1, so sh does not
// read a link's name as part of the script.
uint64_t SysfsSpeed(const NetnsFixture& ns, const std::string& name)
{
    int status = 0;
    // A link without a speed answers EINVAL, which is no news here.
    const std::string out =
        ns.Exec({"sh", "-c", "cat \"$1\" 2>/dev/null", "sh", "/sys/class/net/" + name + "/speed"}, &status);
    const long long megabits = std::atoll(out.c_str());
    return status == 0 && megabits > 0 ? static_cast<uint64_t>(megabits) * kBitsPerMegabit : 0;
}

// Names that are not listed give 1. Callers pass "boot" for a route printed without a protocol,
// which gives 3 like "static" and "dhcp".
uint32_t RouteProto(const std::string& name)
{
    static const std::map<std::string, uint32_t> protocols = {
        {"kernel", 2}, {"boot", 3}, {"static", 3}, {"dhcp", 3},  {"redirect", 4},
        {"ra", 4},     {"rip", 8},  {"isis", 9},   {"ospf", 13}, {"bgp", 14},
    };
    const auto found = protocols.find(name);
    return found == protocols.end() ? 1 : found->second;
}

// The order decides when several states are present: PERMANENT wins, and NOARP counts only without
// one of the four in the loop. What is left, such as INCOMPLETE or FAILED, gives 2.
uint32_t NeighbourType(const Json& state)
{
    if (state.Contains("PERMANENT"))
        return 4;
    for (const char* dynamic : {"REACHABLE", "STALE", "DELAY", "PROBE"}) {
        if (state.Contains(dynamic))
            return 3;
    }
    if (state.Contains("NOARP"))
        return 1;
    return 2;
}

// A scope without a name is printed as a number, so other texts go through atoi: "100" gives 100,
// and a text that is no number gives 0, as "global" does.
uint32_t Scope(const std::string& name)
{
    static const std::map<std::string, uint32_t> scopes = {
        {"global", 0}, {"site", 200}, {"link", 253}, {"host", 254}, {"nowhere", 255}};
    const auto found = scopes.find(name);
    return found == scopes.end() ? static_cast<uint32_t>(std::atoi(name.c_str())) : found->second;
}

// The hops of a route: its nexthops list, or the route itself.
std::vector<const Json*> Hops(const Json& route)
{
    // The pointers go into route and are valid only as long as it lives.
    std::vector<const Json*> hops;
    for (const Json& hop : route["nexthops"].items)
        hops.push_back(&hop);
    if (hops.empty())
        hops.push_back(&route);
    return hops;
}

// A plain array in a tuple key would decay to a pointer and sort by its place in memory.
// std::array compares byte by byte from the first, the numeric order of an IPv6 address.
std::array<uint8_t, 16> Bytes(const uint8_t (&addr)[16])
{
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), addr, bytes.size());
    return bytes;
}

std::string Ipv4Text(uint32_t addr)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}

std::string Ipv6Text(const uint8_t (&addr)[16])
{
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, addr, text, sizeof text);
    return text;
}

// Prints the stated length but at most kMaxPhysAddrLen bytes, so too great a length shows without
// a read past them. Bytes 0a 1b with length 2 give "(2)0a:1b".
std::string HardwareText(const uint8_t* addr, uint32_t length)
{
    std::string text = "(" + std::to_string(length) + ")";
    for (uint32_t i = 0; i < std::min<uint32_t>(length, kMaxPhysAddrLen); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%s%02x", i ? ":" : "", addr[i]);
        text += byte;
    }
    return text;
}

// std::sort may put rows with equal keys in either order, so a key needs enough fields to tell the
// rows apart.
template <class Table, class Key> void SortBy(Table& table, Key key)
{
    std::sort(table.begin(), table.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

// ParseHardware may count more bytes than it stored, so the length is clamped here. Without an
// address the JSON value is null and row stays as it was.
template <class Row> void FillHardware(const Json& text, Row& row)
{
    if (text.kind == Json::Kind::String)
        row.dwPhysAddrLen = static_cast<uint32_t>(
            std::min<size_t>(ParseHardware(text.text, row.bPhysAddr, kMaxPhysAddrLen), kMaxPhysAddrLen));
}

// One body for both families: parse fills the address field, which differs between the row types.
// "nud all" is needed because ip leaves out entries in state NOARP by default.
template <class Table, class Parse>
Table Neighbours(const NetnsFixture& ns, const char* family, bool& ok, Parse parse)
{
    const auto indexes = LinkIndexes(ns, ok);
    Table table;
    for (const Json& entry : RunIp(ns, {family, "neigh", "show", "nud", "all"}, ok).items) {
        typename Table::value_type row;
        // parse stands before ok so that this row is filled even after an earlier one failed.
        ok = parse(entry["dst"].text, row) && ok;
        row.dwIndex = indexes.at(entry["dev"].text);
        FillHardware(entry["lladdr"], row);
        row.dwType = NeighbourType(entry["state"]);
        table.push_back(row);
    }
    SortLikeTheTable(table);
    return table;
}

} // namespace

MibIfTable IpLinks(const NetnsFixture& ns, bool& ok)
{
    MibIfTable table;
    for (const Json& link : RunIp(ns, {"-s", "-s", "link", "show"}, ok).items) {
        MibIfRow row;
        row.dwIndex = static_cast<uint32_t>(link["ifindex"].Number());
        row.description = link["ifname"].text;
        row.dwType = IfType(link["link_type"].text);
        row.dwMtu = static_cast<uint32_t>(link["mtu"].Number());
        const bool up = link["flags"].Contains("UP");
        row.dwAdminStatus = up ? 1 : 2;
        row.dwOperStatus = OperStatus(link["operstate"].text, up);
        row.speed = up ? SysfsSpeed(ns, row.description) : 0;
        // Loopback has the address 00:00:00:00:00:00: this sets the length to 6 and the check
        // below brings it back to 0, so the order matters.
        FillHardware(link["address"], row);
        // A hardware address of zeros is none.
        if (std::all_of(row.bPhysAddr, row.bPhysAddr + row.dwPhysAddrLen, [](uint8_t b) { return b == 0; }))
            row.dwPhysAddrLen = 0;
        row.outQLen = link["txqlen"].Number();
        const Json& rx = link["stats64"]["rx"];
        const Json& tx = link["stats64"]["tx"];
        row.inOctets = rx["bytes"].Number();
        row.inNUcastPkts = rx["multicast"].Number();
        // The received packets include the multicast ones, so these are taken out: 10 packets with
        // 3 multicast give 7. inNUcastPkts must be set first.
        row.inUcastPkts = rx["packets"].Number() - row.inNUcastPkts;
        row.inDiscards = rx["dropped"].Number();
        row.inErrors = rx["errors"].Number();
        row.inUnknownProtos = rx["nohandler"].Number(); // printed only when not 0
        row.outOctets = tx["bytes"].Number();
        // ip has no multicast count for sent packets, so all of them go here and outNUcastPkts is
        // left alone.
        row.outUcastPkts = tx["packets"].Number();
        row.outDiscards = tx["dropped"].Number();
        row.outErrors = tx["errors"].Number();
        // Without this, a link with no statistics would pass as one whose counters are 0.
        ok = ok && link.Has("stats64");
        table.push_back(row);
    }
    SortLikeTheTable(table);
    return table;
}

MibIpAddrTable IpAddresses(const NetnsFixture& ns, bool& ok)
{
    MibIpAddrTable table;
    for (const Json& link : RunIp(ns, {"-4", "addr", "show"}, ok).items) {
        for (const Json& info : link["addr_info"].items) {
            MibIpAddrRow row;
            ok = info["family"].text == "inet" && ParseIpv4(info["local"].text, row.dwAddr) && ok;
            row.dwIndex = static_cast<uint32_t>(link["ifindex"].Number());
            row.dwMask = MaskOf(static_cast<uint32_t>(info["prefixlen"].Number()));
            // Only a flag for whether ip shows a broadcast address, not the address.
            row.dwBCastAddr = info.Has("broadcast") ? 1 : 0;
            row.dwReasmSize = 65535;
            table.push_back(row);
        }
    }
    SortLikeTheTable(table);
    return table;
}

MibIpAddr6Table IpAddresses6(const NetnsFixture& ns, bool& ok)
{
    MibIpAddr6Table table;
    for (const Json& link : RunIp(ns, {"-6", "addr", "show"}, ok).items) {
        for (const Json& info : link["addr_info"].items) {
            MibIpAddr6Row row;
            ok = info["family"].text == "inet6" && ParseIpv6(info["local"].text, row.addr) && ok;
            row.dwIndex = static_cast<uint32_t>(link["ifindex"].Number());
            row.prefixLength = static_cast<uint32_t>(info["prefixlen"].Number());
            row.scope = Scope(info["scope"].text);
            table.push_back(row);
        }
    }
    SortLikeTheTable(table);
    return table;
}

// A route with two nexthops gives two rows: destination, metric and protocol come from the route,
// gateway and link from the hop. Only the main table is read.
MibIpForwardTable IpRoutes(const NetnsFixture& ns, bool& ok)
{
    const auto indexes = LinkIndexes(ns, ok);
    MibIpForwardTable table;
    for (const Json& route : RunIp(ns, {"-4", "route", "show", "table", "main"}, ok).items) {
        // ip leaves out the type of a plain unicast route, so an absent one counts as unicast.
        const bool unicast = !route.Has("type") || route["type"].text == "unicast";
        for (const Json* hop : Hops(route)) {
            MibIpForwardRow row;
            uint32_t prefix = 0;
            ok = ParseDestination(route["dst"].text, row.dwForwardDest, prefix, 32, ParseIpv4) && ok;
            row.dwForwardMask = MaskOf(prefix);
            // ip prints tos in hex, so base 16 is needed: "0x10" gives 16. An absent tos reads as
            // "" and gives 0.
            row.dwForwardPolicy = static_cast<uint32_t>(std::strtoul(route["tos"].text.c_str(), nullptr, 16));
            const bool viaGateway = (*hop).Has("gateway");
            if (viaGateway)
                ok = ParseIpv4((*hop)["gateway"].text, row.dwForwardNextHop) && ok;
            // A route such as a blackhole may name no link, and at() would throw for the empty
            // name.
            if ((*hop).Has("dev"))
                row.dwForwardIfIndex = indexes.at((*hop)["dev"].text);
            // A type other than unicast wins over the gateway: a blackhole gives 1, a route
            // through a gateway 4, one straight onto a link 3.
            row.dwForwardType = !unicast ? 1 : viaGateway ? 4 : 3;
            row.dwForwardProto = RouteProto(route.Has("protocol") ? route["protocol"].text : "boot");
            row.dwForwardMetric1 = static_cast<uint32_t>(route["metric"].Number());
            table.push_back(row);
        }
    }
    SortLikeTheTable(table);
    return table;
}

// Works as IpRoutes does, but keeps the prefix as a length instead of a mask; an address without a
// slash, such as "fd00::5", gets 128.
MibIpForward6Table IpRoutes6(const NetnsFixture& ns, bool& ok)
{
    const auto indexes = LinkIndexes(ns, ok);
    MibIpForward6Table table;
    for (const Json& route : RunIp(ns, {"-6", "route", "show", "table", "main"}, ok).items) {
        const bool unicast = !route.Has("type") || route["type"].text == "unicast";
        for (const Json* hop : Hops(route)) {
            MibIpForward6Row row;
            ok = ParseDestination(route["dst"].text, row.dest, row.prefixLength, 128, ParseIpv6) && ok;
            const bool viaGateway = (*hop).Has("gateway");
            if (viaGateway)
                ok = ParseIpv6((*hop)["gateway"].text, row.nextHop) && ok;
            if ((*hop).Has("dev"))
                row.ifIndex = indexes.at((*hop)["dev"].text);
            row.type = !unicast ? 1 : viaGateway ? 4 : 3;
            row.proto = RouteProto(route.Has("protocol") ? route["protocol"].text : "boot");
            row.metric = static_cast<uint32_t>(route["metric"].Number());
            table.push_back(row);
        }
    }
    SortLikeTheTable(table);
    return table;
}

MibIpNetTable IpNeighbours(const NetnsFixture& ns, bool& ok)
{
    return Neighbours<MibIpNetTable>(
        ns, "-4", ok, [](const std::string& text, MibIpNetRow& row) { return ParseIpv4(text, row.dwAddr); });
}

MibIpNet6Table IpNeighbours6(const NetnsFixture& ns, bool& ok)
{
    return Neighbours<MibIpNet6Table>(
        ns, "-6", ok, [](const std::string& text, MibIpNet6Row& row) { return ParseIpv6(text, row.addr); });
}

void SortLikeTheTable(MibIfTable& table)
{
    SortBy(table, [](const MibIfRow& r) { return r.dwIndex; });
}
void SortLikeTheTable(MibIpAddrTable& table)
{
    SortBy(table, [](const MibIpAddrRow& r) { return std::tuple(ntohl(r.dwAddr), r.dwIndex); });
}
void SortLikeTheTable(MibIpAddr6Table& table)
{
    SortBy(table, [](const MibIpAddr6Row& r) { return std::tuple(Bytes(r.addr), r.dwIndex); });
}
// Routes can share a destination, so the other fields break the tie; the hops of one multipath
// route differ only in next hop or link.
void SortLikeTheTable(MibIpForwardTable& table)
{
    SortBy(table, [](const MibIpForwardRow& r) {
        return std::tuple(ntohl(r.dwForwardDest), ntohl(r.dwForwardMask), ntohl(r.dwForwardNextHop),
                          r.dwForwardIfIndex, r.dwForwardMetric1);
    });
}
void SortLikeTheTable(MibIpForward6Table& table)
{
    SortBy(table, [](const MibIpForward6Row& r) {
        return std::tuple(Bytes(r.dest), r.prefixLength, Bytes(r.nextHop), r.ifIndex, r.metric);
    });
}
void SortLikeTheTable(MibIpNetTable& table)
{
    SortBy(table, [](const MibIpNetRow& r) { return std::tuple(ntohl(r.dwAddr), r.dwIndex); });
}
void SortLikeTheTable(MibIpNet6Table& table)
{
    SortBy(table, [](const MibIpNet6Row& r) { return std::tuple(Bytes(r.addr), r.dwIndex); });
}

// Leaves the counters out, so two readings of a link can give the same text while traffic flows;
// Counters prints those.
std::string Text(const MibIfRow& r)
{
    return std::to_string(r.dwIndex) + " " + r.description + " type " + std::to_string(r.dwType) + " mtu " +
           std::to_string(r.dwMtu) + " speed " + std::to_string(r.speed) + " hw " +
           HardwareText(r.bPhysAddr, r.dwPhysAddrLen) + " admin " + std::to_string(r.dwAdminStatus) +
           " oper " + std::to_string(r.dwOperStatus) + " qlen " + std::to_string(r.outQLen);
}

std::string Counters(const MibIfRow& r)
{
    std::string text = r.description + " in";
    for (uint64_t value :
         {r.inOctets, r.inUcastPkts, r.inNUcastPkts, r.inDiscards, r.inErrors, r.inUnknownProtos})
        text += " " + std::to_string(value);
    text += " out";
    for (uint64_t value : {r.outOctets, r.outUcastPkts, r.outNUcastPkts, r.outDiscards, r.outErrors})
        text += " " + std::to_string(value);
    return text;
}

std::string Text(const MibIpAddrRow& r)
{
    return Ipv4Text(r.dwAddr) + " mask " + Ipv4Text(r.dwMask) + " if " + std::to_string(r.dwIndex) +
           " bcast " + std::to_string(r.dwBCastAddr) + " reasm " + std::to_string(r.dwReasmSize);
}

std::string Text(const MibIpAddr6Row& r)
{
    return Ipv6Text(r.addr) + "/" + std::to_string(r.prefixLength) + " if " + std::to_string(r.dwIndex) +
           " scope " + std::to_string(r.scope);
}

// Also prints age and next hop AS, which IpRoutes does not set.
std::string Text(const MibIpForwardRow& r)
{
    return Ipv4Text(r.dwForwardDest) + " mask " + Ipv4Text(r.dwForwardMask) + " via " +
           Ipv4Text(r.dwForwardNextHop) + " if " + std::to_string(r.dwForwardIfIndex) + " type " +
           std::to_string(r.dwForwardType) + " proto " + std::to_string(r.dwForwardProto) + " metric " +
           std::to_string(r.dwForwardMetric1) + " policy " + std::to_string(r.dwForwardPolicy) + " age " +
           std::to_string(r.dwForwardAge) + " as " + std::to_string(r.dwForwardNextHopAS);
}

std::string Text(const MibIpForward6Row& r)
{
    return Ipv6Text(r.dest) + "/" + std::to_string(r.prefixLength) + " via " + Ipv6Text(r.nextHop) + " if " +
           std::to_string(r.ifIndex) + " type " + std::to_string(r.type) + " proto " +
           std::to_string(r.proto) + " metric " + std::to_string(r.metric);
}

std::string Text(const MibIpNetRow& r)
{
    return Ipv4Text(r.dwAddr) + " if " + std::to_string(r.dwIndex) + " hw " +
           HardwareText(r.bPhysAddr, r.dwPhysAddrLen) + " type " + std::to_string(r.dwType);
}

std::string Text(const MibIpNet6Row& r)
{
    return Ipv6Text(r.addr) + " if " + std::to_string(r.dwIndex) + " hw " +
           HardwareText(r.bPhysAddr, r.dwPhysAddrLen) + " type " + std::to_string(r.dwType);
}

// before and after must be readings of the same link taken around row, as the index is not
// compared. The bounds are inclusive, so an idle counter passes: 10, 10, 10 and 10, 12, 15 are
// fine, while 10, 9, 15 gives false.
bool CountersBetween(const MibIfRow& before, const MibIfRow& row, const MibIfRow& after)
{
    const auto fields = [](const MibIfRow& r) {
        return std::array<uint64_t, 11>{r.inOctets,      r.inUcastPkts,     r.inNUcastPkts, r.inDiscards,
                                        r.inErrors,      r.inUnknownProtos, r.outOctets,    r.outUcastPkts,
                                        r.outNUcastPkts, r.outDiscards,     r.outErrors};
    };
    const auto low = fields(before);
    const auto mid = fields(row);
    const auto high = fields(after);
    for (size_t i = 0; i < mid.size(); ++i) {
        if (mid[i] < low[i] || mid[i] > high[i])
            return false;
    }
    return true;
}

} // namespace corvale::test
