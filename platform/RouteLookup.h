// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace corvale {

// The route that the kernel takes for a packet to an address, as `ip route get` asks for it.
struct RouteLookup
{
    uint32_t ifIndex = 0; // the interface the packet leaves by
    uint8_t type = 0;     // RTN_UNICAST, RTN_LOCAL, ...
    bool hasPrefSrc = false;
    uint8_t prefSrc[16] = {}; // the source address the route prefers (4 bytes for IPv4)
};

// Asks the kernel of the calling thread's namespace for its route to dest (4 bytes for AF_INET, 16
// for AF_INET6, network order), from src when given (nullptr: any) and out of interface oif when
// non-zero (a link-local address's scope). 0, or the kernel's reason why no packet could go there:
// ENETUNREACH without a route, EHOSTUNREACH, EACCES or EINVAL for routes that refuse or drop.
int LookUpRoute(uint8_t family, const void* dest, const void* src, uint32_t oif, RouteLookup& route);

} // namespace corvale
