// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"

#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace corvale::test {

// Addresses in network order from their texts (a failed test when the text is none).
uint32_t Ipv4(const std::string& text);
std::array<uint8_t, 16> Ipv6(const std::string& text);

// The changes of the managers, made in a namespace of the test's own (ns) whose link a0 leads to
// b0 in a peer namespace: 10.1.0.1/24 and 2001:db8:1::1/64 here, 10.1.0.2/24 and 2001:db8:1::2/64
// there (without duplicate address detection, so that they serve at once).
class ManageNetns : public testing::Test
{
protected:
    void SetUp() override;

    // `ip -n NAME ARGS...`; a failure fails the test.
    void Ip(const NetnsFixture& ns, std::vector<std::string> args);
    void Inside(const std::function<void()>& fn) { ASSERT_TRUE(m_ns->RunInside(fn)); }
    // The index of a link of ns.
    uint32_t Index(const std::string& name);
    // A link's hardware address as ip lists it ("(6)02:..."), in ns or the peer.
    std::string HardwareAddress(const NetnsFixture& ns, const std::string& link);

    // Runs each call in a child inside ns that has become nobody (no capabilities left) and gives
    // their results in order; empty when the child failed.
    std::vector<int> AsNobody(const std::vector<std::function<int(LinuxIpHelper&)>>& calls);

    std::unique_ptr<NetnsFixture> m_ns;
    std::unique_ptr<NetnsFixture> m_peer;
    LinuxIpHelper m_helper;
    uint32_t m_a0 = 0;
};

} // namespace corvale::test
