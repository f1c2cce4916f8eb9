// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DhcpClient.h"
#include "platform/LinuxIpHelper.h"
#include "platform/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <linux/capability.h>
#include <mutex>
#include <net/if.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace corvale {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProcRoot = "/proc";
constexpr const char* kThreadNetns = "/proc/thread-self/ns/net";

// dhclient ends with its release, and nothing is left that shows it kept the interface: the
// clients released here are remembered, so that a renew can start them again as they were.
struct Released
{
    std::string netns;
    uint32_t ifIndex = 0;
    std::string ifName;
    std::vector<std::string> options;
};

std::mutex g_releasedMutex;
std::vector<Released> g_released;

void Remember(const std::string& netns, const IpAdapterIndexMap& adapter, const DhcpClient& client)
{
    std::lock_guard lock(g_releasedMutex);
    std::erase_if(g_released,
                  [&](const Released& r) { return r.netns == netns && r.ifIndex == adapter.index; });
    g_released.push_back({netns, adapter.index, adapter.name, client.options});
}

DhcpClient Remembered(const std::string& netns, const IpAdapterIndexMap& adapter)
{
    std::lock_guard lock(g_releasedMutex);
    for (const Released& r : g_released) {
        if (r.netns == netns && r.ifIndex == adapter.index && r.ifName == adapter.name)
            return {DhcpClientKind::Dhclient, false, r.options};
    }
    return {};
}

// The capabilities of the calling thread, as the kernel checks them for a change.
bool HasNetAdmin()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_NET_ADMIN)].effective & CAP_TO_MASK(CAP_NET_ADMIN)) != 0;
}

int Act(const IpAdapterIndexMap& adapter, DhcpAction action)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kDhcpTimeoutMs);
    // The name goes on the client's command line: only a link's name, and the adapter's own.
    if (!IsValidInterfaceName(adapter.name))
        return EINVAL;
    if (if_nametoindex(adapter.name.c_str()) != adapter.index)
        return ENODEV;
    if (!HasNetAdmin())
        return EPERM;
    std::error_code error;
    const std::string netns = std::filesystem::read_symlink(kThreadNetns, error).string();
    if (error)
        return error.value();

    DhcpClient client =
        FindDhcpClient(ProcessesInNamespace(kProcRoot, netns), DhcpLeaseDirs(), adapter.name, adapter.index);
    if (client.kind == DhcpClientKind::None)
        client = Remembered(netns, adapter);
    const std::vector<CommandLine> commands = DhcpCommands(client, action, adapter.name);
    if (commands.empty())
        return EOPNOTSUPP;
    for (const CommandLine& command : commands) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        ProgramEnd end;
        if (int run = RunProgram(command, static_cast<int>(left), end))
            return run;
        if (end.exitStatus != 0)
            return EIO;
    }
    if (action == DhcpAction::Release && client.kind == DhcpClientKind::Dhclient)
        Remember(netns, adapter, client);
    return 0;
}

} // namespace

int LinuxIpHelper::IpReleaseAddress(const IpAdapterIndexMap& adapter)
{
    return Act(adapter, DhcpAction::Release);
}

int LinuxIpHelper::IpRenewAddress(const IpAdapterIndexMap& adapter)
{
    return Act(adapter, DhcpAction::Renew);
}

} // namespace corvale
