// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace corvale {

// How many rows the configuration tables of the calling thread's network namespace hold, counted
// from rtnetlink dumps whose messages are counted, never decoded into tables: every link, every
// IPv4 address, every next hop of the main table's IPv4 routes (a row each in the route table, one
// for a route without any). The kernel filters the routes by table itself
// where it can (strict checking, Linux 4.20 on), so other tables cost nothing. 0 or an errno value;
// EAGAIN when the kernel kept flagging a dump as changed while it was made.
struct ConfigCounts
{
    uint32_t links = 0;
    uint32_t ipv4Addresses = 0;
    uint32_t ipv4MainRoutes = 0;
};

int CountConfiguration(ConfigCounts& counts);

} // namespace corvale
