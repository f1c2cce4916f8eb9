#pragma once

#include "core/conn/ConnModel.h"

#include <ctime>
#include <functional>
#include <string>

namespace corvale {

// Appends pieces of a connections report. The logger appends each piece to its file at once;
// the command line prints them.
using ReportOut = std::function<void(const std::string& piece)>;
// Log filter for one row (remote fields already zeroed for the no-remote case).
using RowFilter = std::function<bool(const ConnKey& row)>;

// The report's rows of one table read: one for every row, in table order. Unlike the model's
// snapshot, rows with equal keys (listeners sharing a port with SO_REUSEPORT, UDP sockets bound to
// one port) each keep their line, since each is a socket of its own.
ConnSnapshot ReportRows(const MibTcpTable& table);
ConnSnapshot ReportRows(const MibUdpTable& table);

void WriteHeader(const ReportOut& out, std::time_t now);
void WriteRows(const ReportOut& out, const ConnSnapshot& snapshot, bool udp, bool convert,
               const RowFilter& passes);

} // namespace corvale
