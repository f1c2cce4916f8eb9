#include "core/conn/ConnTypes.h"

namespace corvale {

bool KeysEqual(const ConnKey& a, const ConnKey& b)
{
    if (a.udp != b.udp || a.localAddr != b.localAddr || a.localPort != b.localPort)
        return false;
    if (a.udp)
        return true;
    return a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state;
}

} // namespace corvale
