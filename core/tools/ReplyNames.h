// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"

#include <functional>
#include <string>

namespace corvale {

// A reverse look-up: the address's host name, empty when none is found.
using ReverseLookup = std::function<std::string(const IpAddress& addr)>;

// The ping target's name taken at Start: empty without DNS resolving, "Unavailable" when the
// look-up finds none.
std::string PingTargetName(const IpAddress& target, bool resolveNames, const ReverseLookup& lookup);

// How a view names the source of an answer. Ping names its target with the name taken at Start,
// even when a later look-up would differ; the tracer looks up every source (no target).
struct ReplyNaming
{
    bool resolveNames = false;
    const IpAddress* target = nullptr;
    std::string targetName;
};

// The host name column of an answer from source: empty without DNS resolving or when the look-up
// finds none.
std::string ReplyHostName(const IpAddress& source, const ReplyNaming& naming, const ReverseLookup& lookup);

// The reverse look-up through the system's resolver: the official name of the address's entry, of
// either family; empty when none names it.
std::string ResolverHostName(const IpAddress& addr);

} // namespace corvale
