// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SocketOwners.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace corvale {

namespace {

constexpr std::string_view kSocketLink = "socket:[";
// "socket:[" and an inode of at most 20 digits and "]".
constexpr size_t kLinkBuffer = 64;
// The kernel's comm is at most 15 bytes and a newline.
constexpr size_t kCommBuffer = 64;
// getpwuid_r's buffer when sysconf gives no size.
constexpr size_t kPasswdBuffer = 16384;

// The PID a /proc entry names, 0 for an entry that is no process.
int PidOf(const char* name)
{
    int pid = 0;
    const char* end = name + std::strlen(name);
    const auto [ptr, ec] = std::from_chars(name, end, pid);
    return ec == std::errc() && ptr == end && pid > 0 ? pid : 0;
}

// The inode of a descriptor's link text, 0 when it is no socket.
uint64_t SocketInode(std::string_view link)
{
    if (!link.starts_with(kSocketLink) || !link.ends_with(']'))
        return 0;
    link.remove_prefix(kSocketLink.size());
    link.remove_suffix(1);
    uint64_t inode = 0;
    const auto [ptr, ec] = std::from_chars(link.data(), link.data() + link.size(), inode);
    return ec == std::errc() && ptr == link.data() + link.size() ? inode : 0;
}

// Calls onSocket(inode) for each socket among the open descriptors of the process; nothing for a
// process the caller may not look into or that has just exited.
template <class OnSocket> void ForEachSocket(int procFd, int pid, OnSocket&& onSocket)
{
    char path[32];
    const auto end = std::to_chars(path, path + sizeof path - 4, pid).ptr;
    std::memcpy(end, "/fd", 4);
    const int fdDir = openat(procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return;
    DIR* dir = fdopendir(fdDir);
    if (!dir) {
        close(fdDir);
        return;
    }
    char link[kLinkBuffer];
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const ssize_t length = readlinkat(fdDir, entry->d_name, link, sizeof link);
        if (length <= 0 || size_t(length) >= sizeof link)
            continue;
        if (const uint64_t inode = SocketInode({link, size_t(length)}))
            onSocket(inode);
    }
    closedir(dir);
}

} // namespace

SocketOwners::SocketOwners(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

std::vector<int> SocketOwners::ListProcesses(int& error) const
{
    std::vector<int> pids;
    DIR* dir = opendir(m_procRoot.c_str());
    if (!dir) {
        error = errno;
        return pids;
    }
    while (const dirent* entry = readdir(dir)) {
        if (const int pid = PidOf(entry->d_name))
            pids.push_back(pid);
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    error = 0;
    return pids;
}

std::string SocketOwners::ProgramOf(int pid) const
{
    const std::string path = m_procRoot + "/" + std::to_string(pid) + "/comm";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[kCommBuffer];
    const ssize_t length = read(fd, text, sizeof text);
    close(fd);
    if (length <= 0)
        return {};
    std::string_view name(text, size_t(length));
    if (name.ends_with('\n'))
        name.remove_suffix(1);
    return std::string(name);
}

// One pass over the descriptor tables in PID order, so that the first process found holding a
// socket is the one of lowest PID.
void SocketOwners::Walk(const std::vector<int>& pids, std::unordered_set<uint64_t>& wanted)
{
    ++m_walks;
    const int procFd = open(m_procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return;
    for (int pid : pids) {
        if (wanted.empty())
            break;
        bool holds = false;
        ForEachSocket(procFd, pid, [&](uint64_t inode) {
            if (wanted.erase(inode) != 0) {
                m_owner.emplace(inode, pid);
                holds = true;
            }
        });
        if (holds && !m_processes.contains(pid))
            m_processes.emplace(pid, SocketProcess{pid, ProgramOf(pid)});
    }
    close(procFd);
}

int SocketOwners::Update(std::span<const uint64_t> inodes)
{
    int error = 0;
    const std::vector<int> pids = ListProcesses(error);
    if (error != 0)
        return error;

    // A process that has gone takes its sockets' owners with it: a child may hold them now.
    std::erase_if(m_processes, [&](const auto& entry) {
        return !std::binary_search(pids.begin(), pids.end(), entry.first);
    });

    std::unordered_set<uint64_t> current;
    current.reserve(inodes.size());
    for (uint64_t inode : inodes) {
        if (inode != 0)
            current.insert(inode);
    }
    std::erase_if(m_owner, [&](const auto& entry) {
        return !current.contains(entry.first) || !m_processes.contains(entry.second);
    });
    std::erase_if(m_unowned, [&](uint64_t inode) { return !current.contains(inode); });

    std::unordered_set<uint64_t> wanted;
    for (uint64_t inode : current) {
        if (!m_owner.contains(inode) && !m_unowned.contains(inode))
            wanted.insert(inode);
    }
    if (!wanted.empty()) {
        Walk(pids, wanted);
        m_unowned.insert(wanted.begin(), wanted.end());
    }

    // Processes whose sockets have all gone are forgotten.
    std::unordered_set<int> holders;
    for (const auto& entry : m_owner)
        holders.insert(entry.second);
    std::erase_if(m_processes, [&](const auto& entry) { return !holders.contains(entry.first); });
    return 0;
}

const SocketProcess* SocketOwners::Find(uint64_t inode) const
{
    const auto owner = m_owner.find(inode);
    if (owner == m_owner.end())
        return nullptr;
    const auto process = m_processes.find(owner->second);
    return process == m_processes.end() ? nullptr : &process->second;
}

const std::string& UserNames::Name(uint32_t uid)
{
    if (const auto known = m_names.find(uid); known != m_names.end())
        return known->second;
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : kPasswdBuffer);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    std::string name = error == 0 && found ? std::string(found->pw_name) : std::to_string(uid);
    return m_names.emplace(uid, std::move(name)).first->second;
}

} // namespace corvale
