// SPDX-License-Identifier: GPL-3.0-or-later
// The IP configuration manager against the fake platform: the lists it opens with, the entries a
// selection picks, and the release and renew loop with its log lines.
#include "core/manage/IpConfigManager.h"

#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingManageLog.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace corvale::test {
namespace {

IpAdapterInfo Adapter(uint32_t index, const char* description)
{
    IpAdapterInfo adapter;
    adapter.index = index;
    adapter.description = description;
    return adapter;
}

std::vector<uint32_t> Indexes(const IpInterfaceInfo& entries)
{
    std::vector<uint32_t> indexes;
    for (const IpAdapterIndexMap& entry : entries)
        indexes.push_back(entry.index);
    return indexes;
}

// Three adapters, of which the third (a link no DHCP client knows) has no interface entry.
class IpConfigTest : public ::testing::Test
{
protected:
    IpConfigTest()
    {
        m_ip.adapters.value = {Adapter(2, "eth0"), Adapter(3, "wlan0"), Adapter(9, "tap0")};
        m_ip.interfaceInfo.value = {{2, "eth0"}, {3, "wlan0"}};
    }

    FakeIpHelper m_ip;
    RecordingManageLog m_log;
};

TEST_F(IpConfigTest, OpensWithAllAdaptersFirstAndEachAdapterByItsDescription)
{
    IpConfigManager config(m_ip, m_log);
    ASSERT_TRUE(config.Open());
    const std::vector<AdapterChoice>& choices = config.Choices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0].text, "All adapters");
    EXPECT_EQ(choices[0].value, -1);
    EXPECT_EQ(choices[1].text, "eth0");
    EXPECT_EQ(choices[1].value, 2);
    EXPECT_EQ(choices[3].value, 9);
    EXPECT_TRUE(m_log.Take().empty());

    EXPECT_EQ(Indexes(config.Targets(kAllAdaptersValue)), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Indexes(config.Targets(3)), std::vector<uint32_t>{3});
    EXPECT_TRUE(config.Targets(9).empty());
}

TEST_F(IpConfigTest, EachFailingReadIsLoggedAndLeavesTheDialogUnusable)
{
    m_ip.adapters.result = kNoDataError;
    IpConfigManager noAdapters(m_ip, m_log);
    EXPECT_FALSE(noAdapters.Open());
    EXPECT_TRUE(noAdapters.Choices().empty());
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>{
                                {"Reading adapters information are failed with error:", kNoDataError}}));
    // The interface list is read all the same.
    EXPECT_EQ(m_ip.interfaceInfo.calls, 1);

    m_ip.adapters.result = 0;
    m_ip.interfaceInfo.result = EIO;
    IpConfigManager noInterfaces(m_ip, m_log);
    EXPECT_FALSE(noInterfaces.Open());
    EXPECT_EQ(noInterfaces.Choices().size(), 4u);
    EXPECT_TRUE(noInterfaces.Targets(kAllAdaptersValue).empty());
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{
                  {"Getting a list of the network interface adapters is failed with error:", EIO}}));
}

TEST_F(IpConfigTest, EveryTargetIsTriedAndEachFailureNamesTheSelection)
{
    m_ip.ipRenewAddress.onCall = [](const IpAdapterIndexMap& entry) {
        return entry.index == 3 ? 0 : ETIMEDOUT;
    };
    m_ip.interfaceInfo.value.push_back({4, "eth1"});
    IpConfigManager config(m_ip, m_log);
    ASSERT_TRUE(config.Open());
    ChangeLeases(m_ip, LeaseChange::Renew, config.Targets(kAllAdaptersValue), "All adapters", m_log,
                 [] { return true; });
    EXPECT_EQ(Indexes(m_ip.ipRenewAddress.calls), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(m_log.Take(), (std::vector<LoggedLine>(
                                2, {"Renew IP address of All adapters is failed with error:", ETIMEDOUT})));

    m_ip.ipReleaseAddress.result = EOPNOTSUPP;
    ChangeLeases(m_ip, LeaseChange::Release, config.Targets(3), "wlan0", m_log, [] { return true; });
    EXPECT_EQ(Indexes(m_ip.ipReleaseAddress.calls), std::vector<uint32_t>{3});
    EXPECT_EQ(m_log.Take(),
              (std::vector<LoggedLine>{{"Release IP address of wlan0 is failed with error:", EOPNOTSUPP}}));

    // A successful renew leaves the log as it was.
    ChangeLeases(m_ip, LeaseChange::Renew, config.Targets(3), "wlan0", m_log, [] { return true; });
    EXPECT_TRUE(m_log.Take().empty());
}

TEST_F(IpConfigTest, TheLoopStopsBeforeTheNextTargetOnceNobodyWantsIt)
{
    IpConfigManager config(m_ip, m_log);
    ASSERT_TRUE(config.Open());
    int asked = 0;
    ChangeLeases(m_ip, LeaseChange::Renew, config.Targets(kAllAdaptersValue), "All adapters", m_log,
                 [&] { return ++asked == 1; });
    EXPECT_EQ(Indexes(m_ip.ipRenewAddress.calls), std::vector<uint32_t>{2});
}

} // namespace
} // namespace corvale::test
