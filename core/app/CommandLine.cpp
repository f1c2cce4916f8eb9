// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandLine.h"

#include "core/app/JsonReports.h"
#include "core/app/ToolCommand.h"
#include "core/conn/ConnModel.h"
#include "core/stats/StatReport.h"
#include "core/sys/SysReport.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <getopt.h>
#include <string_view>

namespace corvale {
namespace {

// Turns the argument words into a CommandLineOptions and runs the actions that need no window.
// ParseCommandLine sorts out the toolkit's words, lets getopt_long read the rest while noting each
// option as typed, and judges the combinations after that loop, so an option may stand before the
// one it belongs to. A mistake it finds comes back as the Invalid action with a message; nothing
// is printed while parsing. RunCommandLine then picks the report or tool, sends results to out and
// failures to err, and returns the exit code.
constexpr std::string_view kConnectionsReport = "connections";
constexpr std::string_view kStatisticsReport = "statistics";
constexpr std::string_view kSystemReport = "system";

// getopt_long answers these for the long forms; numbers above any letter, so that its optopt tells a
// long option's trouble from an unknown letter.
enum LongOption
{
    // Has to stay the lowest of these values: the '?' case compares optopt with it to tell a
    // letter from a long option.
    kOptReport = 256,
    kOptTcp,
    kOptUdp,
    kOptConvert,
    kOptHelp,
    kOptVersion,
    kOptPing,
    kOptTrace,
    kOptJson,
    kOptProcess
};

// "-": words that are no option come back in their place (code 1); ":": a missing value answers ':'.
constexpr const char* kShortOptions = "-:hVn:s:t:w:m:";
// The row of nulls ends the table for getopt_long. TakesOurValue walks this table too, so a long
// option added here with required_argument is known there without further change.
constexpr option kLongOptions[] = {
    {"report", required_argument, nullptr, kOptReport},
    {"tcp", no_argument, nullptr, kOptTcp},
    {"udp", no_argument, nullptr, kOptUdp},
    {"convert", no_argument, nullptr, kOptConvert},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"ping", required_argument, nullptr, kOptPing},
    {"trace", required_argument, nullptr, kOptTrace},
    {"json", no_argument, nullptr, kOptJson},
    {"process", no_argument, nullptr, kOptProcess},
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
    // A lone "-" and two-character words such as "-n" fail the length test and stay with getopt.
    return arg.size() > 2 && arg[0] == '-' && arg[1] != '-';
}

bool TakesValue(std::string_view arg)
{
    // The whole word must match: "-platform xcb" takes the next word, while "-platform=xcb" is not
    // in the list and already carries its value.
    return std::find(std::begin(kWindowOptionsWithValue), std::end(kWindowOptionsWithValue), arg) !=
           std::end(kWindowOptionsWithValue);
}

// One of our options whose value is the next word: that word is its value even when it looks like
// the toolkit's ("-w -10").
bool TakesOurValue(std::string_view arg)
{
    // '-' and ':' stand in kShortOptions as flags, not letters. Without the test for '-', which is
    // followed by ':' there, the word "--" would pass for an option with a value.
    if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-' && arg[1] != ':') {
        // A letter followed by ':' in kShortOptions takes a value: 'n' does, 'h' is followed by
        // 'V' and does not.
        const char* letter = std::strchr(kShortOptions, arg[1]);
        return letter && letter[1] == ':';
    }
    if (!arg.starts_with("--"))
        return false;
    // "--ping" matches and claims the next word; "--ping=host" differs from the name and claims
    // none, as its value is in the same word. The test of o.name skips the closing row of nulls.
    return std::any_of(std::begin(kLongOptions), std::end(kLongOptions), [&](const option& o) {
        return o.name && o.has_arg == required_argument && arg.substr(2) == o.name;
    });
}

