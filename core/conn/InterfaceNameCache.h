// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "platform/InterfaceNames.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace corvale {

// The interface names of scope ids (InterfaceName), each asked of the system once until Clear.
// Callers clear it once per table read or report, so a renamed interface shows from the next on.
class InterfaceNameCache
{
public:
    using Source = std::string (*)(uint32_t index);

    // With another name source than the system's (tests).
    explicit InterfaceNameCache(Source source = InterfaceName) : m_source(source) {}

    const std::string& Name(uint32_t index);
    void Clear();

private:
    Source m_source;
    std::unordered_map<uint32_t, std::string> m_names;
};

// The text form of a scoped IPv6 address: the compressed address, then "%" and the name of the
// interface for a non-zero scope id; the address alone for scope 0.
std::string ScopedIp6Text(const Ip6Bytes& addr, uint32_t scopeId, InterfaceNameCache& names);
// The same appended to text, for callers that keep one buffer.
void AppendScopedIp6(std::string& text, const Ip6Bytes& addr, uint32_t scopeId, InterfaceNameCache& names);

} // namespace corvale
