// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stats/StatRowSink.h"
#include "core/sys/SysReport.h"
#include "platform/IpHelper.h"

#include <string>
#include <vector>

namespace corvale {

// The JSON forms of the command line's reports: one document each, with the rows of the text
// report of the same read in its order. The text reports stay as they are.

// What --report connections --json reads.
struct ConnJsonRequest
{
    bool tcp = true;
    bool udp = true;
    bool owners = false; // each socket's process (pid, program) from the descriptor tables
};

// {"report":"connections","connections":[...]}: a row per socket, TCP then UDP, each IPv4 then
// IPv6, with protocol, family, both ends (null remote for listeners and UDP), state, inode, uid,
// user, TCP bytes sent (acknowledged) and received (null where the kernel keeps none, and for UDP),
// and with owners pid and process (null where none may be seen). The traffic is always read: the
// document is for programs that want every field. On a failed read answers its errno value with
// the message in error, and text stays empty.
int ConnectionsJson(IpHelper& ip, const ConnJsonRequest& request, std::string& text, std::string& error);

// {"report":"statistics","counters":[{"protocol","number","description","value"}]}: the value as a
// number where the counter is one, its text (the RTO algorithm, forwarding) otherwise.
std::string StatisticsJson(const std::vector<StatRowText>& rows);

// {"report":"system","rows":[{"section","number","description","value"}],"failures":[...]}: the
// number null for a row without one.
std::string SystemJson(const SysRefresh& refresh, const std::vector<std::string>& failures);

} // namespace corvale
