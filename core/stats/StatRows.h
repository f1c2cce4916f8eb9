// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/TextCatalogs.h"
#include "core/stats/StatTypes.h"
#include "platform/SystemTables.h"

#include <span>
#include <string>

namespace corvale {

// The protocol's name as the first column and the report show it: "TCP", "UDP", "IP", "ICMP".
const char* StatBlockName(StatProtocol protocol);
// The catalog entries of a block's row labels, in row order.
std::span<const StatText> StatBlockLabels(StatProtocol protocol);

// The records' counters in their declared order (ICMP: the incoming ones, then the outgoing).
StatBlockValues StatValuesOf(const MibTcpStats& stats);
StatBlockValues StatValuesOf(const MibUdpStats& stats);
StatBlockValues StatValuesOf(const MibIpStats& stats);
StatBlockValues StatValuesOf(const MibIcmp& stats);

// The State column's text of counter `number` of a block: the RTO algorithm's name, "Variable" for a
// dynamic maximum of connections, "Yes" or "No" for forwarding, else the counter as an unsigned number.
std::string StatValueText(StatProtocol protocol, int number, uint64_t value);

// The caption of the view's caption strip in a display mode.
std::string StatCaption(int mode);

} // namespace corvale
