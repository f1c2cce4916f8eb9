// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/IcmpTarget.h"

#include "core/conn/AddressText.h"
#include "platform/InterfaceNames.h"

namespace corvale {

// Splits the text at the first "%": without one it goes to ResolveAddress with scope 0, otherwise
// an IPv6 literal and a known interface are both required, and target stays untouched if either
// fails.
bool ResolveToolTarget(const std::string& text, IcmpTarget& target)
{
    const size_t zone = text.find('%');
    if (zone == std::string::npos) {
        target.scopeId = 0;
        return ResolveAddress(text, target.address);
    }
    Ip6Bytes bytes;
    if (!ParseIp6(std::string_view(text).substr(0, zone), bytes))
        return false;
    const uint32_t index = InterfaceIndex(text.substr(zone + 1));
    if (index == 0)
        return false;
    target.address = IpAddress::V6(bytes);
    target.scopeId = index;
    return true;
}

} // namespace corvale
