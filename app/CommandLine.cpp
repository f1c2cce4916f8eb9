/*
 * Turns the program's arguments into options, then carries out the actions that need no window:
 * help, version and the connections report. Parsing prints nothing; a bad argument travels as an
 * Invalid action with its message until RunCommandLine writes it to err, followed by the usage
 * text. For a report, the tables are read through the IpHelper and their rows go piece by piece to
 * a callback that writes the output file and remembers its first error.
 */
#include "app/CommandLine.h"

#include "conn/ConnModel.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <string_view>

namespace corvale {
namespace {

constexpr std::string_view kReportOption = "--report";
constexpr std::string_view kConnectionsReport = "connections";

CommandLineOptions Invalid(std::string error)
{
    CommandLineOptions options;
    options.action = CommandLineOptions::Invalid;
    options.error = std::move(error);
    return options;
}

std::string ReadFailure(const char* table, int error)
{
    return "corvale: reading the " + std::string(table) + " table failed: " + FormatSystemError(error) + "\n";
}

bool WriteAll(std::FILE* file, const std::string& text)
{
    // The flush counts towards the result because a buffered fwrite can succeed while the data
    // still fails to reach the file.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

} // namespace

CommandLineOptions ParseCommandLine(int argc, const char* const* argv)
{
    CommandLineOptions options;
    if (argc <= 1)
        return options;

    const std::string_view first = argv[1];
    // Accepted only when alone: with a further argument it falls through to the loop below, which
    // rejects it as unknown.
    if (argc == 2 && first == "--help") {
        options.action = CommandLineOptions::Help;
        return options;
    }
    if (argc == 2 && first == "--version") {
        options.action = CommandLineOptions::Version;
        return options;
    }

    bool report = false;
    bool onlyTcp = false;
    bool onlyUdp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kReportOption || arg.starts_with("--report=")) {
            std::string_view kind;
            if (arg == kReportOption) {
                if (i + 1 >= argc)
                    return Invalid("--report needs the report's name");
                // Stepping i takes the name along with its option, so the loop doesn't read it as
                // an argument of its own.
                kind = argv[++i];
            } else {
                // The 1 skips the equals sign: --report=connections is cut at 9, leaving
                // connections, while --report= leaves an empty name that the check below rejects.
                kind = arg.substr(kReportOption.size() + 1);
            }
            if (kind != kConnectionsReport)
                return Invalid("unknown report '" + std::string(kind) + "'");
            report = true;
        } else if (arg == "--tcp") {
            onlyTcp = true;
        } else if (arg == "--udp") {
            onlyUdp = true;
        } else if (arg == "--convert") {
            options.convert = true;
        } else {
            return Invalid("unknown argument '" + std::string(arg) + "'");
        }
    }
    if (!report)
        return Invalid("--tcp, --udp and --convert belong to --report connections");
    if (onlyTcp && onlyUdp)
        return Invalid("--tcp and --udp exclude each other");
    options.action = CommandLineOptions::Report;
    // Each flag switches the other table off: --tcp gives tcp true and udp false, and with neither
    // flag both are true.
    options.tcp = !onlyUdp;
    options.udp = !onlyTcp;
    return options;
}

std::string UsageText()
{
    return "Usage: corvale\n"
           "       corvale --report connections [--tcp | --udp] [--convert]\n"
           "       corvale --help | --version\n"
           "\n"
           "Without arguments the window opens (in builds that have it).\n"
           "  --report connections  print the TCP and UDP tables as one connections report\n"
           "  --tcp, --udp          the TCP table only, the UDP table only\n"
           "  --convert             ports as service names\n"
           "  --help                this text\n"
           "  --version             the program's version\n";
}

int WriteConnectionsReport(IpHelper& ipHelper, const CommandLineOptions& options, std::time_t now,
                           const ReportOut& out, std::string& error)
{
    MibTcpTable tcp;
    MibUdpTable udp;
    // The reads come before any output, so a failed UDP read doesn't leave a header and TCP rows
    // behind.
    if (options.tcp) {
        if (const int rc = ipHelper.GetTcpTable(tcp, true)) {
            error = ReadFailure("TCP", rc);
            return rc;
        }
    }
    if (options.udp) {
        if (const int rc = ipHelper.GetUdpTable(udp, true)) {
            error = ReadFailure("UDP", rc);
            return rc;
        }
    }
    WriteHeader(out, now);
    if (options.tcp)
        WriteRows(out, ConnModel::SnapshotFromTable(tcp), false, options.convert, {});
    if (options.udp)
        WriteRows(out, ConnModel::SnapshotFromTable(udp), true, options.convert, {});
    return 0;
}

int RunCommandLine(const CommandLineOptions& options, IpHelper& ipHelper, std::FILE* out, std::FILE* err)
{
    switch (options.action) {
    case CommandLineOptions::Help:
        return WriteAll(out, UsageText()) ? kExitOk : kExitFailure;
    case CommandLineOptions::Version:
        return WriteAll(out, "corvale " CORVALE_VERSION "\n") ? kExitOk : kExitFailure;
    case CommandLineOptions::Report: {
        // The rows come in pieces of a few hundred kilobytes, each written at once.
        int writeError = 0;
        // The callback returns nothing, so the first error is kept here and later pieces are
        // dropped. EIO stands in when errno is 0, since 0 would pass for success.
        const ReportOut write = [out, &writeError](const std::string& piece) {
            if (writeError == 0 && std::fwrite(piece.data(), 1, piece.size(), out) != piece.size())
                writeError = errno ? errno : EIO;
        };
        std::string error;
        if (WriteConnectionsReport(ipHelper, options, std::time(nullptr), write, error) != 0) {
            WriteAll(err, error);
            return kExitFailure;
        }
        // Buffered rows may fail only at this flush; after an earlier error it is skipped and that
        // error is the one reported.
        if (writeError == 0 && std::fflush(out) != 0)
            writeError = errno ? errno : EIO;
        if (writeError != 0) {
            WriteAll(err, "corvale: writing the report failed: " + FormatSystemError(writeError) + "\n");
            return kExitFailure;
        }
        return kExitOk;
    }
    case CommandLineOptions::Invalid:
        WriteAll(err, "corvale: " + options.error + "\n" + UsageText());
        return kExitUsage;
    case CommandLineOptions::Gui:
        break;
    }
    // Gui lands here: main handles it beforehand, so a caller that passes it on gets the usage
    // text and the usage exit code.
    WriteAll(err, UsageText());
    return kExitUsage;
}

} // namespace corvale
