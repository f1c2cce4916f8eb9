// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/SsTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corvale::test {

namespace {

// Turns the lines ss prints inside a namespace into rows of the connection tables. One line reader
// runs ss, maps the state name to its number and hands both endpoint texts to a callback. Above
// it, one reader keeps the rows that carry IPv4 and drops the rest, while the other tries each row
// as IPv4 first and then as IPv6. The functions outside the unnamed namespace choose the ss flags
// and copy the fields their table holds. A read that fails part way leaves the rows already added
// in the table, so the result flag must be checked before the rows are used.
struct SsRow
{
    uint32_t state = 0;
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
};

// Runs ss -H<flags> and passes each row's state number and endpoint texts to add, which answers
// false for a line it cannot read; false then, or when ss failed.
template <class Add> bool ReadSsLines(const NetnsFixture& ns, const std::string& flags, Add&& add)
{
    int status = 0;
    const std::string output = ns.Exec({"ss", "-H" + flags}, &status);
    if (status != 0)
        return false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string state, recvQ, sendQ, local, remote;
        // The queue sizes are read just to reach the endpoints, and text after the fifth word is
        // ignored. A line with fewer than five words is skipped and does not fail the read.
        if (!(fields >> state >> recvQ >> sendQ >> local >> remote))
            continue;
        const uint32_t number = SsStateNumber(state);
        // An unknown state name ends the whole read, because a silently dropped socket would look
        // like a difference between the tables.
        if (number == 0 || !add(number, local, remote))
            return false;
    }
    return true;
}

// Runs ss -H<flags> and passes each row that carries IPv4 to add; false on any unreadable line.
template <class Add> bool ReadSs(const NetnsFixture& ns, const std::string& flags, Add&& add)
{
    return ReadSsLines(ns, flags, [&](uint32_t state, const std::string& local, const std::string& remote) {
        SsRow row;
        row.state = state;
        const bool localV4 = ParseSsEndpoint(local, row.localAddr, row.localPort);
        const bool remoteV4 = ParseSsEndpoint(remote, row.remoteAddr, row.remotePort);
        if (localV4 && remoteV4)
            add(row);
        // An endpoint that is not IPv4 drops the row but lets the read go on, since ss -6 also
        // lists plain IPv6 sockets.
        return true;
    });
}

// The namespace's interface indexes by name, from `ip -o link`.
std::vector<std::pair<std::string, uint32_t>> Interfaces(const NetnsFixture& ns)
{
    std::vector<std::pair<std::string, uint32_t>> interfaces;
    std::istringstream lines(ns.Exec({"ip", "-o", "link", "show"}));
    std::string line;
    while (std::getline(lines, line)) {
        // "7: veth0@if8: <BROADCAST,...": the name ends at ':' or at '@' before the peer's index.
        std::istringstream fields(line);
        std::string index, name;
        if (!(fields >> index >> name))
            continue;
        // "lo:" has no '@', so find gives npos and the ':' at 2 decides; in "veth0@if8:" the '@'
        // at 5 comes before the ':' at 9.
        name = name.substr(0, std::min(name.find('@'), name.rfind(':')));
        // strtoul stops at the colon, so "7:" gives 7.
        interfaces.emplace_back(name, static_cast<uint32_t>(std::strtoul(index.c_str(), nullptr, 10)));
    }
    return interfaces;
}

// Runs ss -H<flags> and passes each row to add4 when it carries IPv4, to add6 when it is a pure
// IPv6 row; false on any unreadable line or an interface name that the namespace does not have.
template <class Add4, class Add6>
bool ReadSsBoth(const NetnsFixture& ns, const std::string& flags, Add4&& add4, Add6&& add6)
{
    // Listed once, before ss runs. A name that ss prints for an interface created after this point
    // is not found and fails the read.
    const auto interfaces = Interfaces(ns);
    return ReadSsLines(ns, flags, [&](uint32_t state, const std::string& local, const std::string& remote) {
        SsRow row;
        row.state = state;
        // IPv4 has to be tried first: the IPv6 parser accepts "*" too and would take the
        // dual-stack wildcard rows. Both ends must pass, so a row with "*" at just one end can
        // still become an IPv6 row.
        if (ParseSsEndpoint(local, row.localAddr, row.localPort) &&
            ParseSsEndpoint(remote, row.remoteAddr, row.remotePort)) {
            add4(row);
            return true;
        }
        MibTcp6Row row6;
        row6.dwState = state;
        std::string ifname, remoteIfname;
        if (!ParseSsEndpoint6(local, row6.ucLocalAddr, ifname, row6.dwLocalPort) ||
            !ParseSsEndpoint6(remote, row6.ucRemoteAddr, remoteIfname, row6.dwRemotePort))
            return false;
        if (!ifname.empty()) {
            const auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                            [&](const auto& entry) { return entry.first == ifname; });
            if (found == interfaces.end())
                return false;
            row6.dwLocalScopeId = row6.dwRemoteScopeId = found->second;
        }
        add6(row6);
        return true;
    });
}

} // namespace

InterfaceNames NamespaceInterfaceNames(const NetnsFixture& ns)
{
    InterfaceNames names;
    for (const auto& [name, index] : Interfaces(ns))
        names[index] = name;
    return names;
}

