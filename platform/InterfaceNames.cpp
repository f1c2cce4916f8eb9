// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InterfaceNames.h"

#include <charconv>
#include <net/if.h>

namespace corvale {

std::string InterfaceName(uint32_t index)
{
    char name[IF_NAMESIZE];
    if (index != 0 && if_indextoname(index, name) != nullptr)
        return name;
    return std::to_string(index);
}

uint32_t InterfaceIndex(const std::string& name)
{
    if (name.empty())
        return 0;
    // A real name is tried first, so an interface whose name is all digits wins over the index
    // those digits spell.
    if (const unsigned index = if_nametoindex(name.c_str()); index != 0)
        return index;
    uint32_t index = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, error] = std::from_chars(name.data(), end, index);
    if (error != std::errc() || ptr != end)
        return 0;
    // InterfaceName gives the digits back when no interface has the index, so "7" yields 7 only if
    // interface 7 has a name.
    return InterfaceName(index) != name ? index : 0;
}

} // namespace corvale
