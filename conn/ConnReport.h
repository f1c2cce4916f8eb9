#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "conn/ConnModel.h"

namespace corvale {

// Appends pieces of a connections report. The logger appends each piece to its file at once;
// the command line prints them.
using ReportOut = std::function<void(const std::string& piece)>;
// Log filter for one row (remote fields already zeroed for the no-remote case).
using RowFilter = std::function<bool(const ConnKey& row)>;

void WriteHeader(const ReportOut& out, std::time_t now);
void WriteRows(const ReportOut& out, const ConnSnapshot& snapshot, bool udp, bool convert,
               const RowFilter& passes);

} // namespace corvale
