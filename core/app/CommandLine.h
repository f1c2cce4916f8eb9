// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnReport.h"
#include "core/tools/ToolSettings.h"
#include "platform/IpHelper.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace corvale {

struct CommandLineOptions
{
    enum Action
    {
        Gui,
        Report,
        Ping,  // --ping HOST
        Trace, // --trace HOST
        Help,
        Version,
        Invalid
    };
    Action action = Gui;
    // Which report --report names.
    enum ReportKind
    {
        ConnectionsReport,
        StatisticsReport,
        SystemReport,
    };
    ReportKind report = ConnectionsReport;
    bool tcp = true;
    bool udp = true;
    bool convert = false;
    bool json = false;    // --json: one JSON document instead of the text form
    bool process = false; // --process: the connections' owning processes (with --json)
    // The host of --ping or --trace and the run's settings: the panes' defaults, changed by the
    // options given (-w sets both timeouts).
    std::string host;
    PingSettings ping;
    TracerSettings tracer;
    std::string error; // what was wrong, for Invalid
    // The toolkit's own options for the window (-style fusion, -session id, ...), in their order.
    std::vector<std::string> windowArgs;
};

// Exit codes of the command-line forms.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Our options are read with getopt_long; single-dash words of more than one letter (-style, -session,
// -platform, ...) belong to the toolkit and go to the window with the value its known ones take.
CommandLineOptions ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();

// One connections report block of the live tables, both families: TCP rows, then UDP rows, each
// IPv4 then IPv6, "\n" line ends. Both tables are read first: on a failed read answers its errno
// value with the message in error, and nothing goes out.
int WriteConnectionsReport(IpHelper& ipHelper, const CommandLineOptions& options, std::time_t now,
                           const ReportOut& out, std::string& error);

// Carries out every action but Gui; answers the exit code.
int RunCommandLine(const CommandLineOptions& options, IpHelper& ipHelper, std::FILE* out, std::FILE* err);

} // namespace corvale
