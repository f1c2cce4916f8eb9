/*
 * Looks the name up afresh on each call; index 0 goes straight to "0".
 */
#include "platform/InterfaceNames.h"

#include <net/if.h>

namespace corvale {

std::string InterfaceName(uint32_t index)
{
    char name[IF_NAMESIZE];
    if (index != 0 && if_indextoname(index, name) != nullptr)
        return name;
    return std::to_string(index);
}

} // namespace corvale
