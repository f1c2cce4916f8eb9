// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/ManageNetnsFixture.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

using Clock = std::chrono::steady_clock;

// Time for the thread to start, the socket to open and the last wait to end, beyond the limit.
constexpr auto kMargin = std::chrono::milliseconds(500);

std::string MacText(const uint8_t* mac, uint32_t length)
{
    std::string text = "(" + std::to_string(length) + ")";
    for (uint32_t i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%s%02x", i ? ":" : "", mac[i]);
        text += byte;
    }
    return text;
}

struct Answer
{
    int result = -1;
    std::string mac;
    uint32_t length = 0;
    Clock::duration took{};
};

using SendArpNetns = ManageNetns;

// A request on the link that routes to the address finds the peer's hardware address as ip lists
// it, from the route's source address or the one given; what cannot be asked answers why (a source
// that is no address of ours leaves the kernel without a route).
TEST_F(SendArpNetns, AsksTheLinkThatRoutesToTheAddress)
{
    Ip(*m_ns, {"route", "add", "10.5.0.0/16", "via", "10.1.0.2"});
    const std::string peer = HardwareAddress(*m_peer, "b0");
    struct Case
    {
        const char* dest;
        const char* src;
        uint32_t bufferLength;
        int result;
        std::string mac;
        uint32_t length;
    };
    for (const Case& c : std::vector<Case>{
             {"10.1.0.2", "0.0.0.0", 6, 0, peer, 6},
             {"10.1.0.2", "10.1.0.1", 8, 0, peer, 6},
             {"10.1.0.2", "0.0.0.0", 5, ENOBUFS, "(0)", 6},
             {"192.0.2.1", "0.0.0.0", 6, ENETUNREACH, "(0)", 6},
             {"10.1.0.2", "10.1.0.99", 6, ENETUNREACH, "(0)", 6},
             {"127.0.0.1", "0.0.0.0", 6, EOPNOTSUPP, "(0)", 6},
         }) {
        uint8_t mac[8] = {};
        uint32_t length = c.bufferLength;
        int result = -1;
        Inside([&] { result = m_helper.SendARP(Ipv4(c.dest), Ipv4(c.src), mac, length); });
        EXPECT_EQ(result, c.result) << c.dest << " from " << c.src;
        EXPECT_EQ(length, c.length) << c.dest << " from " << c.src;
        EXPECT_EQ(MacText(mac, result == 0 ? length : 0), c.mac) << c.dest << " from " << c.src;
    }
}

// Nobody holds the address: the request times out within its limit, while a request made beside it
// on another thread is answered at once.
TEST_F(SendArpNetns, AnAddressNobodyHoldsTimesOutWithoutHoldingUpOthers)
{
    const auto ask = [&](const char* dest) {
        Answer answer;
        EXPECT_TRUE(m_ns->RunInside([&] {
            uint8_t mac[8] = {};
            answer.length = sizeof mac;
            const Clock::time_point start = Clock::now();
            answer.result = m_helper.SendARP(Ipv4(dest), 0, mac, answer.length);
            answer.took = Clock::now() - start;
            answer.mac = MacText(mac, answer.result == 0 ? answer.length : 0);
        }));
        return answer;
    };
    std::future<Answer> nobody = std::async(std::launch::async, ask, "10.1.0.77");
    std::future<Answer> peer = std::async(std::launch::async, ask, "10.1.0.2");
    const Answer peerAnswer = peer.get();
    const Answer nobodyAnswer = nobody.get();
    EXPECT_EQ(peerAnswer.result, 0);
    EXPECT_EQ(peerAnswer.mac, HardwareAddress(*m_peer, "b0"));
    EXPECT_LT(peerAnswer.took, std::chrono::milliseconds(kSendArpTimeoutMs));
    EXPECT_EQ(nobodyAnswer.result, ETIMEDOUT);
    EXPECT_GE(nobodyAnswer.took, std::chrono::milliseconds(kSendArpTimeoutMs));
    EXPECT_LT(nobodyAnswer.took, std::chrono::milliseconds(kSendArpTimeoutMs) + kMargin);
}

// The packet socket needs CAP_NET_RAW, which nobody lacks.
TEST_F(SendArpNetns, WithoutTheCapabilityAnswersEperm)
{
    const std::vector<int> results = AsNobody({[](LinuxIpHelper& ip) {
        uint8_t mac[6] = {};
        uint32_t length = sizeof mac;
        return ip.SendARP(Ipv4("10.1.0.2"), 0, mac, length);
    }});
    EXPECT_EQ(results, std::vector<int>{EPERM});
}

} // namespace
} // namespace corvale::test
