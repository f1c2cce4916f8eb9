// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DhcpClient.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <net/if.h>
#include <system_error>

namespace corvale {

namespace {

// A command line longer than this is no client's.
constexpr std::streamsize kMaxCommandLine = 64 * 1024;
// IFNAMSIZ counts the terminating NUL, which a name's length here does not.
constexpr size_t kMaxLinkName = IFNAMSIZ - 1;

// dhclient's options that take a value, and those of them that every command must repeat.
constexpr std::string_view kDhclientValueOptions[] = {
    "-pf",
    "-lf",
    "-cf",
    "-sf",
    "-df",
    "-p",
    "-s",
    "-e",
    "-D",
    "--dad-wait-time",
    "--prefix-len-hint",
    "--decline-wait-time",
    "--address-prefix-len",
};
// An option listed here must also stand in kDhclientValueOptions, since ParseDhclient looks here
// once it has matched that list.
constexpr std::string_view kDhclientKeptOptions[] = {"-pf", "-lf", "-cf", "-sf", "-df", "-p"};
// NetworkManager runs dhclient with its own helper as the script.
constexpr std::string_view kNetworkManagerHelper = "nm-dhcp-helper";

template <class List> bool Contains(const List& list, std::string_view value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::string_view BaseName(std::string_view path)
{
    // "/sbin/dhclient" gives "dhclient"; a text without a slash is returned whole. The result is a
    // view into path's text, which must outlive it.
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsProgram(const CommandLine& line, std::string_view name)
{
    return !line.empty() && BaseName(line[0]) == name;
}

// A process title that dhcpcd sets ("dhcpcd: [manager] [ip4]", "dhcpcd: eth0 [ip4]") or its path.
bool IsDhcpcd(const CommandLine& line)
{
    if (line.empty())
        return false;
    const std::string_view name = BaseName(line[0]);
    return name == "dhcpcd" || name.starts_with("dhcpcd:");
}

// Reads a /proc cmdline file, whose arguments each end in a NUL. A file that cannot be opened
// gives an empty line, as does a process without arguments, such as a kernel thread.
CommandLine ReadCommandLine(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A /proc file reports no useful size, so a buffer of the largest accepted length is read into
    // and then cut to what arrived. A longer command line is truncated, not refused.
    std::string text(static_cast<size_t>(kMaxCommandLine), '\0');
    in.read(text.data(), kMaxCommandLine);
    text.resize(static_cast<size_t>(in.gcount()));
    CommandLine line;
    for (size_t from = 0; from < text.size();) {
        // The minimum turns npos into the end of the text, so a last argument without its NUL is
        // still taken. Empty arguments are kept here, while the split at blanks below drops empty
        // pieces.
        const size_t end = std::min(text.find('\0', from), text.size());
        line.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    // A title set over the whole area comes as one text with blanks.
    if (line.size() == 1 && line[0].find(' ') != std::string::npos) {
        // The copy is needed because clearing line destroys its first string. "dhcpcd: eth0 [ip4]"
        // becomes "dhcpcd:", "eth0" and "[ip4]", the form that IsDhcpcd and DhcpcdServes work on.
        std::string title = line[0];
        line.clear();
        for (size_t from = 0; from < title.size();) {
            const size_t end = std::min(title.find(' ', from), title.size());
            if (end > from)
                line.emplace_back(title.substr(from, end - from));
            from = end + 1;
        }
    }
    return line;
}

struct DhclientLine
{
    bool ipv6 = false;
    // Option and value alternate in this flat list, so it can be put on a new command line as it
    // is.
    std::vector<std::string> kept;
    std::vector<std::string> interfaces;
};

DhclientLine ParseDhclient(const CommandLine& line)
{
    DhclientLine parsed;
    for (size_t i = 1; i < line.size(); ++i) {
        const std::string& arg = line[i];
        // A value option that ends the line has no value to take; it falls through the other
        // branches and is ignored.
        if (Contains(kDhclientValueOptions, arg) && i + 1 < line.size()) {
            if (Contains(kDhclientKeptOptions, arg))
                parsed.kept.insert(parsed.kept.end(), {arg, line[i + 1]});
            // Steps over the value, so that in "-pf /run/d.pid eth0" the path is not taken for an
            // interface.
            ++i;
        } else if (arg == "-6") {
            parsed.ipv6 = true;
        } else if (arg == "-4") {
            parsed.ipv6 = false;
        } else if (!arg.starts_with("-")) {
            parsed.interfaces.push_back(arg);
        }
    }
    return parsed;
}

// dhcpcd in manager mode names no interface and takes commands for each; otherwise the interfaces
// are its plain arguments.
bool DhcpcdServes(const CommandLine& line, const std::string& ifName)
{
    std::vector<std::string> interfaces;
    for (size_t i = 1; i < line.size(); ++i) {
        // Bracketed words are tags of the process title. "dhcpcd: [manager] [ip4]" thus leaves no
        // interface and serves each one, while "dhcpcd: eth0 [ip4]" serves eth0 alone.
        if (!line[i].starts_with("-") && !line[i].starts_with("["))
            interfaces.push_back(line[i]);
    }
    return interfaces.empty() || Contains(interfaces, ifName);
}

bool Exists(const std::filesystem::path& path)
{
    // The error_code overload does not throw; a path that cannot be examined counts as absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// NetworkManager's lease files are named CLIENT-UUID-IFNAME.lease.
bool HasNetworkManagerLease(const std::filesystem::path& dir, const std::string& ifName)
{
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
        return false;
    // The leading dash belongs to the match: without it, a lease of "veth0" would also pass for
    // "eth0".
    const std::string suffix = "-" + ifName + ".lease";
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if ((name.starts_with("internal-") || name.starts_with("dhclient-")) && name.ends_with(suffix))
            return true;
    }
    return false;
}

bool AnyRuns(const std::vector<CommandLine>& processes, std::string_view name)
{
    return std::any_of(processes.begin(), processes.end(),
                       [&](const CommandLine& line) { return IsProgram(line, name); });
}

// Takes the command by value and extends that copy. The interface goes last, after the options and
// their values.
CommandLine WithInterface(CommandLine command, const std::vector<std::string>& options,
                          const std::string& ifName)
{
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(ifName);
    return command;
}

} // namespace

std::vector<CommandLine> ProcessesInNamespace(const std::filesystem::path& procRoot, const std::string& netns)
{
    std::vector<CommandLine> processes;
    std::error_code error;
    std::filesystem::directory_iterator it(procRoot, error);
    if (error)
        return processes;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // Process folders have purely numeric names; the other entries of /proc are passed over.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c); }))
            continue;
        std::error_code linkError;
        const std::filesystem::path ns =
            std::filesystem::read_symlink(entry.path() / "ns" / "net", linkError);
        // The link cannot be read when the process has ended meanwhile or access is denied; the
        // process is then left out and the scan goes on.
        if (linkError || ns.string() != netns)
            continue;
        CommandLine line = ReadCommandLine(entry.path() / "cmdline");
        if (!line.empty())
            processes.push_back(std::move(line));
    }
    return processes;
}

// Processes that name the interface are tried first, in the order given, and the first match
// decides. Lease files are consulted after that, and count only together with their running
// program, because a file can outlast the program that wrote it.
DhcpClient FindDhcpClient(const std::vector<CommandLine>& processes, const DhcpLeaseDirs& dirs,
                          const std::string& ifName, uint32_t ifIndex)
{
    DhcpClient client;
    for (const CommandLine& line : processes) {
        if (IsProgram(line, "dhclient")) {
            const DhclientLine parsed = ParseDhclient(line);
            // One that serves every interface cannot stop for one of them alone.
            if (parsed.ipv6 || !Contains(parsed.interfaces, ifName))
                continue;
            // The element after "-sf" is its value, because ParseDhclient stores options in pairs.
            const auto script = std::find(parsed.kept.begin(), parsed.kept.end(), "-sf");
            if (script != parsed.kept.end() && BaseName(*std::next(script)) == kNetworkManagerHelper)
                return {DhcpClientKind::NetworkManager, true, {}};
            return {DhcpClientKind::Dhclient, true, parsed.kept};
        }
        if (IsDhcpcd(line) && DhcpcdServes(line, ifName))
            return {DhcpClientKind::Dhcpcd, true, {}};
    }
    if (AnyRuns(processes, "NetworkManager") && HasNetworkManagerLease(dirs.networkManager, ifName))
        return {DhcpClientKind::NetworkManager, true, {}};
    // systemd-networkd names a lease file by interface index, so index 3 is looked up as "3" in
    // its folder.
    if (AnyRuns(processes, "systemd-networkd") && Exists(dirs.networkd / std::to_string(ifIndex)))
        return {DhcpClientKind::Networkd, true, {}};
    return client;
}

std::vector<CommandLine> DhcpCommands(const DhcpClient& client, DhcpAction action, const std::string& ifName)
{
    const bool release = action == DhcpAction::Release;
    switch (client.kind) {
    case DhcpClientKind::Dhclient:
        if (release)
            return {WithInterface({"dhclient", "-r"}, client.options, ifName)};
        // With a daemon running, -x ends it without giving up the lease and -1 then makes one
        // attempt to get a lease. The order matters, as the old daemon must be gone before the new
        // one takes over its files. For options "-pf /run/d.pid" on eth0 the first command is
        // "dhclient -x -pf /run/d.pid eth0".
        if (client.running)
            return {WithInterface({"dhclient", "-x"}, client.options, ifName),
                    WithInterface({"dhclient", "-1"}, client.options, ifName)};
        return {WithInterface({"dhclient", "-1"}, client.options, ifName)};
    case DhcpClientKind::Dhcpcd:
        // For dhcpcd, -k releases the lease and -n renews it.
        return {{"dhcpcd", release ? "-k" : "-n", ifName}};
    case DhcpClientKind::NetworkManager:
        return {{"nmcli", "device", release ? "disconnect" : "connect", ifName}};
    case DhcpClientKind::Networkd:
        if (release)
            return {};
        return {{"networkctl", "renew", ifName}};
    case DhcpClientKind::None:
        break;
    }
    return {};
}

bool IsValidInterfaceName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxLinkName || name == "." || name == ".." || name.front() == '-')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The character functions of <cctype> are undefined for negative values other than EOF,
        // and char may be signed, so bytes above 127 are converted first.
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == ':' || std::isspace(byte) || std::iscntrl(byte);
    });
}

} // namespace corvale
