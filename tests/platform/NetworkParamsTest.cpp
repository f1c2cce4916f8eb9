// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetworkParams.h"

#include "platform/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::DataFile;
using test::TempDir;
using test::WriteBytes;

std::string Servers(const FixedInfo& info)
{
    std::string text;
    for (const IpAddrString& s : info.dnsServerList)
        text += s.ipAddress + "|" + s.ipMask + " ";
    return text;
}

struct ParamsCase
{
    const char* name;
    const char* resolvConf; // a fixture of tests/data/resolver, or null for none
    const char* upstream;   // the same for systemd-resolved's own servers
    const char* nodeName;
    const char* domain;
    const char* servers;
};

class NetworkParamsCase : public testing::TestWithParam<ParamsCase>
{
};

TEST_P(NetworkParamsCase, DomainAndServersAreWhatTheResolverUses)
{
    const ParamsCase& c = GetParam();
    TempDir dir;
    NetworkParamsFiles files;
    // A null name becomes a path inside the empty temporary directory, which tests a file that
    // does not exist.
    const auto fixture = [&](const char* name) {
        return name ? DataFile(std::string("resolver/") + name) : dir.Path() / "missing";
    };
    files.resolvConf = fixture(c.resolvConf);
    files.resolvedUpstream = fixture(c.upstream);
    files.hosts = DataFile("resolver/hosts");
    files.ipForward = dir.Path() / "ip_forward";
    // Has to be written in each case, because the read fails without this file.
    WriteBytes(files.ipForward, "0\n");

    FixedInfo info;
    info.nodeType = 9; // whatever the caller had goes
    ASSERT_EQ(ReadNetworkParams(files, c.nodeName, info), 0);
    EXPECT_EQ(info.hostName, c.nodeName);
    EXPECT_EQ(info.domainName, c.domain);
    EXPECT_EQ(Servers(info), c.servers);
    // No NetBIOS on this system.
    EXPECT_EQ(info.nodeType, 0u);
    EXPECT_EQ(info.scopeId, "");
    EXPECT_FALSE(info.enableProxy);
    EXPECT_FALSE(info.enableDns);
    EXPECT_FALSE(info.enableRouting);
}

// The last argument names each case after its first field. GoogleTest accepts only letters, digits
// and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Resolver, NetworkParamsCase,
    testing::Values(
        // The later of domain and search wins; an indented line, a bad address and a fourth
        // server are what the C library passes over.
        ParamsCase{"Plain", "plain-resolv.conf", nullptr, "box", "corp.example.com",
                   "10.0.0.1| 2001:db8::1| 10.0.0.2| "},
        // The stub forwards to the servers of its own file, all of which it uses.
        ParamsCase{"Stub", "stub-resolv.conf", "upstream-resolv.conf", "box", "lan",
                   "192.168.1.1| fe80::1%eth0| 2001:db8::53| 9.9.9.9| "},
        ParamsCase{"StubWithoutItsFile", "stub-resolv.conf", nullptr, "box", "lan", "127.0.0.53| "},
        // Without a resolver domain: the full name's, from the node name or the hosts file.
        ParamsCase{"DomainFromHosts", nullptr, nullptr, "box", "home.arpa", ""},
        ParamsCase{"DomainFromHostsAnyCase", nullptr, nullptr, "BOX", "home.arpa", ""},
        ParamsCase{"DomainFromNodeName", nullptr, nullptr, "web.example.net", "example.net", ""},
        ParamsCase{"NoDomain", nullptr, nullptr, "other", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkParams, RoutingIsTheForwardingSwitch)
{
    TempDir dir;
    NetworkParamsFiles files;
    files.resolvConf = dir.Path() / "none";
    files.hosts = dir.Path() / "none";
    files.ipForward = dir.Path() / "ip_forward";
    FixedInfo info;
    WriteBytes(files.ipForward, "1\n");
    ASSERT_EQ(ReadNetworkParams(files, "box", info), 0);
    EXPECT_TRUE(info.enableRouting);
    WriteBytes(files.ipForward, "0\n");
    ASSERT_EQ(ReadNetworkParams(files, "box", info), 0);
    EXPECT_FALSE(info.enableRouting);

    // Empty text, a word and a negative number are all malformed, which is told apart from a
    // missing file: EBADMSG here, ENOENT below.
    for (const char* broken : {"", "yes\n", "-1\n"}) {
        WriteBytes(files.ipForward, broken);
        EXPECT_EQ(ReadNetworkParams(files, "box", info), EBADMSG) << broken;
        // The successful read before had set the host name to "box", so an empty name shows that a
        // failed call leaves no old values behind.
        EXPECT_EQ(info.hostName, "");
    }
    std::filesystem::remove(files.ipForward);
    EXPECT_EQ(ReadNetworkParams(files, "box", info), ENOENT);
}

TEST(NetworkParams, UnreadableResolverConfigurationFails)
{
    TempDir dir;
    NetworkParamsFiles files;
    // A folder can be opened for reading, but reading from it fails with EISDIR. Unlike a missing
    // file, that must not pass for an empty configuration.
    files.resolvConf = dir.Path(); // a folder
    files.ipForward = dir.Path() / "ip_forward";
    WriteBytes(files.ipForward, "0\n");
    FixedInfo info;
    EXPECT_EQ(ReadNetworkParams(files, "box", info), EISDIR);
}

TEST(NetworkParams, ResolvConfLines)
{
    // Passed over in turn: the commented line, the one without an address, the scope with a slash,
    // the empty scope, the IPv4 address with a scope, and the keyword that only begins with
    // "nameserver". The last line counts although it uses a tab and has no newline at its end.
    const ResolverConfig config = ParseResolvConf("search a.example b.example\n"
                                                  "domain c.example\n"
                                                  "#nameserver 10.1.1.1\n"
                                                  "nameserver\n"
                                                  "nameserver 10.1.1.2 trailing words\n"
                                                  "nameserver ::ffff:10.1.1.3\n"
                                                  "nameserver fe80::2%eth0/evil\n"
                                                  "nameserver fe80::3%\n"
                                                  "nameserver 10.1.1.4%eth0\n"
                                                  "nameserverx 10.1.1.5\n"
                                                  "nameserver\t10.1.1.7");
    // The domain line comes after the search line, and the later of the two decides.
    EXPECT_EQ(config.domain, "c.example");
    const std::vector<std::string> wanted = {"10.1.1.2", "::ffff:10.1.1.3", "10.1.1.7"};
    EXPECT_EQ(config.nameservers, wanted);
}

TEST(NetworkParams, CanonicalNameIsTheFirstNameOfTheEntry)
{
    const std::string hosts = "# box.wrong.example box\n"
                              "10.0.0.5 other.example other # box\n"
                              "10.0.0.6\n"
                              "10.0.0.7 box.right.example box\n"
                              "10.0.0.8 box.later.example box\n";
    EXPECT_EQ(CanonicalHostName(hosts, "box"), "box.right.example");
    EXPECT_EQ(CanonicalHostName(hosts, "box.later.example"), "box.later.example");
    // The address column is not a name, so looking an address up finds nothing.
    EXPECT_EQ(CanonicalHostName(hosts, "10.0.0.7"), "");
    EXPECT_EQ(CanonicalHostName(hosts, "nobody"), "");
}

} // namespace
} // namespace corvale
