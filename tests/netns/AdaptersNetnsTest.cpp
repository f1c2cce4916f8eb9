// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/NetnsFixture.h"
#include "platform/LinuxAdapters.h"
#include "platform/LinuxIpHelper.h"
#include "platform/TempDir.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

// Compares the adapter list read through the kernel with what the ip tool prints for the same
// links, and with the outcome of a DHCP exchange. The fixture makes two network namespaces,
// MakeLinks joins them with two veth pairs, and the reads go through RunInside so that they see
// the test's links and not the host's. Text and IpText put both sides into one form, so a single
// string comparison covers name, hardware address, addresses and gateways.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    // The stream skips runs of blanks, so the padded columns ip prints give no empty words.
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "10.77.0.1/24" as the adapter lists it: address and dotted mask.
std::string Ipv4Entry(const std::string& cidr)
{
    const size_t slash = cidr.find('/');
    const int prefix = std::stoi(cidr.substr(slash + 1));
    in_addr mask{htonl(prefix == 0 ? 0 : ~0u << (32 - prefix))};
    return " " + cidr.substr(0, slash) + "|" + inet_ntoa(mask);
}

// "fd00:77::1/64" as the adapter lists it: address and "/prefix".
std::string Ipv6Entry(const std::string& cidr)
{
    const size_t slash = cidr.find('/');
    // The slash stays with the second part: "fd00:77::1/64" becomes " fd00:77::1|/64".
    return " " + cidr.substr(0, slash) + "|" + cidr.substr(slash);
}

std::string Mac(const IpAdapterInfo& a)
{
    std::string mac;
    // Room for a colon, two hex digits and the closing null.
    char byte[4];
    for (uint32_t i = 0; i < a.addressLength; ++i) {
        std::snprintf(byte, sizeof byte, i ? ":%02x" : "%02x", a.address[i]);
        mac += byte;
    }
    return mac;
}

// Has to match IpText character for character, down to the blanks and line ends.
std::string Text(const IpAdapterInfo& a)
{
    std::string text = a.adapterName + " " + Mac(a) + "\n  addresses";
    for (const IpAddrString& s : a.ipAddressList)
        text += " " + s.ipAddress + "|" + s.ipMask;
    text += "\n  gateways";
    for (const IpAddrString& s : a.gatewayList)
        text += " " + s.ipAddress + "|" + s.ipMask;
    return text + "\n";
}

