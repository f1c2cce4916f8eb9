// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/PortNameCache.h"

#include "platform/ServicesFile.h"

namespace corvale {

// Gives the service name of a port, or its number as text where the table has none. Name and Text
// both ask ServiceName, which takes the table at the first look-up after Clear. Name keeps number
// texts in a map so that it can return a reference; Text writes into the caller's buffer.
PortNameCache::PortNameCache() : m_file(ServicesFile::System()) {}
PortNameCache::PortNameCache(ServicesFile& file) : m_file(file) {}
PortNameCache::~PortNameCache() = default;

void PortNameCache::Clear()
{
    m_services.reset();
    m_numbers.clear();
}

const std::string* PortNameCache::ServiceName(uint16_t hostPort, bool udp)
{
    if (!m_services) {
        m_services = m_file.Current();
        // The indexes belong to this table, so they are looked up again with each table taken.
        m_protocol[0] = m_services->ProtocolIndex("tcp");
        m_protocol[1] = m_services->ProtocolIndex("udp");
    }
    return m_services->Name(hostPort, m_protocol[udp ? 1 : 0]);
}

const std::string& PortNameCache::Name(uint16_t hostPort, bool udp)
{
    if (const std::string* name = ServiceName(hostPort, udp))
        return *name;
    // The port alone is the key, since its number reads the same for TCP and UDP.
    auto it = m_numbers.find(hostPort);
    if (it == m_numbers.end()) {
        char text[kDecimalTextSize];
        it = m_numbers.emplace(hostPort, std::string(text, DecimalText(hostPort, text))).first;
    }
    return it->second;
}

std::string_view PortNameCache::Text(uint16_t hostPort, bool udp, char (&buffer)[kDecimalTextSize])
{
    if (const std::string* name = ServiceName(hostPort, udp))
        return *name;
    return std::string_view(buffer, DecimalText(hostPort, buffer));
}

} // namespace corvale
