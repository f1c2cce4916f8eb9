#include "netns/SsTable.h"

#include <arpa/inet.h>
#include <charconv>
#include <sstream>
#include <string>
#include <utility>

namespace corvale::test {

namespace {

struct SsRow
{
    uint32_t state = 0;
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
};

// Runs ss -H<flags> and passes each row that carries IPv4 to add; false on any unreadable line.
template <class Add> bool ReadSs(const NetnsFixture& ns, const std::string& flags, Add&& add)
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
        if (!(fields >> state >> recvQ >> sendQ >> local >> remote))
            continue;
        SsRow row;
        row.state = SsStateNumber(state);
        if (row.state == 0)
            return false;
        const bool localV4 = ParseSsEndpoint(local, row.localAddr, row.localPort);
        const bool remoteV4 = ParseSsEndpoint(remote, row.remoteAddr, row.remotePort);
        if (localV4 && remoteV4)
            add(row);
    }
    return true;
}

} // namespace

uint32_t SsStateNumber(std::string_view name)
{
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

bool ParseSsEndpoint(std::string_view text, uint32_t& addr, uint32_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    if (portText == "*") {
        port = 0;
    } else {
        uint16_t value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size())
            return false;
        port = htons(value);
    }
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
    if (inet_pton(AF_INET, std::string(host).c_str(), &v4) != 1)
        return false;
    addr = v4.s_addr;
    return true;
}

MibTcpTable SsTcpTable(const NetnsFixture& ns, bool& ok)
{
    MibTcpTable table;
    const auto add = [&table](const SsRow& r) {
        table.push_back({r.state, r.localAddr, r.localPort, r.remoteAddr, r.remotePort});
    };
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
