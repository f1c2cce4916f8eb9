// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DhcpClient.h"

#include "platform/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::TempDir;
using test::WriteBytes;

// Checks how the DHCP client that keeps an interface is recognised and which commands drive it,
// using invented process lists, lease folders and a fake process tree, so no real client runs. The
// pieces form a chain: argument lists are read from the tree, FindDhcpClient turns such lists into
// a DhcpClient, and DhcpCommands turns that into command lines. The two Text overloads flatten
// results into one string, so a failed case prints readably. Joining with spaces hides where an
// argument ends, which is why the process tree test puts brackets around its arguments instead.
std::string Text(const CommandLine& line)
{
    std::string text;
    for (const std::string& arg : line)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

// The kind is used directly as an index, so kKinds must stay in the order of DhcpClientKind's
// values. A running dhclient with the options -pf and /run/d.pid gives "dhclient running -pf
// /run/d.pid".
std::string Text(const DhcpClient& client)
{
    static const char* const kKinds[] = {"none", "dhclient", "dhcpcd", "NetworkManager", "networkd"};
    return std::string(kKinds[static_cast<int>(client.kind)]) + (client.running ? " running" : "") +
           (client.options.empty() ? "" : " " + Text(client.options));
}

// The first case below expects back the pairs -pf, -lf and -df with their values, in this order;
// the bare flags and the interface name are dropped. -I stands right before -df, so taking it for
// an option with a value would lose that pair.
const CommandLine kIfupdownDhclient = {"/sbin/dhclient",
                                       "-4",
                                       "-v",
                                       "-i",
                                       "-pf",
                                       "/run/dhclient.eth0.pid",
                                       "-lf",
                                       "/var/lib/dhcp/dhclient.eth0.leases",
                                       "-I",
                                       "-df",
                                       "/var/lib/dhcp/dhclient6.eth0.leases",
                                       "eth0"};
// It names eth0 and has -pf and -lf like a dhclient of its own, yet the expected client is
// NetworkManager without options, because release and renew then go through nmcli, which takes no
// such files.
const CommandLine kNetworkManagerDhclient = {"/sbin/dhclient",
                                             "-d",
                                             "-q",
                                             "-sf",
                                             "/usr/lib/NetworkManager/nm-dhcp-helper",
                                             "-pf",
                                             "/run/NetworkManager/dhclient-eth0.pid",
                                             "-lf",
                                             "/var/lib/NetworkManager/dhclient-x-eth0.lease",
                                             "eth0"};

// Which client keeps eth0 (index 2), from the processes of its namespace and the lease folders.
TEST(DhcpClient, IsFoundAmongTheProcessesAndLeases)
{
    TempDir dir;
    DhcpLeaseDirs dirs;
    dirs.networkManager = dir.Path() / "nm";
    dirs.networkd = dir.Path() / "networkd";
    std::filesystem::create_directories(dirs.networkManager);
    std::filesystem::create_directories(dirs.networkd);
    WriteBytes(dirs.networkManager / "internal-0a1b2c3d-0000-1111-2222-333344445555-eth0.lease",
               "ADDRESS=10.0.0.5\n");
    WriteBytes(dirs.networkManager / "internal-0a1b2c3d-0000-1111-2222-333344445555-eth10.lease",
               "ADDRESS=10.0.0.6\n");
    // networkd's file is named by the interface index, so this 2 has to match the index passed to
    // FindDhcpClient.
    WriteBytes(dirs.networkd / "2", "ADDRESS=10.0.0.7\n");
    // These folders are never created: a missing lease folder has to count as no lease, not as an
    // error.
    DhcpLeaseDirs none;
    none.networkManager = dir.Path() / "missing";
    none.networkd = dir.Path() / "missing";

    struct Case
    {
        const char* what;
        std::vector<CommandLine> processes;
        bool withLeases;
        std::string client;
    };
    // The clients differ in what proves them. dhclient must name eth0, and neither a bare
    // "dhclient -nw" nor an IPv6 one counts, while a dhcpcd without an interface covers eth0 too.
    // The NetworkManager and networkd daemons tell nothing about one link by themselves, so they
    // need the process and a lease together: a lease left behind with just bash running gives
    // "none".
    for (const Case& c : std::vector<Case>{
             {"ifupdown's dhclient",
              {{"bash"}, kIfupdownDhclient},
              false,
              "dhclient running -pf /run/dhclient.eth0.pid -lf /var/lib/dhcp/dhclient.eth0.leases -df "
              "/var/lib/dhcp/dhclient6.eth0.leases"},
             {"dhclient for every interface", {{"dhclient", "-nw"}}, false, "none"},
             {"dhclient for another interface", {{"dhclient", "-pf", "/run/x.pid", "eth1"}}, false, "none"},
             {"dhclient for IPv6", {{"dhclient", "-6", "eth0"}}, false, "none"},
             {"dhclient that NetworkManager runs",
              {kNetworkManagerDhclient},
              false,
              "NetworkManager running"},
             {"dhcpcd as manager", {{"dhcpcd:", "[manager]", "[ip4]", "[ip6]"}}, false, "dhcpcd running"},
             {"dhcpcd started for every interface",
              {{"/usr/sbin/dhcpcd", "-q", "-b"}},
              false,
              "dhcpcd running"},
             {"dhcpcd for eth0", {{"dhcpcd", "-4", "eth0"}}, false, "dhcpcd running"},
             {"dhcpcd for another interface", {{"dhcpcd:", "eth1", "[ip4]"}}, false, "none"},
             {"NetworkManager with a lease",
              {{"/usr/sbin/NetworkManager", "--no-daemon"}},
              true,
              "NetworkManager running"},
             {"NetworkManager without one", {{"/usr/sbin/NetworkManager", "--no-daemon"}}, false, "none"},
             {"networkd with a lease", {{"/lib/systemd/systemd-networkd"}}, true, "networkd running"},
             {"networkd's lease without networkd", {{"bash"}}, true, "none"},
             {"nothing", {}, true, "none"},
         }) {
        EXPECT_EQ(Text(FindDhcpClient(c.processes, c.withLeases ? dirs : none, "eth0", 2)), c.client)
            << c.what;
    }
}

// Each client's own commands; dhclient repeats the options that name its files.
TEST(DhcpClient, CommandsAreTheClientsOwn)
{
    // The same list goes into the three dhclient cases, and each resulting command must repeat it
    // whole between the action's flag and the interface name. Without it dhclient would use its
    // default files and miss the running client's pid and lease.
    const std::vector<std::string> files = {"-pf", "/run/d.pid", "-lf", "/var/d.leases"};
    struct Case
    {
        DhcpClient client;
        DhcpAction action;
        std::vector<std::string> commands;
    };
    // Renewing through a running dhclient takes two commands in this order: -x ends the old
    // process without giving up the lease, then -1 starts a new one that tries once. With running
    // false there is nothing to stop, so -1 stands alone. An empty list means there is no command
    // for the action, as for a release under networkd or for no client at all.
    for (const Case& c : std::vector<Case>{
             {{DhcpClientKind::Dhclient, true, files},
              DhcpAction::Release,
              {"dhclient -r -pf /run/d.pid -lf /var/d.leases eth0"}},
             {{DhcpClientKind::Dhclient, true, files},
              DhcpAction::Renew,
              {"dhclient -x -pf /run/d.pid -lf /var/d.leases eth0",
               "dhclient -1 -pf /run/d.pid -lf /var/d.leases eth0"}},
             {{DhcpClientKind::Dhclient, false, files},
              DhcpAction::Renew,
              {"dhclient -1 -pf /run/d.pid -lf /var/d.leases eth0"}},
             {{DhcpClientKind::Dhcpcd, true, {}}, DhcpAction::Release, {"dhcpcd -k eth0"}},
             {{DhcpClientKind::Dhcpcd, true, {}}, DhcpAction::Renew, {"dhcpcd -n eth0"}},
             {{DhcpClientKind::NetworkManager, true, {}},
              DhcpAction::Release,
              {"nmcli device disconnect eth0"}},
             {{DhcpClientKind::NetworkManager, true, {}}, DhcpAction::Renew, {"nmcli device connect eth0"}},
             {{DhcpClientKind::Networkd, true, {}}, DhcpAction::Release, {}},
             {{DhcpClientKind::Networkd, true, {}}, DhcpAction::Renew, {"networkctl renew eth0"}},
             {{}, DhcpAction::Renew, {}},
         }) {
        std::vector<std::string> commands;
        for (const CommandLine& command : DhcpCommands(c.client, c.action, "eth0"))
            commands.push_back(Text(command));
        EXPECT_EQ(commands, c.commands) << Text(c.client);
    }
}

// The names end up as arguments of the clients' commands, so one that starts with a dash would be
// read as an option. The length limit is Linux's 16 bytes with the closing zero: the 15 letters up
// to o pass, the 16 up to p do not.
TEST(DhcpClient, OnlyLinkNamesAreInterfaceNames)
{
    for (const char* name : {"eth0", "enp0s31f6", "wlan0.100", "br-1a2b", "veth_x@1", "abcdefghijklmno"})
        EXPECT_TRUE(IsValidInterfaceName(name)) << name;
    for (const char* name :
         {"", ".", "..", "-r", "--help", "a b", "a\tb", "a\nb", "a/b", "a:1", "abcdefghijklmnop"})
        EXPECT_FALSE(IsValidInterfaceName(name)) << name;
}

// Only the processes of the namespace asked for, with their arguments whole.
TEST(DhcpClient, ProcessesAreThoseOfTheNamespace)
{
    TempDir proc;
    // Builds one process folder as /proc has it. The ns/net link points to a text such as net:[1]
    // that is no existing file, so it can be read as a link but not followed; an empty netns
    // leaves the link out, as for a process whose namespace cannot be read.
    const auto process = [&](const std::string& pid, const std::string& netns, std::string_view cmdline) {
        std::filesystem::create_directories(proc.Path() / pid / "ns");
        if (!netns.empty())
            std::filesystem::create_symlink(netns, proc.Path() / pid / "ns" / "net");
        WriteBytes(proc.Path() / pid / "cmdline", cmdline);
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes between the arguments; as a plain C string the text would
    // end after "dhclient". The space in the pid file's path must not split that argument.
    process("100", "net:[1]", "dhclient\0-pf\0/run/a b.pid\0eth0\0"sv);
    process("200", "net:[2]", "dhclient\0eth1\0"sv);
    process("300", "", "dhclient\0eth2\0"sv);
    // A process that rewrote its title has no zero bytes between the words, so here the spaces do
    // separate the arguments and three come out.
    process("400", "net:[1]", "dhcpcd: [manager] [ip4]"sv);
    // An empty command line, as kernel threads have, must add no entry.
    process("500", "net:[1]", ""sv);
    // A name that is not a number is no process; following self would list a process twice.
    process("self", "net:[1]", "dhclient\0eth3\0"sv);
    std::vector<std::string> lines;
    for (const CommandLine& line : ProcessesInNamespace(proc.Path(), "net:[1]")) {
        std::string text;
        for (const std::string& arg : line)
            text += "<" + arg + ">";
        lines.push_back(text);
    }
    // Folder order is unspecified, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"<dhclient><-pf></run/a b.pid><eth0>",
                                               "<dhcpcd:><[manager]><[ip4]>"}));
}

} // namespace
} // namespace corvale
