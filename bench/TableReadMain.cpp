// SPDX-License-Identifier: GPL-3.0-or-later
// corvale_table_read READ...: the table reads the program makes, one per READ, sorted, in the
// current network namespace, through LinuxIpHelper; for report_vs_ss.sh to time against each other
// as whole processes. Each read's row counts go to standard output.
//   tcp    the IPv4 TCP table (GetTcpTable)      tcp46  both TCP tables at once (GetTcpTables)
//   udp    the IPv4 UDP table (GetUdpTable)      udp46  both UDP tables at once (GetUdpTables)
#include "platform/LinuxIpHelper.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s tcp|tcp46|udp|udp46...\n", argv[0]);
        return 2;
    }
    corvale::LinuxIpHelper helper;
    for (int i = 1; i < argc; ++i) {
        const char* read = argv[i];
        int error = 0;
        size_t rows = 0;
        size_t rows6 = 0;
        if (std::strcmp(read, "tcp") == 0 || std::strcmp(read, "tcp46") == 0) {
            corvale::MibTcpTable table;
            corvale::MibTcp6Table table6;
            error = read[3] ? helper.GetTcpTables(table, table6, true) : helper.GetTcpTable(table, true);
            rows = table.size();
            rows6 = table6.size();
        } else if (std::strcmp(read, "udp") == 0 || std::strcmp(read, "udp46") == 0) {
            corvale::MibUdpTable table;
            corvale::MibUdp6Table table6;
            error = read[3] ? helper.GetUdpTables(table, table6, true) : helper.GetUdpTable(table, true);
            rows = table.size();
            rows6 = table6.size();
        } else {
            std::fprintf(stderr, "%s: unknown read '%s'\n", argv[0], read);
            return 2;
        }
        if (error != 0) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], read, std::strerror(error));
            return 1;
        }
        std::printf("%s %zu %zu\n", read, rows, rows6);
    }
    return 0;
}