// The adapters read inside a namespace of the test's own, its links joined to a peer namespace.
class AdaptersNetns : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip returns from SetUp, and googletest then leaves out the test body but still calls
        // TearDown, which finds no daemons to end.
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        m_ns = std::make_unique<NetnsFixture>();
        m_peer = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        ASSERT_TRUE(m_peer->Ok()) << m_peer->Error();
    }

    void TearDown() override
    {
        for (const pid_t pid : m_daemons)
            ::kill(pid, SIGTERM);
    }

    // Keeps the id of a daemon the test started, from the file it wrote, to end it with the test.
    pid_t Daemon(const std::filesystem::path& pidFile)
    {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        // An unreadable file leaves 0, which is returned but not kept: kill() with 0 or a negative
        // number would signal a whole process group.
        if (in >> pid && pid > 0)
            m_daemons.push_back(pid);
        return pid;
    }

    void Ip(const NetnsFixture& ns, std::vector<std::string> args)
    {
        // With -n the tool works in the named namespace, so the test itself need not enter it.
        args.insert(args.begin(), {"ip", "-n", ns.Name()});
        int status = -1;
        NetnsFixture::Run(args, &status);
        // After the three words put in front, args[3] and args[4] are the caller's first two, for
        // example "link add"; a caller has to pass at least two. A failure here returns from this
        // helper only.
        ASSERT_EQ(status, 0) << args[3] << " " << args[4];
    }

    // Two links into the peer: cvA with two IPv4 and one IPv6 address and default routes of both
    // families, cvB with one IPv4 address and no gateway.
    void MakeLinks()
    {
        // The far end is created straight in the peer namespace, so it never has to be moved.
        Ip(*m_ns, {"link", "add", "cvA", "type", "veth", "peer", "name", "cvPa", "netns", m_peer->Name()});
        Ip(*m_ns, {"link", "add", "cvB", "type", "veth", "peer", "name", "cvPb", "netns", m_peer->Name()});
        for (const char* link : {"cvA", "cvB"})
            Ip(*m_ns, {"link", "set", link, "up"});
        // A veth end has a carrier only while its partner is up as well.
        for (const char* link : {"cvPa", "cvPb"})
            Ip(*m_peer, {"link", "set", link, "up"});
        Ip(*m_ns, {"addr", "add", "10.77.0.1/24", "dev", "cvA"});
        Ip(*m_ns, {"addr", "add", "10.77.0.9/26", "dev", "cvA"});
        // Without duplicate address detection the address is usable at once instead of staying
        // tentative for a while.
        Ip(*m_ns, {"addr", "add", "fd00:77::1/64", "dev", "cvA", "nodad"});
        Ip(*m_ns, {"addr", "add", "10.78.0.1/24", "dev", "cvB"});
        // The kernel takes a gateway only if it can reach it, so the addresses have to be set
        // first.
        Ip(*m_ns, {"route", "add", "default", "via", "10.77.0.2"});
        Ip(*m_ns, {"route", "add", "10.99.0.0/16", "via", "10.78.0.2"}); // no default route
        Ip(*m_ns, {"-6", "route", "add", "default", "via", "fd00:77::2", "dev", "cvA"});
    }

    // What ip lists for one link, in the adapter's form: hardware address, IPv4 then IPv6
    // addresses, then the default routes' gateways of both families.
    std::string IpText(const std::string& link)
    {
        // The brief form gives name, state and hardware address, so word 2 is the address. The
        // name is taken from `link`, because ip prints a veth as "cvA@if5" or the like.
        const std::string brief = m_ns->Exec({"ip", "-br", "link", "show", "dev", link});
        std::string text = link + " " + Words(brief).at(2) + "\n  addresses";
        // Name and state, then the addresses.
        const std::vector<std::string> ipv4 =
            Words(m_ns->Exec({"ip", "-br", "-4", "addr", "show", "dev", link}));
        for (size_t i = 2; i < ipv4.size(); ++i)
            text += Ipv4Entry(ipv4[i]);
        // With -o each address has a line of its own: index, link, "inet6", then address and
        // prefix as word 3.
        for (const std::string& line : Lines(m_ns->Exec({"ip", "-o", "-6", "addr", "show", "dev", link}))) {
            const std::vector<std::string> words = Words(line);
            text += Ipv6Entry(words.at(3));
        }
        text += "\n  gateways";
        for (const char* family : {"-4", "-6"}) {
            for (const std::string& line :
                 Lines(m_ns->Exec({"ip", family, "route", "show", "default", "dev", link}))) {
                const std::vector<std::string> words = Words(line);
                text += " " + words.at(2) + "|";
            }
        }
        return text + "\n";
    }

    int ReadAdapters(const DhcpLeaseDirs& dirs, IpAdapterInfoList& adapters)
    {
        // Stays -1 if the read never ran, so that cannot pass for success.
        int rc = -1;
        // EXPECT and not ASSERT, as ASSERT works only in functions that return nothing.
        EXPECT_TRUE(
            m_ns->RunInside([&] { rc = ReadAdaptersInfo(m_helper, DhcpLeases::Read(dirs), adapters); }));
        return rc;
    }

    std::unique_ptr<NetnsFixture> m_ns;
    std::unique_ptr<NetnsFixture> m_peer;
    std::vector<pid_t> m_daemons;
    LinuxIpHelper m_helper;
};

