// SPDX-License-Identifier: GPL-3.0-or-later
// Interface names of scope ids against ip in a namespace of known links: each index gives the name
// that ip lists for it there, a renamed link its new name, and a deleted one its index in decimal.
#include "netns/NetnsFixture.h"
#include "platform/InterfaceNames.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace corvale::test {
namespace {

// The namespace's links by index, from `ip -o link`: "7: zn0@zn1: <...": the name ends at '@' or ':'.
std::map<uint32_t, std::string> IpLinks(const NetnsFixture& ns)
{
    std::map<uint32_t, std::string> links;
    std::istringstream lines(ns.Exec({"ip", "-o", "link", "show"}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string index, name;
        if (fields >> index >> name)
            links[uint32_t(std::strtoul(index.c_str(), nullptr, 10))] =
                name.substr(0, name.find_first_of("@:"));
    }
    return links;
}

class InterfaceNamesNetns : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_ns.Ok()) << m_ns.Error();
    }

    bool Ip(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"ip", "-n", m_ns.Name()});
        int status = 0;
        NetnsFixture::Run(args, &status);
        return status == 0;
    }

    std::string NameInside(uint32_t index)
    {
        std::string name;
        EXPECT_TRUE(m_ns.RunInside([&] { name = InterfaceName(index); }));
        return name;
    }

    NetnsFixture m_ns;
};

TEST_F(InterfaceNamesNetns, IndexesGiveTheNamesIpListsAndGoneOnesTheirNumber)
{
    ASSERT_TRUE(Ip({"link", "add", "zn0", "type", "veth", "peer", "name", "zn1"}));
    std::map<uint32_t, std::string> links = IpLinks(m_ns);
    ASSERT_EQ(links.size(), 3u) << "lo and the pair";
    EXPECT_EQ(links[1], "lo");
    uint32_t zn0 = 0;
    for (const auto& [index, name] : links) {
        EXPECT_EQ(NameInside(index), name) << index;
        if (name == "zn0")
            zn0 = index;
    }
    ASSERT_NE(zn0, 0u);

    // The longest name a link can have (15 characters) whole.
    ASSERT_TRUE(Ip({"link", "set", "zn0", "name", "zone-renamed-15"}));
    EXPECT_EQ(IpLinks(m_ns)[zn0], "zone-renamed-15");
    EXPECT_EQ(NameInside(zn0), "zone-renamed-15");

    ASSERT_TRUE(Ip({"link", "del", "zone-renamed-15"}));
    ASSERT_EQ(IpLinks(m_ns).count(zn0), 0u);
    EXPECT_EQ(NameInside(zn0), std::to_string(zn0));
    EXPECT_EQ(NameInside(0), "0");
}

} // namespace
} // namespace corvale::test
