// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolRun.h"

#include "core/tools/IcmpDatagram.h"
#include "platform/SystemError.h"

#include <unistd.h>

namespace corvale {
namespace {

// Runs a ping or a trace over an ICMP echo socket. The host text is resolved and the socket opened
// first; then a loop sends one request at a time and passes its row to the sink before and after
// the exchange. RunPing and RunTrace need a socket that OpenToolSocket has opened, and they close
// it when their loop ends, so each run needs a new open. Both read loopActive between exchanges,
// from a flag that another thread may clear.
constexpr uint32_t kLow16 = 0xFFFF;

} // namespace

ResolvedHost ResolveToolHost(const std::string& text, bool takeTargetName, const ReverseLookup& lookup)
{
    ResolvedHost host;
    host.resolved = ResolveToolTarget(text, host.target);
    // An unresolved host has no address to look up, so its targetName stays empty.
    if (host.resolved && takeTargetName)
        host.targetName = PingTargetName(host.target.address, true, lookup);
    return host;
}

ToolOpenResult OpenToolSocket(IcmpEchoSocket& socket, IpFamily family, uint32_t replyTimeoutMs, int ttl,
                              bool dontFragment)
{
    ToolOpenResult result;
    if (!socket.Open(family, replyTimeoutMs, ttl, dontFragment)) {
        result.step = ToolOpenResult::Step::InitFailed;
        result.boxText = kSocketInitMessage + IcmpOpenFailureText(socket.OpenFailure());
        return result;
    }
    // Zero means success. On failure the socket is closed again, so the caller has nothing to
    // clean up.
    if (socket.SelectEvents() != 0) {
        result.step = ToolOpenResult::Step::EventFailed;
        result.boxText = kSocketEventMessage + FormatSystemError(socket.LastError());
        socket.Close();
    }
    return result;
}

uint32_t ToolIdentifier(ToolKind kind)
{
    // Process ids can be wider than 16 bits: 70000 leaves 4464, so ping uses 4464 and the tracer
    // 4465.
    const uint32_t base = static_cast<uint32_t>(getpid()) & kLow16;
    return kind == ToolKind::Ping ? base : base + 1;
}

PingStats RunPing(IcmpEchoSocket& socket, const PingRunInput& input, const std::atomic<bool>& loopActive,
                  ToolRowSink& sink, const ReverseLookup& lookup)
{
    const PingSettings& settings = input.settings;
    socket.SetIdentifier(ToolIdentifier(ToolKind::Ping));
    socket.SetTtl(settings.ttl);
    // Holds a pointer into input, so it must not outlive it.
    const ReplyNaming naming{settings.resolveNames, &input.target.address, input.targetName};
    PingStats stats;
    while (loopActive.load()) {
        // With a packetCount of 4 the loop ends once sentCount is 4, after rows 0 to 3; a count of
        // 0 sends nothing.
        if (!settings.untilInterrupted && stats.sentCount >= static_cast<uint32_t>(settings.packetCount))
            break;
        const size_t index = stats.sentCount;
        ToolRow row = RequestRow(index);
        sink.RowAdded(index, row);
        const EchoOutcome outcome =
            socket.EchoExchange(input.target, static_cast<uint32_t>(settings.packetSize));
        if (outcome.kind == EchoOutcome::Kind::Failure) {
            // The failed request is not counted.
            SetFailure(row, outcome.message);
            sink.RowDone(index, row);
            break;
        }
        if (outcome.kind == EchoOutcome::Kind::Reply) {
            const EchoReply& reply = outcome.reply;
            SetReply(row, reply.source, ReplyHostName(reply.source, naming, lookup), reply.type, reply.code,
                     reply.roundTripMs);
            stats.AddReply(reply.roundTripMs);
        } else if (outcome.kind == EchoOutcome::Kind::Timeout) {
            SetTimeout(row);
        }
        sink.RowDone(index, row);
        // Timed-out requests count as sent too, although only replies reach AddReply. The next
        // row's index comes from this count, so it must rise once per finished row.
        ++stats.sentCount;
        socket.Pause(static_cast<uint32_t>(settings.delayMs));
    }
    socket.Close();
    return stats;
}

TraceEnd RunTrace(IcmpEchoSocket& socket, const TraceRunInput& input, const std::atomic<bool>& loopActive,
                  ToolRowSink& sink, const ReverseLookup& lookup)
{
    const TracerSettings& settings = input.settings;
    socket.SetIdentifier(ToolIdentifier(ToolKind::Tracer));
    const ReplyNaming naming{settings.resolveNames, nullptr, {}};
    // Stays as it is when the loop runs out of hops without a break.
    TraceEnd end = TraceEnd::HopLimit;
    size_t index = 0;
    // Row index and time-to-live move together: index 0 is hop 1, and a maxHops of 30 ends at
    // index 29.
    for (int32_t ttl = 1; ttl <= settings.maxHops; ++ttl, ++index) {
        socket.SetTtl(ttl);
        ToolRow row = RequestRow(index);
        sink.RowAdded(index, row);
        const EchoOutcome outcome = socket.EchoExchange(input.target, kTracerDataSize);
        if (outcome.kind == EchoOutcome::Kind::Failure) {
            SetFailure(row, outcome.message);
            sink.RowDone(index, row);
            end = TraceEnd::Failed;
            break;
        }
        if (outcome.kind == EchoOutcome::Kind::Reply) {
            const EchoReply& reply = outcome.reply;
            SetReply(row, reply.source, ReplyHostName(reply.source, naming, lookup), reply.type, reply.code,
                     reply.roundTripMs);
            sink.RowDone(index, row);
            // Other reply types, such as time exceeded from a router on the way, let the trace go
            // on to the next hop.
            if (reply.type == kIcmpEchoReply || reply.type == kIcmpUnreachable) {
                end = TraceEnd::Done;
                break;
            }
        } else {
            if (outcome.kind == EchoOutcome::Kind::Timeout)
                SetTimeout(row);
            sink.RowDone(index, row);
        }
        // Checked after the exchange, so the first request goes out even if the flag was cleared
        // beforehand, and a final answer still ends as Done.
        if (!loopActive.load()) {
            end = TraceEnd::Stopped;
            break;
        }
    }
    socket.Close();
    return end;
}

} // namespace corvale
