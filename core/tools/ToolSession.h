// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolRun.h"

#include <atomic>
#include <functional>
#include <thread>

namespace corvale {

// One tool pane's runs: its socket, the loop flag and the worker thread. The owner opens the socket
// on its own thread, starts a run, and is told on the worker thread, as the worker's last act, that
// the run ended. Stop ends the run's waits at once; destroying the session stops and joins it.
class ToolSession
{
public:
    explicit ToolSession(ToolKind kind, IcmpEchoSocket::TickSource ticks = TickCount);
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    ToolKind Kind() const { return m_kind; }
    IcmpEchoSocket& Socket() { return m_socket; }

    // Opens the socket for a run to target (its family) and arms the stop signal. A worker of an
    // earlier run that has ended is joined first.
    ToolOpenResult Open(const IcmpTarget& target, uint32_t replyTimeoutMs, int ttl, bool dontFragment);

    using PingEnded = std::function<void(const PingStats&)>;
    using TraceEnded = std::function<void(TraceEnd)>;
    // Start a worker on the opened socket; sink and lookup are used on the worker until ended returns.
    void StartPing(PingRunInput input, ToolRowSink& sink, ReverseLookup lookup, PingEnded ended);
    void StartTrace(TraceRunInput input, ToolRowSink& sink, ReverseLookup lookup, TraceEnded ended);

    // Clears the loop flag and ends a pending wait or pause. Safe from any thread, and from a signal
    // handler.
    void Stop();
    // Waits for the worker to end (at once after it reported the end).
    void Join();
    bool LoopActive() const { return m_loopActive.load(); }

private:
    const ToolKind m_kind;
    IcmpEchoSocket m_socket;
    std::atomic<bool> m_loopActive{false};
    std::thread m_worker;
};

} // namespace corvale
