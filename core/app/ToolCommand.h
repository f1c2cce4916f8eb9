// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/JsonWriter.h"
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
// With json the rows are kept and one document goes out at the end instead: {"tool","host","rows":
// [{"number","address","hostName","message","roundTripMs"}]} and for ping "summary" (sent, received,
// lossPercent, minMs, avgMs, maxMs; the times null without a reply), for the tracer "end" (done,
// hopLimit, stopped, failed) with "endText", the line the text form ends with.
bool RunPingCommand(const std::string& host, const PingSettings& settings, bool json, std::FILE* out,
                    std::FILE* err);
bool RunTraceCommand(const std::string& host, const TracerSettings& settings, bool json, std::FILE* out,
                     std::FILE* err);

// A row's five texts in list order, separated by tabs (empty ones stay as empty fields).
std::string ToolRowLine(const ToolRow& row);

// A row as a JSON object: the number and round trip as numbers (the round trip null where the row
// has none), the other texts as strings.
void AppendToolRowJson(JsonWriter& json, const ToolRow& row);

} // namespace corvale
