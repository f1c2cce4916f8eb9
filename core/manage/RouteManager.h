// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/ManageLog.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The metric field's range.
inline constexpr int kMinRouteMetric = 1;
inline constexpr int kMaxRouteMetric = 256;

// The route manager's fields as the user left them when a button was pressed.
struct RouteFields
{
    std::string destination;
    std::string mask;
    std::string gateway;
    std::string interface;
    uint32_t metric = kMinRouteMetric;
};

// The drop-down lists of the dialog: every destination of the routing tables (the gateway list
// offers the same texts), and every interface address; IPv4 first, each text once.
struct RouteLists
{
    std::vector<std::string> destinations;
    std::vector<std::string> gateways;
    std::vector<std::string> interfaces;
};

// What the route manager's buttons do: each field is checked before the system is asked for
// anything, and every outcome goes to the log. The destination's family decides the tables: an
// IPv6 route takes a prefix length as its mask and IPv6 gateway and interface addresses.
class RouteManager
{
public:
    RouteManager(IpHelper& ip, ManageLog& log) : m_ip(ip), m_log(log) {}

    // A failing read leaves its lists empty, without a message.
    RouteLists ReadLists();
    // Creates the route through the interface named by its address, or the one the system would
    // send to the destination through when the interface field is empty.
    void Add(const RouteFields& fields);
    // Deletes every route to the destination, through the gateway and on the interface where
    // those fields are filled in; mask and metric play no part.
    void Delete(const RouteFields& fields);

private:
    IpHelper& m_ip;
    ManageLog& m_log;
};

} // namespace corvale
