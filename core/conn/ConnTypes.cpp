// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnTypes.h"

namespace corvale {

// Picks the address fields that belong to a key's family. ClearRemote zeroes those of both
// families, so it needs no such choice.
IpAddress KeyLocalAddress(const ConnKey& key)
{
    return key.IsV6() ? IpAddress::V6(key.localAddr6) : IpAddress::V4(key.localAddr);
}

IpAddress KeyRemoteAddress(const ConnKey& key)
{
    return key.IsV6() ? IpAddress::V6(key.remoteAddr6) : IpAddress::V4(key.remoteAddr);
}

void ClearRemote(ConnKey& key)
{
    key.remoteAddr = 0;
    key.remotePort = 0;
    key.remoteAddr6 = Ip6Bytes{};
}

} // namespace corvale
