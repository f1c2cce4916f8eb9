// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvale {

// The process that holds a socket: its PID and program name (the kernel's comm of it).
struct SocketProcess
{
    int pid = 0;
    std::string program;
};

// Who owns the sockets of a table read: the processes that hold them and the users' names. The
// system's answer comes from /proc and the user database (ProcOwnerSource); tests answer their own.
// One object per reading thread.
class SocketOwnerSource
{
public:
    virtual ~SocketOwnerSource() = default;
    // Brings the owners up to the sockets of a fresh read (their inodes; 0 is left out). 0 or an
    // errno value.
    virtual int Update(std::span<const uint64_t> inodes) = 0;
    // The process that holds the socket, nullptr when none that the caller may look into does.
    virtual const SocketProcess* Find(uint64_t inode) const = 0;
    // The user's name, or the uid as a number for one the system does not know.
    virtual const std::string& UserName(uint32_t uid) = 0;
};

} // namespace corvale
