#include "core/app/CommandLine.h"

#include "core/conn/ConnModel.h"
#include "core/stats/StatReport.h"
#include "core/sys/SysReport.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <getopt.h>
#include <string_view>

namespace corvale {
namespace {

constexpr std::string_view kConnectionsReport = "connections";
constexpr std::string_view kStatisticsReport = "statistics";
constexpr std::string_view kSystemReport = "system";

// getopt_long answers these for the long forms; numbers above any letter, so that its optopt tells a
// long option's trouble from an unknown letter.
enum LongOption
{
    kOptReport = 256,
    kOptTcp,
    kOptUdp,
    kOptConvert,
    kOptHelp,
    kOptVersion
};

// "-": words that are no option come back in their place (code 1); ":": a missing value answers ':'.
constexpr const char* kShortOptions = "-:hV";
constexpr option kLongOptions[] = {
    {"report", required_argument, nullptr, kOptReport},
    {"tcp", no_argument, nullptr, kOptTcp},
    {"udp", no_argument, nullptr, kOptUdp},
    {"convert", no_argument, nullptr, kOptConvert},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// The toolkit's window options that take the next word as their value (QGuiApplication, QApplication
// and the X11 platform); its other options, and unknown ones, are single words.
constexpr std::string_view kWindowOptionsWithValue[] = {"-platform",
                                                        "-platformpluginpath",
                                                        "-platformtheme",
                                                        "-plugin",
                                                        "-qwindowgeometry",
                                                        "-geometry",
                                                        "-qwindowicon",
                                                        "-icon",
                                                        "-qwindowtitle",
                                                        "-title",
                                                        "-session",
                                                        "-display",
                                                        "-name",
                                                        "-visual",
                                                        "-style",
                                                        "-stylesheet"};

// A single dash and more than one letter: -style, -session, -platform=... (-h and -V are ours).
bool IsWindowOption(std::string_view arg)
{
    return arg.size() > 2 && arg[0] == '-' && arg[1] != '-';
}

bool TakesValue(std::string_view arg)
{
    return std::find(std::begin(kWindowOptionsWithValue), std::end(kWindowOptionsWithValue), arg) !=
           std::end(kWindowOptionsWithValue);
}

// An option as the user typed it, without a value given with "=".
std::string OptionWord(std::string_view arg)
{
    return std::string(arg.substr(0, arg.starts_with("--") ? arg.find('=') : std::string_view::npos));
}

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
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

// The counters that could be read go out even when a protocol's could not; that one is told and the
// exit code says so.
int RunStatisticsReport(IpHelper& ipHelper, std::FILE* out, std::FILE* err)
{
    std::string text;
    std::string error;
    const int rc = WriteStatisticsReport(ipHelper, text, error);
    if (!WriteAll(out, text)) {
        WriteAll(err, "corvale: writing the report failed: " + FormatSystemError(errno ? errno : EIO) + "\n");
        return kExitFailure;
    }
    if (rc != 0) {
        WriteAll(err, error);
        return kExitFailure;
    }
    return kExitOk;
}

// Writes the pieces of a report as they come; the first failure stops the writing and is kept.
class PieceWriter
{
public:
    explicit PieceWriter(std::FILE* out) : m_out(out) {}

    ReportOut Out()
    {
        return [this](const std::string& piece) {
            if (m_error == 0 && std::fwrite(piece.data(), 1, piece.size(), m_out) != piece.size())
                m_error = errno ? errno : EIO;
        };
    }
    // Flushes; false, with the failure told on err, when the report could not be written whole.
    bool Finish(std::FILE* err)
    {
        if (m_error == 0 && std::fflush(m_out) != 0)
            m_error = errno ? errno : EIO;
        if (m_error == 0)
            return true;
        WriteAll(err, "corvale: writing the report failed: " + FormatSystemError(m_error) + "\n");
        return false;
    }

private:
    std::FILE* m_out;
    int m_error = 0;
};

// Every section goes out, a failed read as the failure row that the view shows for it; each failed
// read is told on err as well, and the exit code says so.
int RunSystemReport(IpHelper& ipHelper, std::FILE* out, std::FILE* err)
{
    PieceWriter writer(out);
    std::vector<std::string> failures;
    WriteSystemReport(ipHelper, writer.Out(), failures);
    if (!writer.Finish(err))
        return kExitFailure;
    for (const std::string& failure : failures)
        WriteAll(err, "corvale: " + failure + "\n");
    return failures.empty() ? kExitOk : kExitFailure;
}

} // namespace

CommandLineOptions ParseCommandLine(int argc, const char* const* argv)
{
    CommandLineOptions options;
    if (argc < 1)
        return options;

    // The toolkit's words are taken out first: getopt would read -style as the letters s, t, y, l, e.
    std::vector<char*> ours{const_cast<char*>(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            for (; i < argc; ++i)
                ours.push_back(const_cast<char*>(argv[i]));
            break;
        }
        if (!IsWindowOption(arg)) {
            ours.push_back(const_cast<char*>(argv[i]));
            continue;
        }
        options.windowArgs.emplace_back(arg);
        if (TakesValue(arg)) {
            if (i + 1 >= argc)
                return Invalid("'" + std::string(arg) + "' needs a value");
            options.windowArgs.emplace_back(argv[++i]);
        }
    }

    // getopt keeps its state in globals: optind 0 starts it afresh, opterr 0 keeps it quiet.
    optind = 0;
    opterr = 0;
    const int count = int(ours.size());
    ours.push_back(nullptr);
    std::vector<std::string> given; // our options as typed, in their order
    std::string alone;              // -h, --help, -V or --version as typed
    std::string secondAlone;        // another of them after it
    std::string protocolOption;     // the first of --tcp, --udp, --convert as typed
    bool report = false;
    bool onlyTcp = false;
    bool onlyUdp = false;
    for (;;) {
        // Each word holds one option (letters are never grouped: "-hV" is the toolkit's), so the word
        // read is the one where getopt stood.
        const size_t at = size_t(std::max(optind, 1));
        const int c = getopt_long(count, ours.data(), kShortOptions, kLongOptions, nullptr);
        if (c == -1)
            break;
        const std::string word = at < size_t(count) ? OptionWord(ours[at]) : std::string();
        switch (c) {
        case 1:
            return Invalid("unexpected argument '" + std::string(optarg) + "'");
        case ':':
            return Invalid("'" + word + "' needs the report's name");
        case '?':
            if (optopt > 0 && optopt < kOptReport)
                return Invalid("unknown option '-" + std::string(1, char(optopt)) + "'");
            if (optopt != 0)
                return Invalid("'" + word + "' takes no value");
            return Invalid("unknown option '" + word + "'");
        case 'h':
        case kOptHelp:
        case 'V':
        case kOptVersion:
            if (!alone.empty()) {
                if (secondAlone.empty())
                    secondAlone = word;
                break;
            }
            options.action =
                c == 'h' || c == kOptHelp ? CommandLineOptions::Help : CommandLineOptions::Version;
            alone = word;
            break;
        case kOptReport:
            if (optarg == kConnectionsReport)
                options.report = CommandLineOptions::ConnectionsReport;
            else if (optarg == kStatisticsReport)
                options.report = CommandLineOptions::StatisticsReport;
            else if (optarg == kSystemReport)
                options.report = CommandLineOptions::SystemReport;
            else
                return Invalid("unknown report '" + std::string(optarg) + "'");
            report = true;
            break;
        case kOptTcp:
            onlyTcp = true;
            break;
        case kOptUdp:
            onlyUdp = true;
            break;
        case kOptConvert:
            options.convert = true;
            break;
        }
        if (c != 'h' && c != kOptHelp && c != 'V' && c != kOptVersion)
            given.push_back(word);
        if (protocolOption.empty() && (c == kOptTcp || c == kOptUdp || c == kOptConvert))
            protocolOption = word;
    }
    if (optind < count)
        return Invalid("unexpected argument '" + std::string(ours[size_t(optind)]) + "'");

    if (!alone.empty()) {
        // -h and -V stand alone: anything else with them is a mistake worth pointing at.
        std::string other = !secondAlone.empty() ? secondAlone
                            : !given.empty()     ? given.front()
                                                 : std::string();
        if (other.empty() && !options.windowArgs.empty())
            other = options.windowArgs.front();
        if (!other.empty())
            return Invalid("'" + other + "' does not go with '" + alone + "'");
        return options;
    }
    if (!protocolOption.empty() && (!report || options.report != CommandLineOptions::ConnectionsReport))
        return Invalid("'" + protocolOption + "' belongs to --report connections");
    if (!report) {
        options.action = CommandLineOptions::Gui;
        return options;
    }
    if (!options.windowArgs.empty())
        return Invalid("the window's option '" + options.windowArgs.front() + "' does not go with --report");
    if (onlyTcp && onlyUdp)
        return Invalid("--tcp and --udp exclude each other");
    options.action = CommandLineOptions::Report;
    options.tcp = !onlyUdp;
    options.udp = !onlyTcp;
    return options;
}

std::string UsageText()
{
    return "Usage: corvale [window options]\n"
           "       corvale --report connections [--tcp | --udp] [--convert]\n"
           "       corvale --report statistics\n"
           "       corvale --report system\n"
           "       corvale -h | --help | -V | --version\n"
           "\n"
           "Without a report the window opens (in builds that have it).\n"
           "  --report connections  print the TCP and UDP tables as one connections report\n"
           "  --tcp, --udp          the TCP table only, the UDP table only\n"
           "  --convert             ports as service names\n"
           "  --report statistics   print the TCP, UDP, IP and ICMP counters, one a line: protocol, number\n"
           "                        within its protocol, description and value, separated by tabs\n"
           "  --report system       print every row of the system view's sections (network parameters,\n"
           "                        adapters, interfaces, routes, ARP cache), one a line: section, number\n"
           "                        within it (empty for none), description and value, separated by tabs\n"
           "  -h, --help            this text\n"
           "  -V, --version         the program's version\n"
           "  --                    the end of the options\n"
           "Window options are the toolkit's own and go to the window: -platform name, -style name,\n"
           "-display host:screen, -session id, -geometry WxH+X+Y, -reverse, ...\n";
}

int WriteConnectionsReport(IpHelper& ipHelper, const CommandLineOptions& options, std::time_t now,
                           const ReportOut& out, std::string& error)
{
    MibTcpTable tcp;
    MibTcp6Table tcp6;
    MibUdpTable udp;
    MibUdp6Table udp6;
    if (options.tcp) {
        if (const int rc = ipHelper.GetTcpTables(tcp, tcp6, true)) {
            error = ReadFailure("TCP", rc);
            return rc;
        }
    }
    if (options.udp) {
        if (const int rc = ipHelper.GetUdpTables(udp, udp6, true)) {
            error = ReadFailure("UDP", rc);
            return rc;
        }
    }
    WriteHeader(out, now);
    if (options.tcp)
        WriteRows(out, ReportRows(tcp, tcp6), false, options.convert, {});
    if (options.udp)
        WriteRows(out, ReportRows(udp, udp6), true, options.convert, {});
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
        if (options.report == CommandLineOptions::StatisticsReport)
            return RunStatisticsReport(ipHelper, out, err);
        if (options.report == CommandLineOptions::SystemReport)
            return RunSystemReport(ipHelper, out, err);
        // The rows come in pieces of a few hundred kilobytes, each written at once.
        PieceWriter writer(out);
        std::string error;
        if (WriteConnectionsReport(ipHelper, options, std::time(nullptr), writer.Out(), error) != 0) {
            WriteAll(err, error);
            return kExitFailure;
        }
        return writer.Finish(err) ? kExitOk : kExitFailure;
    }
    case CommandLineOptions::Invalid:
        WriteAll(err, "corvale: " + options.error + "\n" + UsageText());
        return kExitUsage;
    case CommandLineOptions::Gui:
        break;
    }
    WriteAll(err, UsageText());
    return kExitUsage;
}

} // namespace corvale
