// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnModel.h"
#include "core/conn/InterfaceNameCache.h"

#include <ctime>
#include <functional>
#include <string>

namespace corvale {

// Appends pieces of a connections report. The logger appends each piece to its file at once;
// the command line prints them.
using ReportOut = std::function<void(const std::string& piece)>;
// Log filter for one row (remote fields already cleared with ClearRemote for the no-remote case).
using RowFilter = std::function<bool(const ConnKey& row)>;

// The report's rows of one table read: one for every row, in table order. Unlike the model's
// snapshot, rows with equal keys (listeners sharing a port with SO_REUSEPORT, UDP sockets bound to
// one port) each keep their line, since each is a socket of its own.
ConnSnapshot ReportRows(const MibTcpTable& table);
ConnSnapshot ReportRows(const MibUdpTable& table);
// Both families: the IPv4 rows, then the IPv6 rows, each in table order.
ConnSnapshot ReportRows(const MibTcpTable& table, const MibTcp6Table& table6);
ConnSnapshot ReportRows(const MibUdpTable& table, const MibUdp6Table& table6);

void WriteHeader(const ReportOut& out, std::time_t now);
// One line for each row that passes, in snapshot order. IPv4 lines keep the report's fixed column
// widths. In the IPv6 lines of one call the two address columns are as wide as their longest text
// there (never narrower than in IPv4 lines), so that those lines line up; their other columns are
// as in IPv4 lines. The IPv6 addresses of rows bound to an interface carry its name ("fe80::1%eth0"),
// each name asked of names once per call.
void WriteRows(const ReportOut& out, const ConnSnapshot& snapshot, bool udp, bool convert,
               const RowFilter& passes, InterfaceNameCache::Source names = InterfaceName);

// One report block of a read of the live tables (both families, so that every socket has its line):
// the header, then the rows of each table that was asked for and read, TCP before UDP. A table
// whose read failed is left out; the header stands all the same.
void WriteReportBlock(const ReportOut& out, std::time_t now, const ConnTableRead& read, bool convert,
                      const RowFilter& passes, InterfaceNameCache::Source names = InterfaceName);

} // namespace corvale
