#include "core/conn/ConnTypes.h"

namespace corvale {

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

bool KeysEqual(const ConnKey& a, const ConnKey& b)
{
    if (a.udp != b.udp || a.localAddr != b.localAddr || a.localPort != b.localPort || a.family != b.family)
        return false;
    if (a.IsV6() && (a.localAddr6 != b.localAddr6 || a.scopeId != b.scopeId))
        return false;
    if (a.udp)
        return true;
    if (a.IsV6() && a.remoteAddr6 != b.remoteAddr6)
        return false;
    return a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state;
}

} // namespace corvale
