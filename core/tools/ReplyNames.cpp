#include "core/tools/ReplyNames.h"

#include "platform/Resolver.h"

namespace corvale {
namespace {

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
    if (naming.target && source == *naming.target)
        return naming.targetName;
    return lookup(source);
}

std::string ResolverHostName(const IpAddress& addr)
{
    std::string name;
    const bool found =
        addr.IsV6() ? LookupHostByAddress(addr.bytes, name) : LookupHostByAddress(addr.V4Value(), name);
    return found ? name : std::string();
}

} // namespace corvale
