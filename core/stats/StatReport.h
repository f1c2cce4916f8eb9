// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatRead.h"
#include "core/stats/StatRowSink.h"
#include "platform/IpHelper.h"

#include <string>
#include <vector>

namespace corvale {

// The rows that the statistics view shows for a read, in list order, as its model puts them in a list
// (every block of the read that succeeded, in block order).
std::vector<StatRowText> StatRowsOf(const StatRead& read);

// One line per row: the protocol's name, the counter's index within its block (from 0), its
// description and its value, separated by tabs, each line ending in "\n".
std::string StatReportText(const std::vector<StatRowText>& rows);

// Reads all four blocks into the rows of those that could be read. A block that cannot be read is
// told in error as below; the answer is as below.
int ReadStatisticsRows(IpHelper& ip, std::vector<StatRowText>& rows, std::string& error);

// Reads all four blocks and puts the report of those that could be read into text. A block that cannot
// be read is left out and told in error, one line each ("corvale: reading the ICMP statistics failed:
// ..."); the answer is the first such read's errno value, or 0.
int WriteStatisticsReport(IpHelper& ip, std::string& text, std::string& error);

} // namespace corvale