uint32_t SsStateNumber(std::string_view name)
{
    // UNCONN is what ss prints for an unconnected UDP socket. It needs an entry although the UDP
    // tables drop the state, since an unknown name would end the read.
    static constexpr std::pair<std::string_view, uint32_t> kStates[] = {
        {"UNCONN", MIB_TCP_STATE_CLOSED},        {"LISTEN", MIB_TCP_STATE_LISTEN},
        {"SYN-SENT", MIB_TCP_STATE_SYN_SENT},    {"SYN-RECV", MIB_TCP_STATE_SYN_RCVD},
        {"ESTAB", MIB_TCP_STATE_ESTAB},          {"FIN-WAIT-1", MIB_TCP_STATE_FIN_WAIT1},
        {"FIN-WAIT-2", MIB_TCP_STATE_FIN_WAIT2}, {"CLOSE-WAIT", MIB_TCP_STATE_CLOSE_WAIT},
        {"CLOSING", MIB_TCP_STATE_CLOSING},      {"LAST-ACK", MIB_TCP_STATE_LAST_ACK},
        {"TIME-WAIT", MIB_TCP_STATE_TIME_WAIT},
    };
    for (const auto& [text, number] : kStates) {
        if (text == name)
            return number;
    }
    return 0;
}

namespace {

// Splits "host:port" as ss prints it; the port "*" is 0, a port is kept in network order.
bool SplitSsEndpoint(std::string_view text, std::string_view& host, uint32_t& port)
{
    // The last colon is the separator, as IPv6 addresses contain colons themselves: "[::1]:631"
    // splits into "[::1]" and "631".
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    if (portText == "*") {
        port = 0;
    } else {
        uint16_t value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The port must be used up to its end and fit 16 bits: "80x" stops early, and "65536" and
        // an empty port give an error code.
        if (ec != std::errc() || end != portText.data() + portText.size())
            return false;
        port = htons(value);
    }
    return true;
}

} // namespace

bool ParseSsEndpoint(std::string_view text, uint32_t& addr, uint32_t& port)
{
    std::string_view host;
    if (!SplitSsEndpoint(text, host, port))
        return false;
    if (const size_t percent = host.find('%'); percent != std::string_view::npos)
        host = host.substr(0, percent);
    if (host == "*") {
        addr = 0;
        return true;
    }
    constexpr std::string_view kMapped = "[::ffff:";
    if (host.starts_with(kMapped) && host.ends_with(']'))
        host = host.substr(kMapped.size(), host.size() - kMapped.size() - 1);
    in_addr v4{};
    // inet_pton needs a terminated string, which a view into the line is not. On failure port has
    // already been written, so the outputs count only when the result is true.
    if (inet_pton(AF_INET, std::string(host).c_str(), &v4) != 1)
        return false;
    addr = v4.s_addr;
    return true;
}

bool ParseSsEndpoint6(std::string_view text, uint8_t (&addr)[16], std::string& ifname, uint32_t& port)
{
    std::string_view host;
    if (!SplitSsEndpoint(text, host, port))
        return false;
    ifname.clear();
    if (const size_t percent = host.find('%'); percent != std::string_view::npos) {
        // ss puts the name after the bracket, so "[fe80::1]%eth0" leaves "[fe80::1]" for the
        // bracket check below.
        ifname = host.substr(percent + 1);
        host = host.substr(0, percent);
    }
    if (host == "*") {
        std::memset(addr, 0, sizeof addr);
        return true;
    }
    if (!host.starts_with('[') || !host.ends_with(']'))
        return false;
    return inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), addr) == 1;
}

bool SsTcpTables(const NetnsFixture& ns, MibTcpTable& table, MibTcp6Table& table6)
{
    table.clear();
    table6.clear();
    // The n flag matters: without it ss may print service names, which the port parser rejects.
    return ReadSsBoth(
        ns, "tan",
        [&](const SsRow& r) {
            table.push_back({r.state, r.localAddr, r.localPort, r.remoteAddr, r.remotePort});
        },
        [&](const MibTcp6Row& r) { table6.push_back(r); });
}

bool SsUdpTables(const NetnsFixture& ns, MibUdpTable& table, MibUdp6Table& table6)
{
    table.clear();
    table6.clear();
    return ReadSsBoth(
        ns, "uan",
        [&](const SsRow& r) {
            table.push_back({r.localAddr, r.localPort});
        },
        [&](const MibTcp6Row& r) {
            // A UDP row has no remote end or state, so a connected socket is listed by its local
            // end alone.
            MibUdp6Row row;
            std::memcpy(row.ucLocalAddr, r.ucLocalAddr, sizeof row.ucLocalAddr);
            row.dwLocalScopeId = r.dwLocalScopeId;
            row.dwLocalPort = r.dwLocalPort;
            table6.push_back(row);
        });
}

MibTcpTable SsTcpTable(const NetnsFixture& ns, bool& ok)
{
    MibTcpTable table;
    const auto add = [&table](const SsRow& r) {
        table.push_back({r.state, r.localAddr, r.localPort, r.remoteAddr, r.remotePort});
    };
    // IPv4 sockets come first, then the mapped ones. The second run is left out when the first
    // fails.
    ok = ReadSs(ns, "tan4", add) && ReadSs(ns, "tan6", add);
    return table;
}

MibUdpTable SsUdpTable(const NetnsFixture& ns, bool& ok)
{
    MibUdpTable table;
    const auto add = [&table](const SsRow& r) { table.push_back({r.localAddr, r.localPort}); };
    ok = ReadSs(ns, "uan4", add) && ReadSs(ns, "uan6", add);
    return table;
}

} // namespace corvale::test
