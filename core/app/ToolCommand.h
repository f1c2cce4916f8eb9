#pragma once

#include "core/tools/ToolRow.h"
#include "core/tools/ToolSettings.h"

#include <cstdio>
#include <string>

namespace corvale {

// The ping and the tracer without the window: the host resolved and the socket opened as the panes
// do, one line on out per request as its row is done, then the summary. SIGINT and SIGTERM stop the
// run while it lasts (a second one acts as it would without us); the summary still goes out.
// Failures to start go to err. True when an answer came: for ping an echo reply, for the tracer an
// answer at any hop.
bool RunPingCommand(const std::string& host, const PingSettings& settings, std::FILE* out, std::FILE* err);
bool RunTraceCommand(const std::string& host, const TracerSettings& settings, std::FILE* out, std::FILE* err);

// A row's five texts in list order, separated by tabs (empty ones stay as empty fields).
std::string ToolRowLine(const ToolRow& row);

} // namespace corvale
