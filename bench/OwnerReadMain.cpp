// SPDX-License-Identifier: GPL-3.0-or-later
// corvale_owner_read [REFRESHES]: what a refresh of the connections list with the process shown
// reads, through LinuxIpHelper and SocketOwners, in the current network namespace: both TCP tables
// with the inodes, uids and traffic, the processes that hold the sockets and the users' names.
// REFRESHES (default 1) reads in one process: the first walks every process's descriptor table,
// the others find the owners in the cache. For owners_vs_ss.sh to time against `ss -tanp` as
// whole processes. Prints the rows, and how many have a process, to standard output.
#include "platform/LinuxIpHelper.h"
#include "platform/SocketOwners.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const long refreshes = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 1;
    if (argc > 2 || refreshes < 1) {
        std::fprintf(stderr, "usage: %s [REFRESHES]\n", argv[0]);
        return 2;
    }
    corvale::LinuxIpHelper helper;
    corvale::SocketOwners owners;
    corvale::UserNames users;
    corvale::MibTcpTableEx table;
    corvale::MibTcp6TableEx table6;
    std::vector<uint64_t> inodes;
    size_t owned = 0;
    size_t named = 0;
    for (long i = 0; i < refreshes; ++i) {
        if (int error = helper.GetTcpTablesEx(table, table6, true, corvale::kReadTraffic)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(error));
            return 1;
        }
        inodes.clear();
        for (const auto& row : table)
            inodes.push_back(row.inode);
        for (const auto& row : table6)
            inodes.push_back(row.inode);
        if (int error = owners.Update(inodes)) {
            std::fprintf(stderr, "%s: /proc: %s\n", argv[0], std::strerror(error));
            return 1;
        }
        owned = 0;
        named = 0;
        const auto look = [&](const auto& row) {
            if (const corvale::SocketProcess* process = owners.Find(row.inode))
                owned += !process->program.empty();
            named += !users.Name(row.uid).empty();
        };
        for (const auto& row : table)
            look(row);
        for (const auto& row : table6)
            look(row);
    }
    std::printf("rows %zu owned %zu named %zu walks %llu\n", table.size() + table6.size(), owned, named,
                static_cast<unsigned long long>(owners.Walks()));
    return 0;
}
