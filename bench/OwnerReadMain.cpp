// SPDX-License-Identifier: GPL-3.0-or-later
// corvale_owner_read [REFRESHES]: what a refresh of the connections list with its owner and traffic
// columns shown reads, through the list's own table read (ConnTableRead with every extra column, its
// detail reader and the /proc owner source), in the current network namespace: both TCP tables with
// inodes, uids and traffic, the processes that hold the sockets and the users' names.
// REFRESHES (default 1) reads in one process: the first walks every process's descriptor table,
// the others find the owners in the cache. For owners_vs_ss.sh to time against `ss -tanp` as
// whole processes. Prints the rows, and how many have a process and a user, to standard output.
#include "core/conn/ConnDetailReader.h"
#include "core/conn/ConnTableRead.h"
#include "platform/LinuxIpHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const long refreshes = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 1;
    if (argc > 2 || refreshes < 1) {
        std::fprintf(stderr, "usage: %s [REFRESHES]\n", argv[0]);
        return 2;
    }
    corvale::LinuxIpHelper helper;
    corvale::ConnDetailReader details;
    size_t rows = 0;
    size_t owned = 0;
    size_t named = 0;
    for (long i = 0; i < refreshes; ++i) {
        corvale::ConnTableRead read;
        read.tcp = true;
        read.ipv6 = true;
        read.columns = corvale::kConnAllExtraColumns;
        read.details = &details;
        read.Read(helper);
        if (read.tcpResult != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(read.tcpResult));
            return 1;
        }
        rows = read.tcpCount;
        owned = 0;
        named = 0;
        if (const auto& table = read.tcpDetails) {
            for (size_t row = 0; row < table->Size(); ++row) {
                owned += !table->DetailAt(row).program.empty();
                named += !table->DetailAt(row).user.empty();
            }
        }
    }
    std::printf("rows %zu owned %zu named %zu\n", rows, owned, named);
    return 0;
}
