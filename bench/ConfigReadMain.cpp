// SPDX-License-Identifier: GPL-3.0-or-later
// corvale_config_read READ...: the configuration table reads the program makes, one per READ,
// sorted, through LinuxIpHelper, in the current network namespace; for routes_vs_ip.sh to time
// against ip as whole processes. Each read's row count goes to standard output.
//   links    GetIfTable          addrs   GetIpAddrTable     addrs6   GetIpAddr6Table
//   routes   GetIpForwardTable   routes6 GetIpForward6Table
//   neigh    GetIpNetTable       neigh6  GetIpNet6Table
#include "platform/LinuxIpHelper.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

using corvale::LinuxIpHelper;

template <class Table>
std::function<int(LinuxIpHelper&, size_t&)> Reader(int (LinuxIpHelper::*read)(Table&, bool))
{
    return [read](LinuxIpHelper& helper, size_t& rows) {
        Table table;
        const int error = (helper.*read)(table, true);
        rows = table.size();
        return error;
    };
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, std::function<int(LinuxIpHelper&, size_t&)>> reads = {
        {"links", Reader(&LinuxIpHelper::GetIfTable)},
        {"addrs", Reader(&LinuxIpHelper::GetIpAddrTable)},
        {"addrs6", Reader(&LinuxIpHelper::GetIpAddr6Table)},
        {"routes", Reader(&LinuxIpHelper::GetIpForwardTable)},
        {"routes6", Reader(&LinuxIpHelper::GetIpForward6Table)},
        {"neigh", Reader(&LinuxIpHelper::GetIpNetTable)},
        {"neigh6", Reader(&LinuxIpHelper::GetIpNet6Table)},
    };
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s links|addrs|addrs6|routes|routes6|neigh|neigh6...\n", argv[0]);
        return 2;
    }
    LinuxIpHelper helper;
    for (int i = 1; i < argc; ++i) {
        const auto read = reads.find(argv[i]);
        if (read == reads.end()) {
            std::fprintf(stderr, "%s: unknown read '%s'\n", argv[0], argv[i]);
            return 2;
        }
        size_t rows = 0;
        if (int error = read->second(helper, rows)) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[i], std::strerror(error));
            return 1;
        }
        std::printf("%s %zu\n", argv[i], rows);
    }
    return 0;
}