// "-n5" reads as a toolkit word; our letters take their value as the next word.
bool IsAttachedValue(std::string_view arg)
{
    // True for "-n5" and "-w-10"; "-name" starts with one of our letters too, but its rest is not
    // a number. This serves the wording of an error message and does not change how a word is
    // sorted.
    return IsWindowOption(arg) && TakesOurValue(arg.substr(0, 2)) &&
           std::all_of(arg.begin() + 2, arg.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// An option as the user typed it, without a value given with "=".
std::string OptionWord(std::string_view arg)
{
    // "--ping=host" gives "--ping". Without '=' find returns npos and substr keeps the whole word.
    return std::string(arg.substr(0, arg.starts_with("--") ? arg.find('=') : std::string_view::npos));
}

// Starts from fresh options, so nothing parsed before the mistake reaches the caller;
// RunCommandLine prints error with the usage text.
CommandLineOptions Invalid(std::string error)
{
    CommandLineOptions options;
    options.action = CommandLineOptions::Invalid;
    options.error = std::move(error);
    return options;
}

std::string RangeText(NumberRange range)
{
    if (range.high == kNoUpperBound)
        return std::to_string(range.low) + " or more";
    return std::to_string(range.low) + " to " + std::to_string(range.high);
}

// A decimal number for the option typed as word, within range (a value outside is refused, not
// brought within it); false with the reason in error.
bool ReadNumber(std::string_view text, const std::string& word, NumberRange range, int32_t& value,
                std::string& error)
{
    // Parsed as 64 bits, so a number too large for int32_t is still read and gets the message
    // about the range instead of the one about whole numbers.
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, rc] = std::from_chars(text.data(), end, number);
    // from_chars stops at the first character that does not fit, so "5x" is caught by stop != end.
    // It takes neither a leading blank nor a plus sign, so " 5" and "+5" are refused here as well.
    if (text.empty() || rc == std::errc::invalid_argument || stop != end) {
        error = "'" + word + "' takes a whole number, not '" + std::string(text) + "'";
        return false;
    }
    // A number beyond 64 bits arrives as result_out_of_range with number still 0, so the code has
    // to be tested beside the range.
    if (rc == std::errc::result_out_of_range || !range.Contains(number)) {
        error = "'" + word + "' takes " + RangeText(range) + ", not " + std::string(text);
        return false;
    }
    value = int32_t(number);
    return true;
}

std::string ModeName(int mode)
{
    return mode == kOptPing ? "--ping" : mode == kOptTrace ? "--trace" : "--report";
}

std::string ReadFailure(const char* table, int error)
{
    return "corvale: reading the " + std::string(table) + " table failed: " + FormatSystemError(error) + "\n";
}

bool WriteAll(std::FILE* file, const std::string& text)
{
    // A full disk may show only when the buffer is flushed, so fwrite alone would report success
    // too early.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

// The counters that could be read go out even when a protocol's could not; that one is told and the
// exit code says so.
int RunStatisticsReport(IpHelper& ipHelper, bool json, std::FILE* out, std::FILE* err)
{
    std::string text;
    std::string error;
    int rc = 0;
    if (json) {
        std::vector<StatRowText> rows;
        rc = ReadStatisticsRows(ipHelper, rows, error);
        text = StatisticsJson(rows);
    } else {
        rc = WriteStatisticsReport(ipHelper, text, error);
    }
    // Comes before the test of rc, so a partly failed read still puts its counters out. A failed
    // write is reported first and hides the read error.
    if (!WriteAll(out, text)) {
        // The C standard does not promise that fwrite sets errno; EIO stands in when it is 0, so
        // the message still names an error.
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
        // The function holds a pointer to this writer, so the writer must outlive it. A ReportOut
        // returns nothing, so the producer is not told of a failure: it goes on making pieces, and
        // they are dropped once m_error is set.
        return [this](const std::string& piece) {
            if (m_error == 0 && std::fwrite(piece.data(), 1, piece.size(), m_out) != piece.size())
                m_error = errno ? errno : EIO;
        };
    }
    // Flushes; false, with the failure told on err, when the report could not be written whole.
    bool Finish(std::FILE* err)
    {
        // Flushes only while no piece has failed, so the first error is the one that is told.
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
int RunSystemReport(IpHelper& ipHelper, bool json, std::FILE* out, std::FILE* err)
{
    PieceWriter writer(out);
    std::vector<std::string> failures;
    if (json) {
        // For JSON the whole refresh runs first, because the document carries the list of failures
        // along with the rows; it then goes out as one piece.
        SysRefresh refresh = FullSystemRefresh();
        refresh.Run(ipHelper);
        failures = SystemReadFailures(refresh.tables);
        writer.Out()(SystemJson(refresh, failures));
    } else {
        WriteSystemReport(ipHelper, writer.Out(), failures);
    }
    // When the report itself could not be written, the failed reads are not listed any more.
    if (!writer.Finish(err))
        return kExitFailure;
    for (const std::string& failure : failures)
        WriteAll(err, "corvale: " + failure + "\n");
    return failures.empty() ? kExitOk : kExitFailure;
}

int RunConnectionsJson(IpHelper& ipHelper, const CommandLineOptions& options, std::FILE* out, std::FILE* err)
{
    std::string text;
    std::string error;
    // A failed read leaves out untouched, unlike in the statistics and system reports, which print
    // what they could read.
    if (ConnectionsJson(ipHelper, {options.tcp, options.udp, options.process}, text, error) != 0) {
        WriteAll(err, error);
        return kExitFailure;
    }
    if (!WriteAll(out, text)) {
        WriteAll(err, "corvale: writing the report failed: " + FormatSystemError(errno ? errno : EIO) + "\n");
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

// Mistakes inside a single option, such as a bad number, end the parsing at once; mistakes between
// options are found after the loop. So "--ping host --tcp -n x" complains about the value of -n,
// not about --tcp.
CommandLineOptions ParseCommandLine(int argc, const char* const* argv)
{
    CommandLineOptions options;
    // argv[0] is read just below, so an empty argument list has to leave here.
    if (argc < 1)
        return options;

    // The toolkit's words are taken out first: getopt would read -style as the letters s, t, y, l, e.
    std::vector<char*> ours{const_cast<char*>(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // From "--" on the words are kept unsorted, the "--" itself included. A "-style" after it
        // is therefore no window option, and getopt leaves it over as an unexpected argument.
        if (arg == "--") {
            for (; i < argc; ++i)
                ours.push_back(const_cast<char*>(argv[i]));
            break;
        }
        if (!IsWindowOption(arg)) {
            ours.push_back(const_cast<char*>(argv[i]));
            // The value moves along with its option and is skipped by the index, so the next round
            // cannot sort it as a window option. When there is no next word nothing is reported
            // here; getopt answers ':' for it later.
            if (TakesOurValue(arg) && i + 1 < argc)
                ours.push_back(const_cast<char*>(argv[++i]));
            continue;
        }
        options.windowArgs.emplace_back(arg);
        if (TakesValue(arg)) {
            // getopt never sees the toolkit's words, so their missing values have to be found
            // here.
            if (i + 1 >= argc)
                return Invalid("'" + std::string(arg) + "' needs a value");
            options.windowArgs.emplace_back(argv[++i]);
        }
    }

    // getopt keeps its state in globals: optind 0 starts it afresh, opterr 0 keeps it quiet.
    optind = 0;
    opterr = 0;
    // Taken before the closing null is added: like main's argc, the count leaves out the null
    // pointer that ends the array.
    const int count = int(ours.size());
    ours.push_back(nullptr);
    std::vector<std::string> given; // our options as typed, in their order
    std::string alone;              // -h, --help, -V or --version as typed
    std::string secondAlone;        // another of them after it
    std::string protocolOption;     // the first of --tcp, --udp, --convert as typed
    // 0 means that none of the three was given, which in the end opens the window.
    int mode = 0;                   // the first of kOptReport, kOptPing, kOptTrace given
    std::string modeWord;           // it as typed
    std::string clashWord;          // another of them after it, as typed
    std::string pingOption;         // the first of -n, -s, -t as typed
    std::string traceOption;        // -m as typed
    std::string timeoutOption;      // -w as typed
    std::string jsonOption;         // --json as typed
    std::string processOption;      // --process as typed
    std::string error;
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
        // Kept for the messages, which repeat an option the way the user wrote it. The first call
        // begins with optind 0, which the max above turns into 1, the word after the program's
        // name.
        const std::string word = at < size_t(count) ? OptionWord(ours[at]) : std::string();
        switch (c) {
        case 1:
            return Invalid("unexpected argument '" + std::string(optarg) + "'");
        case ':':
            // optopt holds the code of the option that lacks its value.
            if (optopt == kOptPing || optopt == kOptTrace)
                return Invalid("'" + word + "' needs a host name or address");
            if (optopt == kOptReport)
                return Invalid("'" + word + "' needs the report's name");
            // What remains are -n, -s, -t, -w and -m, which all take numbers.
            return Invalid("'" + word + "' needs a number");
        case '?':
            // Three cases share '?': a small optopt is an unknown letter ("-x"), one from
            // kOptReport up is a long option given a value it does not take ("--tcp=1"), and 0 is
            // a long name that getopt could not match.
            if (optopt > 0 && optopt < kOptReport)
                return Invalid("unknown option '-" + std::string(1, char(optopt)) + "'");
            if (optopt != 0)
                return Invalid("'" + word + "' takes no value");
            return Invalid("unknown option '" + word + "'");
        case 'h':
        case kOptHelp:
        case 'V':
        case kOptVersion:
            // The first of these options sets the action and a later one is only noted, for the
            // check after the loop. A repeated -h counts as a second one too.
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
            // The constants are string_views, so == compares the text and not the pointers. When
            // --report is given twice the last name wins, since the same mode again is no clash.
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
        case kOptPing:
        case kOptTrace:
            // --ping and --trace share this field; giving both is refused as a clash after the
            // loop, so the host cannot end up with the wrong tool.
            options.host = optarg;
            break;
        case kOptJson:
            options.json = true;
            jsonOption = word;
            break;
        case kOptProcess:
            options.process = true;
            processOption = word;
            break;
        case 'n':
            if (!ReadNumber(optarg, word, kPacketCountRange, options.ping.packetCount, error))
                return Invalid(error);
            break;
        case 's':
            if (!ReadNumber(optarg, word, kPacketSizeRange, options.ping.packetSize, error))
                return Invalid(error);
            break;
        case 't':
            if (!ReadNumber(optarg, word, kTtlRange, options.ping.ttl, error))
                return Invalid(error);
            break;
        case 'w':
            if (!ReadNumber(optarg, word, kTimeoutRange, options.ping.timeoutSec, error))
                return Invalid(error);
            // The mode may not be known yet, as in "-w 5 --trace host", so the one value is stored
            // for both tools.
            options.tracer.timeoutSec = options.ping.timeoutSec;
            break;
        case 'm':
            if (!ReadNumber(optarg, word, kMaxHopsRange, options.tracer.maxHops, error))
                return Invalid(error);
            break;
        }
        // The first mode stays and the first different one becomes the clash: "--report system
        // --ping host" ends as "'--ping' does not go with '--report'".
        if (c == kOptReport || c == kOptPing || c == kOptTrace) {
            if (mode == 0) {
                mode = c;
                modeWord = word;
            } else if (c != mode && clashWord.empty()) {
                clashWord = word;
            }
        }
        // Notes the first option of a group; whether it fits the mode is decided after the loop,
        // so "-n 3 --ping host" is accepted like the other order.
        if (pingOption.empty() && (c == 'n' || c == 's' || c == 't'))
            pingOption = word;
        if (traceOption.empty() && c == 'm')
            traceOption = word;
        if (timeoutOption.empty() && c == 'w')
            timeoutOption = word;
        // Help and version options stay out of this list, which tells the check below what else
        // was given beside them.
        if (c != 'h' && c != kOptHelp && c != 'V' && c != kOptVersion)
            given.push_back(word);
        if (protocolOption.empty() && (c == kOptTcp || c == kOptUdp || c == kOptConvert))
            protocolOption = word;
    }
    // getopt stops at "--", so words behind it are still unread here; unexpected words before it
    // were refused in the loop.
    if (optind < count)
        return Invalid("unexpected argument '" + std::string(ours[size_t(optind)]) + "'");

    if (!alone.empty()) {
        // -h and -V stand alone: anything else with them is a mistake worth pointing at.
        std::string other = !secondAlone.empty() ? secondAlone
                            : !given.empty()     ? given.front()
                                                 : std::string();
        // The window's words are named last: "-h --json -reverse" complains about --json, "-h
        // -reverse" about -reverse.
        if (other.empty() && !options.windowArgs.empty())
            other = options.windowArgs.front();
        if (!other.empty())
            return Invalid("'" + other + "' does not go with '" + alone + "'");
        return options;
    }
    // Checked before the options' owners, so the tests below can rely on mode being the only one
    // given.
    if (!clashWord.empty())
        return Invalid("'" + clashWord + "' does not go with '" + modeWord + "'");
    // report is tested first, so options.report counts only when --report was really given.
    if (!protocolOption.empty() && (!report || options.report != CommandLineOptions::ConnectionsReport))
        return Invalid("'" + protocolOption + "' belongs to --report connections");
    if (!pingOption.empty() && mode != kOptPing)
        return Invalid("'" + pingOption + "' belongs to --ping");
    if (!traceOption.empty() && mode != kOptTrace)
        return Invalid("'" + traceOption + "' belongs to --trace");
    // -w is the one letter that two modes share, so it is tracked apart from pingOption and
    // traceOption.
    if (!timeoutOption.empty() && mode != kOptPing && mode != kOptTrace)
        return Invalid("'" + timeoutOption + "' belongs to --ping and --trace");
    if (!jsonOption.empty() && mode == 0)
        return Invalid("'" + jsonOption + "' belongs to --report, --ping and --trace");
    // The owners are a field of the JSON rows: the text report's columns stay as they are.
    if (!processOption.empty() && (!report || options.report != CommandLineOptions::ConnectionsReport))
        return Invalid("'" + processOption + "' belongs to --report connections");
    // The text report has no column for the owners, so the option would have no effect there.
    if (!processOption.empty() && jsonOption.empty())
        return Invalid("'" + processOption + "' needs --json");
    // JSON gives ports as numbers; their service names belong to the text report.
    if (options.convert && !jsonOption.empty())
        return Invalid("'--convert' does not go with '" + jsonOption + "'");
    // The checks above have refused each of our remaining options without a mode, so what can be
    // left here are window words, and windowArgs carries them on.
    if (mode == 0) {
        options.action = CommandLineOptions::Gui;
        return options;
    }
    if (!options.windowArgs.empty()) {
        const std::string& first = options.windowArgs.front();
        // Helps with "-n5", which was sorted as a window word: the message suggests "-n 5".
        // Reports take none of the letters, so they get the plain message.
        if (mode != kOptReport && IsAttachedValue(first))
            return Invalid("'" + first + "': the value goes in a word of its own, as '" + first.substr(0, 2) +
                           " " + first.substr(2) + "'");
        return Invalid("the window's option '" + first + "' does not go with " + ModeName(mode));
    }
    if (mode == kOptPing || mode == kOptTrace) {
        // getopt is content with an empty value, as in "--ping=", so the host is tested here.
        if (options.host.empty())
            return Invalid("'" + modeWord + "' needs a host name or address");
        options.action = mode == kOptPing ? CommandLineOptions::Ping : CommandLineOptions::Trace;
        return options;
    }
    if (onlyTcp && onlyUdp)
        return Invalid("--tcp and --udp exclude each other");
    options.action = CommandLineOptions::Report;
    // Each table is read unless the other one was asked for alone: with neither option both are
    // true, with --tcp only tcp is.
    options.tcp = !onlyUdp;
    options.udp = !onlyTcp;
    return options;
}

std::string UsageText()
{
    // Default settings, made only to be printed, so the help shows the values that a run without
    // options uses.
    const PingSettings ping;
    const TracerSettings tracer;
    // "(1 to 255, default 255)": the pane's bounds and default.
    const auto bounds = [](NumberRange range, int32_t value) {
        return "(" + RangeText(range) + ", default " + std::to_string(value) + ")";
    };
    // Neighbouring literals join into one, and each + has a std::string on one side. A + put
    // between two plain literals at the start would not compile.
    return "Usage: corvale [window options]\n"
           "       corvale --report connections [--tcp | --udp] [--convert | --json [--process]]\n"
           "       corvale --report statistics [--json]\n"
           "       corvale --report system [--json]\n"
           "       corvale --ping HOST [-n COUNT] [-s SIZE] [-t TTL] [-w TIMEOUT] [--json]\n"
           "       corvale --trace HOST [-m MAXHOPS] [-w TIMEOUT] [--json]\n"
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
           "  --ping HOST           send ICMP echo requests to HOST (a name, an IPv4 or IPv6 address,\n"
           "                        fe80::1%eth0 with its interface), " +
           std::to_string(ping.delayMs) +
           " ms apart; one line a request:\n"
           "                        number, address of the answer, its host name, message and round trip\n"
           "                        in ms, separated by tabs; then the packets sent, received and lost\n"
           "  -n COUNT              requests to send " +
           bounds(kPacketCountRange, ping.packetCount) +
           "\n"
           "  -s SIZE               data bytes of a request " +
           bounds(kPacketSizeRange, ping.packetSize) +
           "\n"
           "  -t TTL                time-to-live of a request " +
           bounds(kTtlRange, ping.ttl) +
           "\n"
           "  -w TIMEOUT            seconds to wait for an answer " +
           bounds(kTimeoutRange, ping.timeoutSec) +
           "\n"
           "  --trace HOST          the route to HOST: one request a hop from time-to-live 1 until HOST\n"
           "                        answers or reports unreachable; one line a hop as for --ping, then\n"
           "                        how the trace ended\n"
           "  -m MAXHOPS            the hop limit " +
           bounds(kMaxHopsRange, tracer.maxHops) +
           "\n"
           "  --json                one JSON document instead of the lines: numbers as numbers, a\n"
           "                        missing value as null; connections carry inode, uid, user and the\n"
           "                        TCP bytes sent (acknowledged) and received, always read with --json\n"
           "  --process             with --report connections --json: each socket's owning process\n"
           "                        (pid, process), null where it may not be seen\n"
           "  -h, --help            this text\n"
           "  -V, --version         the program's version\n"
           "  --                    the end of the options\n"
           "A value is the word after its option (-n 5). Ctrl+C ends a ping or trace with its summary.\n"
           "The exit status of a ping is 0 when an echo reply came, of a trace when any hop answered; 1\n"
           "when none did or the run could not start; 2 for a mistake in the command line.\n"
           "Window options are the toolkit's own and go to the window: -platform name, -style name,\n"
           "-display host:screen, -session id, -geometry WxH+X+Y, -reverse, ...\n";
}

// Returns 0 or the error code of the failed read, with the message for the user in error. Nothing
// goes to out before both results are checked, so a failed UDP read does not leave a report with
// the TCP rows alone.
int WriteConnectionsReport(IpHelper& ipHelper, const CommandLineOptions& options, std::time_t now,
                           const ReportOut& out, std::string& error)
{
    ConnTableRead read;
    read.tcp = options.tcp;
    read.udp = options.udp;
    read.ipv6 = true;
    read.Read(ipHelper);
    // A result is looked at only for a table that was asked for.
    if (read.tcp && read.tcpResult != 0) {
        error = ReadFailure("TCP", read.tcpResult);
        return read.tcpResult;
    }
    if (read.udp && read.udpResult != 0) {
        error = ReadFailure("UDP", read.udpResult);
        return read.udpResult;
    }
    WriteReportBlock(out, now, read, options.convert, {});
    return 0;
}

// The caller owns both streams; they are flushed here but not closed.
int RunCommandLine(const CommandLineOptions& options, IpHelper& ipHelper, std::FILE* out, std::FILE* err)
{
    switch (options.action) {
    case CommandLineOptions::Help:
        return WriteAll(out, UsageText()) ? kExitOk : kExitFailure;
    case CommandLineOptions::Version:
        // CORVALE_VERSION has to be a string literal, as it is joined with its neighbours at
        // compile time.
        return WriteAll(out, "corvale " CORVALE_VERSION "\n") ? kExitOk : kExitFailure;
    case CommandLineOptions::Report: {
        // Statistics and system reports handle JSON themselves; for connections the JSON form
        // branches off below, since the text form is written in pieces.
        if (options.report == CommandLineOptions::StatisticsReport)
            return RunStatisticsReport(ipHelper, options.json, out, err);
        if (options.report == CommandLineOptions::SystemReport)
            return RunSystemReport(ipHelper, options.json, out, err);
        if (options.json)
            return RunConnectionsJson(ipHelper, options, out, err);
        // The rows come in pieces of a few hundred kilobytes, each written at once.
        PieceWriter writer(out);
        std::string error;
        // A failed read returns before the first piece, so there is nothing to finish and the
        // read's own message is the one told.
        if (WriteConnectionsReport(ipHelper, options, std::time(nullptr), writer.Out(), error) != 0) {
            WriteAll(err, error);
            return kExitFailure;
        }
        // Write errors of single pieces surface only here, because the writer keeps them until
        // Finish.
        return writer.Finish(err) ? kExitOk : kExitFailure;
    }
    case CommandLineOptions::Ping:
        return RunPingCommand(options.host, options.ping, options.json, out, err) ? kExitOk : kExitFailure;
    case CommandLineOptions::Trace:
        return RunTraceCommand(options.host, options.tracer, options.json, out, err) ? kExitOk : kExitFailure;
    case CommandLineOptions::Invalid:
        // The reason comes first, then the usage, both on err, so that a script reading standard
        // output gets no help text as data.
        WriteAll(err, "corvale: " + options.error + "\n" + UsageText());
        return kExitUsage;
    case CommandLineOptions::Gui:
        // No window is opened here, so Gui falls out of the switch and ends with the usage text
        // and the usage exit code.
        break;
    }
    WriteAll(err, UsageText());
    return kExitUsage;
}

} // namespace corvale
