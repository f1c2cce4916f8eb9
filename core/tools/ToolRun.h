// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/IcmpEchoSocket.h"
#include "core/tools/IcmpTarget.h"
#include "core/tools/PingStats.h"
#include "core/tools/ReplyNames.h"
#include "core/tools/ToolRow.h"
#include "core/tools/ToolSettings.h"
#include "core/tools/ToolTexts.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace corvale {

// Where a run's rows go, called on the run's thread: a row is added when its request goes out and
// done when its outcome is known (a message that was not ours leaves it as it was added).
class ToolRowSink
{
public:
    virtual ~ToolRowSink() = default;
    virtual void RowAdded(size_t index, const ToolRow& row) = 0;
    virtual void RowDone(size_t index, const ToolRow& row) = 0;
};

// The target of a Start: resolved or not, and for ping the name taken at Start.
struct ResolvedHost
{
    bool resolved = false;
    IcmpTarget target;
    std::string targetName;
};

// Resolves the host text (it may block on the resolver: not for the window's thread). With
// takeTargetName, the target's name is looked up as the ping view names answers from it.
ResolvedHost ResolveToolHost(const std::string& text, bool takeTargetName, const ReverseLookup& lookup);

// Opening a tool's socket for a run.
struct ToolOpenResult
{
    enum class Step
    {
        Opened,
        InitFailed,  // no socket: boxText says why and what can be changed
        EventFailed, // no stop signal
    };
    Step step = Step::Opened;
    std::string boxText;

    bool Ok() const { return step == Step::Opened; }
};
ToolOpenResult OpenToolSocket(IcmpEchoSocket& socket, IpFamily family, uint32_t replyTimeoutMs, int ttl,
                              bool dontFragment);

// The identifier of a tool's requests: the process id's low 16 bits, one more for the tracer, so
// that a ping and a trace running at once do not take each other's answers.
uint32_t ToolIdentifier(ToolKind kind);

struct PingRunInput
{
    IcmpTarget target;
    PingSettings settings;
    std::string targetName;
};

// The ping loop on an opened socket: requests until the count is reached (unless until-interrupted),
// a failure, or loopActive is cleared; closes the socket. The figures of the run.
PingStats RunPing(IcmpEchoSocket& socket, const PingRunInput& input, const std::atomic<bool>& loopActive,
                  ToolRowSink& sink, const ReverseLookup& lookup);

enum class TraceEnd
{
    Done,     // the target answered, or reported unreachable
    HopLimit, // the hop limit was reached
    Failed,   // a send, wait or receive error, shown in its row
    Stopped,  // loopActive was cleared
};

struct TraceRunInput
{
    IcmpTarget target;
    TracerSettings settings;
};

// The tracer loop on an opened socket: one request per hop from time-to-live 1, no pause between
// them; closes the socket.
TraceEnd RunTrace(IcmpEchoSocket& socket, const TraceRunInput& input, const std::atomic<bool>& loopActive,
                  ToolRowSink& sink, const ReverseLookup& lookup);

} // namespace corvale
