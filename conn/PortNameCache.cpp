/*
 * Keeps each service name after its first look-up.
 */
#include "conn/PortNameCache.h"

#include "conn/AddressText.h"

namespace corvale {

const std::string& PortNameCache::Name(uint16_t hostPort, bool udp)
{
    // The low bit is the protocol: port 80 gives 160 for tcp, 161 for udp.
    const uint32_t key = uint32_t(hostPort) << 1 | (udp ? 1u : 0u);
    auto it = m_names.find(key);
    if (it == m_names.end())
        it = m_names.emplace(key, PortName(hostPort, ProtocolText(udp))).first;
    return it->second;
}

} // namespace corvale
