// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/tools/ToolRow.h"

#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace corvale {

// What a ping report's heading tells of the pane's last run.
struct PingReportHeading
{
    IpAddress target;
    std::string targetName; // empty when the run was started without DNS resolving
    uint32_t packetSize = 0;
};

// What a tracer report's heading and rows take from the pane's last run.
struct TracerReportHeading
{
    IpAddress target;
    uint32_t maxHops = 0;
    bool resolveNames = false;
};

// The reports as they reach the disk, every line ended with CR LF, dated with now in local time.
// Addresses of either family are written whole, as their compressed or dotted text; no column is
// padded, so an IPv6 address needs no room of its own. The HTML forms escape every text they carry
// from the run (addresses, names, messages); their markup stays as it is.
std::string PingTextReport(const PingReportHeading& heading, std::span<const ToolRow> rows, std::time_t now);
std::string PingHtmlReport(const PingReportHeading& heading, std::span<const ToolRow> rows, std::time_t now);
std::string TracerTextReport(const TracerReportHeading& heading, std::span<const ToolRow> rows,
                             std::time_t now);
std::string TracerHtmlReport(const TracerReportHeading& heading, std::span<const ToolRow> rows,
                             std::time_t now);

// What the save-file dialog offers for one report.
struct ReportFileChoice
{
    const char* extension;
    const char* defaultName;
    const char* filter; // description and pattern pairs between vertical bars, ended by two bars
};
enum class ToolReportKind
{
    PingText,
    PingHtml,
    TracerText,
    TracerHtml
};
const ReportFileChoice& ReportFileChoiceFor(ToolReportKind kind);

// Replaces the file at path with report in one step (an existing file without a question); 0 or
// an errno value.
int SaveToolReport(const std::string& path, std::string_view report);
// "File operation failed:\n" and the system's text for error.
std::string ReportFailureMessage(int error);

} // namespace corvale
