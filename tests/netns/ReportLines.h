// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/SsRowTexts.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace corvale::test {

// The minimum widths of the connections report's columns, those of every IPv4 line.
using ReportWidths = std::array<size_t, 6>;
inline constexpr ReportWidths kReportWidths = {8, 14, 12, 14, 12, 8};

// A report line written out here from a row's texts: each right-aligned to its column's width,
// longer texts whole, ", " between them.
std::string ReportLine(const RowTexts& texts, const ReportWidths& widths = kReportWidths);

// The widths of the IPv6 lines of one protocol: their address columns as wide as the longest
// address among them, never narrower than in IPv4 lines.
ReportWidths Ipv6Widths(const std::vector<RowTexts>& rows6);

// A protocol's lines: those of its IPv4 rows, then those of its IPv6 rows, each row in turn.
std::vector<std::string> ReportBlock(const std::vector<RowTexts>& rows, const std::vector<RowTexts>& rows6);

// A report's lines after its column line, in order.
std::vector<std::string> ReportBody(const std::string& report);

} // namespace corvale::test
