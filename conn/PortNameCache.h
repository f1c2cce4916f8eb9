#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace corvale {

// Service names looked up once per port and protocol until Clear. Every look-up reads the services
// file, which for a busy server's table costs seconds; callers clear the cache once per table read,
// so a changed services file shows from the next read on.
class PortNameCache
{
public:
    // PortName of the host-order port for "tcp" or "udp".
    const std::string& Name(uint16_t hostPort, bool udp);
    void Clear() { m_names.clear(); }

private:
    std::unordered_map<uint32_t, std::string> m_names;
};

} // namespace corvale
