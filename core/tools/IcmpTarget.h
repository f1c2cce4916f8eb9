// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"

#include <cstdint>
#include <string>

namespace corvale {

// Where a ping or tracer run sends its requests: an address of either family and, for a scoped
// IPv6 address (link-local), the interface that reaches it.
struct IcmpTarget
{
    IpAddress address;
    uint32_t scopeId = 0;

    bool operator==(const IcmpTarget&) const = default;
};

// The host text a user typed or another view sent: an IPv4 or IPv6 literal (IPv6 with an optional
// "%interface" zone, by name or index), else a host name looked up through the resolver. False when
// nothing answers, or the zone names no interface.
bool ResolveToolTarget(const std::string& text, IcmpTarget& target);

} // namespace corvale
