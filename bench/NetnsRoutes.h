// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/NetnsFixture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvale::bench {

// Runs `ip -n NAME -batch` over the lines; false when ip failed.
bool IpBatch(const test::NetnsFixture& ns, const std::vector<std::string>& lines);

// The routes of a namespace, grown to a count: 10.B.b.0/24 and 2001:db8:B:b::/64 through the peer
// of a veth pair a0/b0 (10.1.0.1/24 and 2001:db8:1::1/64 on a0).
class NetnsRoutes
{
public:
    explicit NetnsRoutes(const test::NetnsFixture& ns) : m_ns(ns) {}

    bool Link();
    // Routes of each family, added in one batch.
    bool GrowTo(size_t count);
    size_t Count() const { return m_count; }

private:
    const test::NetnsFixture& m_ns;
    size_t m_count = 0;
};

} // namespace corvale::bench
