// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ReplyNames.h"

#include "core/conn/AddressText.h"

namespace corvale {
namespace {

// Chooses the host name shown for a ping target or an answer, calling the look-up it is handed
// only when names are wanted.
constexpr const char* kUnavailable = "Unavailable";

} // namespace

std::string PingTargetName(const IpAddress& target, bool resolveNames, const ReverseLookup& lookup)
{
    if (!resolveNames)
        return {};
    std::string name = lookup(target);
    return name.empty() ? kUnavailable : name;
}

std::string ReplyHostName(const IpAddress& source, const ReplyNaming& naming, const ReverseLookup& lookup)
{
    if (!naming.resolveNames)
        return {};
    // Comparing first spares a look-up per reply and keeps the name, even "Unavailable", the same
    // throughout.
    if (naming.target && source == *naming.target)
        return naming.targetName;
    return lookup(source);
}

std::string ResolverHostName(const IpAddress& addr)
{
    std::string name;
    return LookupHostName(addr, name) ? name : std::string();
}

} // namespace corvale
