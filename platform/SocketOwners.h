// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SocketOwnerSource.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvale {

// The processes that hold the sockets of a table read, found in their descriptor tables under
// /proc (links "socket:[INODE]"). Kept from one read to the next: an update lists the processes
// once and walks their descriptor tables only when a socket is new to it, or the process that held
// one has gone. Sockets of processes whose tables the caller may not read (another user's, without
// privileges) have no process. One object per reading thread.
class SocketOwners
{
public:
    explicit SocketOwners(std::string procRoot = "/proc");

    // Brings the owners up to the sockets of a fresh read (inode 0, a socket without descriptors,
    // is left out): forgets the sockets that are gone and those of processes that have exited, and
    // looks for the new ones. 0, or the errno of listing the processes.
    int Update(std::span<const uint64_t> inodes);

    // The process that holds the socket, nullptr when none that the caller may look into does (the
    // one of lowest PID when several share it).
    const SocketProcess* Find(uint64_t inode) const;

    // How many walks over the descriptor tables the updates made.
    uint64_t Walks() const { return m_walks; }

private:
    std::vector<int> ListProcesses(int& error) const;
    void Walk(const std::vector<int>& pids, std::unordered_set<uint64_t>& wanted);
    std::string ProgramOf(int pid) const;

    std::string m_procRoot;
    std::unordered_map<uint64_t, int> m_owner;          // inode -> PID
    std::unordered_set<uint64_t> m_unowned;             // looked for, held by no process seen
    std::unordered_map<int, SocketProcess> m_processes; // the processes m_owner names
    uint64_t m_walks = 0;
};

// User names by uid through the system's user database, remembered; the uid as a number for one it
// does not know, as ss shows it.
class UserNames
{
public:
    const std::string& Name(uint32_t uid);

private:
    std::unordered_map<uint32_t, std::string> m_names;
};

// The system's owners: the processes' descriptor tables under /proc and the user database.
class ProcOwnerSource final : public SocketOwnerSource
{
public:
    explicit ProcOwnerSource(std::string procRoot = "/proc") : m_owners(std::move(procRoot)) {}
    int Update(std::span<const uint64_t> inodes) override { return m_owners.Update(inodes); }
    const SocketProcess* Find(uint64_t inode) const override { return m_owners.Find(inode); }
    const std::string& UserName(uint32_t uid) override { return m_users.Name(uid); }
    const SocketOwners& Owners() const { return m_owners; }

private:
    SocketOwners m_owners;
    UserNames m_users;
};

} // namespace corvale
