// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/InterfaceNameCache.h"

namespace corvale {

// Appends an interface name to scoped IPv6 text, asking the name source only at the first look-up
// of an index and answering from the map until Clear.
const std::string& InterfaceNameCache::Name(uint32_t index)
{
    auto found = m_names.find(index);
    // Adding further names leaves returned references valid, as the map never moves its elements;
    // Clear ends them.
    if (found == m_names.end())
        found = m_names.emplace(index, m_source(index)).first;
    return found->second;
}

void InterfaceNameCache::Clear()
{
    m_names.clear();
}

void AppendScopedIp6(std::string& text, const Ip6Bytes& addr, uint32_t scopeId, InterfaceNameCache& names)
{
    char buffer[kIp6TextSize];
    text.append(buffer, Ip6Text(addr, buffer));
    if (scopeId == 0)
        return;
    text.push_back('%');
    text.append(names.Name(scopeId));
}

std::string ScopedIp6Text(const Ip6Bytes& addr, uint32_t scopeId, InterfaceNameCache& names)
{
    std::string text;
    AppendScopedIp6(text, addr, scopeId, names);
    return text;
}

} // namespace corvale
