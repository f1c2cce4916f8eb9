// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysReport.h"

#include "platform/SystemError.h"

namespace corvale {
namespace {

// Writes the whole system view as tab-separated text. It builds a refresh by hand with every
// section loaded, runs it without a SysModel or a list, and turns the resulting rows into lines
// that are handed out in large pieces. The read results kept in the refresh's tables then give the
// list of failures.
constexpr char kFieldSeparator = '\t';
// The report goes out in pieces of about this size.
constexpr size_t kPieceSize = 256 * 1024;

void AppendField(std::string& line, std::string_view text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, so less
    // than 0x20, and turn into a blank.
    for (const char c : text)
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
}

struct ReadCheck
{
    const char* table;
    int result;
    bool emptyIsNoFailure; // the read answers "no data" for an empty table
    bool v6;
};

} // namespace

SysRefresh FullSystemRefresh()
{
    SysRefresh refresh;
    refresh.mode = SysModeAll;
    refresh.settings.ifStat = true;
    refresh.settings.ipInfo = true;
    // The load flags are set directly, so the show flags in the settings play no part here.
    refresh.load.fill(true);
    return refresh;
}

std::string SystemReportLine(SysSection section, const SysRow& row)
{
    std::string line;
    AppendField(line, SectionTag(section));
    line += kFieldSeparator;
    line += NumberText(row.number);
    line += kFieldSeparator;
    AppendField(line, row.label);
    line += kFieldSeparator;
    AppendField(line, row.value);
    line += '\n';
    return line;
}

std::vector<std::string> SystemReadFailures(const SysTables& t)
{
    const ReadCheck checks[] = {
        {"network parameters", t.paramsResult, false, false}, {"adapters", t.adaptersResult, true, false},
        {"interface table", t.ifResult, false, false},        {"address table", t.addrResult, false, false},
        {"IPv6 address table", t.addr6Result, true, true},    {"routing table", t.routeResult, false, false},
        {"IPv6 routing table", t.route6Result, true, true},   {"ARP table", t.netResult, true, false},
        {"IPv6 neighbour table", t.net6Result, true, true},
    };
    std::vector<std::string> failures;
    for (const ReadCheck& check : checks) {
        // "No data" from the ARP table is skipped, but from the routing table it is reported. A
        // missing address family is forgiven only for the IPv6 reads.
        if (check.result == 0 || (check.emptyIsNoFailure && check.result == kNoDataError) ||
            (check.v6 && IsFamilyMissing(check.result)))
            continue;
        failures.push_back("reading the " + std::string(check.table) +
                           " failed: " + FormatSystemError(check.result));
    }
    return failures;
}

void WriteSystemReport(IpHelper& ip, const std::function<void(const std::string&)>& out,
                       std::vector<std::string>& failures)
{
    SysRefresh refresh = FullSystemRefresh();
    refresh.Run(ip);
    std::string piece;
    for (const SysSection section : kSysSections) {
        for (const SysRow& row : refresh.rows[size_t(section)]) {
            piece += SystemReportLine(section, row);
            // The size is tested after a whole line is added, so a piece can exceed the limit by
            // part of a line but no line is split.
            if (piece.size() >= kPieceSize) {
                out(piece);
                piece.clear();
            }
        }
    }
    if (!piece.empty())
        out(piece);
    // The assignment replaces whatever failures held before.
    failures = SystemReadFailures(refresh.tables);
}

} // namespace corvale
