// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/TextFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvale {

class ServicesFile;
class ServicesTable;

// Service names for many ports: the services file's table (ServicesFile::System, read again only
// when the file changes), taken once and then asked without looking at the file again until Clear.
// Callers clear it once per table read, so a changed services file shows from the next read on.
class PortNameCache
{
public:
    PortNameCache();
    // With another services file than the system's (tests).
    explicit PortNameCache(ServicesFile& file);
    ~PortNameCache();

    // PortName of the host-order port for "tcp" or "udp".
    const std::string& Name(uint16_t hostPort, bool udp);
    // The same without keeping a text: a services name, or the number written into buffer. Valid
    // until the next Clear, or the next call with the same buffer.
    std::string_view Text(uint16_t hostPort, bool udp, char (&buffer)[kDecimalTextSize]);
    void Clear();

private:
    const std::string* ServiceName(uint16_t hostPort, bool udp);

    ServicesFile& m_file;
    std::shared_ptr<const ServicesTable> m_services;     // null until the first look-up after Clear
    int m_protocol[2] = {-1, -1};                        // "tcp" and "udp" in the table
    std::unordered_map<uint16_t, std::string> m_numbers; // texts of ports without a name
};

} // namespace corvale
