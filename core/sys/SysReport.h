// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sys/SysModel.h"
#include "platform/IpHelper.h"

#include <functional>
#include <string>
#include <vector>

namespace corvale {

// A refresh of every section with every row the view can show: the interface counters and the
// route details included.
SysRefresh FullSystemRefresh();

// One report line: tag, number (empty when the row has none), description and value, separated by
// tabs, ending in "\n". A control character inside a text (a tab or line break in a host or
// interface name) becomes a blank, so that every row stays one line of four fields.
std::string SystemReportLine(SysSection section, const SysRow& row);

// What went wrong in the reads of a refresh that has run, one text per failed read; empty tables
// and a system without IPv6 are no failures.
std::vector<std::string> SystemReadFailures(const SysTables& tables);

// Reads every table and writes the report's lines to out, section after section as the view lists
// them (a failed read shows as its failure row). failures receives SystemReadFailures.
void WriteSystemReport(IpHelper& ip, const std::function<void(const std::string&)>& out,
                       std::vector<std::string>& failures);

} // namespace corvale
