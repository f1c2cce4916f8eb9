// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/ReportLines.h"

#include <algorithm>
#include <sstream>

namespace corvale::test {

namespace {

constexpr size_t kLocalAddress = 1;
constexpr size_t kRemoteAddress = 3;
constexpr const char* kColumnLineStart = "Protocol,";

} // namespace

std::string ReportLine(const RowTexts& texts, const ReportWidths& widths)
{
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            line += ", ";
        // The min keeps the unsigned subtraction from wrapping: at width 8, 5 characters get 3
        // spaces and 10 get none.
        line += std::string(widths[i] - std::min(widths[i], texts[i].size()), ' ') + texts[i];
    }
    return line;
}

ReportWidths Ipv6Widths(const std::vector<RowTexts>& rows6)
{
    ReportWidths widths = kReportWidths;
    for (const RowTexts& row : rows6) {
        for (size_t column : {kLocalAddress, kRemoteAddress})
            widths[column] = std::max(widths[column], row[column].size());
    }
    return widths;
}

std::vector<std::string> ReportBlock(const std::vector<RowTexts>& rows, const std::vector<RowTexts>& rows6)
{
    std::vector<std::string> lines;
    for (const RowTexts& row : rows)
        lines.push_back(ReportLine(row));
    const ReportWidths widths6 = Ipv6Widths(rows6);
    for (const RowTexts& row : rows6)
        lines.push_back(ReportLine(row, widths6));
    return lines;
}

std::vector<std::string> ReportBody(const std::string& report)
{
    std::vector<std::string> lines;
    std::istringstream in(report);
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        // Tested before the column line is looked for, so that line itself is left out. A report
        // without one gives an empty result.
        if (body)
            lines.push_back(line);
        else if (line.starts_with(kColumnLineStart))
            body = true;
    }
    return lines;
}

} // namespace corvale::test