TEST_F(AdaptersNetns, LinksWithTheirAddressesAndGatewaysAsIpListsThem)
{
    IpAdapterInfoList adapters;
    int rc = -1;
    ASSERT_TRUE(m_ns->RunInside([&] { rc = m_helper.GetAdaptersInfo(adapters); }));
    EXPECT_EQ(rc, kNoDataError); // loopback alone has no hardware address

    MakeLinks();
    // IPv6 brings its link-local addresses up a moment after the link.
    std::string ours, theirs;
    // Tries for about four seconds, 40 rounds of 100 ms. Both sides are read anew in each round,
    // since addresses may appear between the two reads.
    for (int attempt = 0; attempt < 40; ++attempt) {
        ASSERT_TRUE(m_ns->RunInside([&] { rc = m_helper.GetAdaptersInfo(adapters); }));
        ASSERT_EQ(rc, 0);
        ours.clear();
        for (const IpAdapterInfo& a : adapters)
            ours += Text(a);
        theirs = IpText("cvA") + IpText("cvB");
        // Equality alone is not enough: both lists could agree before the link-local addresses
        // exist, so one of those has to be present too.
        if (ours == theirs && ours.find("fe80::") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ours, theirs);
    ASSERT_EQ(adapters.size(), 2u);
    for (const IpAdapterInfo& a : adapters) {
        EXPECT_EQ(a.type, 6u) << a.adapterName; // Ethernet
        EXPECT_EQ(a.description, a.adapterName);
        EXPECT_FALSE(a.dhcpEnabled) << a.adapterName;
        // Without a lease the DHCP fields stay empty and zero.
        EXPECT_EQ(a.dhcpServer.ipAddress, "");
        EXPECT_EQ(a.leaseObtained, 0);
    }
}

TEST_F(AdaptersNetns, ALeaseFromARealDhcpExchange)
{
    for (const char* tool : {"/usr/sbin/dnsmasq", "/usr/sbin/dhclient"}) {
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    MakeLinks();
    // The server's own address lies in the subnet of the range it hands out, on the far end of
    // cvB.
    Ip(*m_peer, {"addr", "add", "10.66.0.1/24", "dev", "cvPb"});

    const std::filesystem::path serverPid = dir.Path() / "dnsmasq.pid";
    int status = -1;
    // Port 0 turns the DNS side off and leaves DHCP. The lease time of 12m is what the test checks
    // further down as 720 seconds.
    m_peer->Exec({"dnsmasq", "--port=0", "--no-resolv", "--no-hosts", "--interface=cvPb", "--bind-interfaces",
                  "--dhcp-range=10.66.0.100,10.66.0.150,255.255.255.0,12m",
                  "--dhcp-leasefile=" + (dir.Path() / "server.leases").string(),
                  "--pid-file=" + serverPid.string()},
                 &status);
    ASSERT_EQ(status, 0);
    ASSERT_GT(Daemon(serverPid), 0);

    // The client's script only puts the address on the link: nothing of the host's is touched.
    const std::filesystem::path script = dir.Path() / "script";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "case \"$reason\" in\n"
               "BOUND|RENEW|REBIND|REBOOT) ip -4 addr add \"$new_ip_address/$new_subnet_mask\" dev "
               "\"$interface\" ;;\n"
               "esac\n";
    }
    // The client runs the file as a program. The block above has closed it by now, so its text is
    // written out and no open writer keeps it from being started.
    ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
    const std::filesystem::path clientPid = dir.Path() / "dhclient.pid";
    const std::filesystem::path leases = dir.Path() / "dhcp";
    std::filesystem::create_directory(leases);
    const int64_t before = std::time(nullptr);
    // With -1 the client tries once and fails if it gets no lease, and otherwise goes on in the
    // background; the timeout bounds the wait.
    m_ns->Exec({"timeout", "30", "dhclient", "-1", "-4", "-lf", (leases / "dhclient.leases").string(), "-pf",
                clientPid.string(), "-sf", script.string(), "cvB"},
               &status);
    ASSERT_EQ(status, 0);
    const pid_t client = Daemon(clientPid);
    ASSERT_GT(client, 0);
    const int64_t after = std::time(nullptr);

    DhcpLeaseDirs dirs;
    dirs.dhclient = leases;
    // These point to a folder that was never made, so no other client's leases can mix in.
    dirs.dhcpcd = dirs.networkd = dirs.networkManager = dir.Path() / "none";
    IpAdapterInfoList adapters;
    ASSERT_EQ(ReadAdapters(dirs, adapters), 0);
    ASSERT_EQ(adapters.size(), 2u);
    // cvA comes first in the list and cvB second; the name check guards the index.
    const IpAdapterInfo& managed = adapters[1];
    ASSERT_EQ(managed.adapterName, "cvB");
    EXPECT_TRUE(managed.dhcpEnabled);
    EXPECT_EQ(managed.dhcpServer.ipAddress, "10.66.0.1");
    EXPECT_EQ(managed.leaseExpires - managed.leaseObtained, 12 * 60);
    // dhclient writes whole seconds.
    EXPECT_GE(managed.leaseObtained, before - 1);
    EXPECT_LE(managed.leaseObtained, after + 1);
    // The lease belongs to cvB, so cvA must not be marked although both are read with the same
    // folders.
    EXPECT_FALSE(adapters[0].dhcpEnabled);

    // The client gone and its address taken away, the file it left says nothing of the link.
    ::kill(client, SIGTERM);
    // Takes the IPv4 addresses only, and the link itself stays, so two adapters are still listed.
    // The lease in the file has minutes left to run, so its expiry cannot be what clears the mark.
    Ip(*m_ns, {"-4", "addr", "flush", "dev", "cvB"});
    ASSERT_EQ(ReadAdapters(dirs, adapters), 0);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_FALSE(adapters[1].dhcpEnabled);
}

} // namespace
} // namespace corvale::test
