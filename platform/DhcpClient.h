// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DhcpLeases.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// A process's command line, its arguments in order.
using CommandLine = std::vector<std::string>;

// The command lines of the processes under procRoot (/proc) that run in the network namespace
// netns, as readlink of ns/net names it ("net:[4026531840]"). Processes whose namespace cannot be
// read (another user's) are none of them.
std::vector<CommandLine> ProcessesInNamespace(const std::filesystem::path& procRoot,
                                              const std::string& netns);

enum class DhcpClientKind
{
    None,
    Dhclient,
    Dhcpcd,
    NetworkManager,
    Networkd,
};

// The client that keeps an interface's IPv4 lease. For dhclient, whether a daemon runs for it and
// the options that name its files (-pf, -lf, -cf, -sf, -df) and port (-p), which every command
// that acts for it must repeat.
struct DhcpClient
{
    DhcpClientKind kind = DhcpClientKind::None;
    bool running = false;
    std::vector<std::string> options;
};

// Which client manages the interface, from the processes of its namespace and the clients' lease
// folders: a dhclient naming the interface (one that NetworkManager runs counts as NetworkManager's;
// one for every interface cannot release one alone and counts as none), a dhcpcd naming it or
// managing every interface, NetworkManager or systemd-networkd running with a lease of theirs for
// it. None when no client that this knows is there.
DhcpClient FindDhcpClient(const std::vector<CommandLine>& processes, const DhcpLeaseDirs& dirs,
                          const std::string& ifName, uint32_t ifIndex);

enum class DhcpAction
{
    Release,
    Renew,
};

// The commands that make the client release or renew the interface's lease, to be run in order;
// none when the client has no such command (systemd-networkd keeps no release). dhclient's renew
// stops a running daemon without a release and starts it again, which asks the server for the
// lease it had.
std::vector<CommandLine> DhcpCommands(const DhcpClient& client, DhcpAction action, const std::string& ifName);

// Whether a text can be a link's name and go on a command line as one: 1 to 15 bytes, no "/",
// ":", white space or control character, not "." or "..", and not starting with "-" (an option).
bool IsValidInterfaceName(std::string_view name);

} // namespace corvale
