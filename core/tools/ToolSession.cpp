// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolSession.h"

#include <utility>

namespace corvale {

// Runs a ping or trace loop on a worker thread that shares the session's socket and loop flag with
// the owner. Open and both start methods join the previous worker first, so two runs never use the
// socket at once.
ToolSession::ToolSession(ToolKind kind, IcmpEchoSocket::TickSource ticks) : m_kind(kind), m_socket(ticks) {}

ToolSession::~ToolSession()
{
    // Join alone would wait for the run to end by itself, which an until-interrupted ping may not
    // do.
    Stop();
    Join();
}

ToolOpenResult ToolSession::Open(const IcmpTarget& target, uint32_t replyTimeoutMs, int ttl,
                                 bool dontFragment)
{
    Join();
    return OpenToolSocket(m_socket, target.address.family, replyTimeoutMs, ttl, dontFragment);
}

void ToolSession::StartPing(PingRunInput input, ToolRowSink& sink, ReverseLookup lookup, PingEnded ended)
{
    Join();
    // Set before the worker starts, so that a Stop given at once is not undone by the worker.
    m_loopActive = true;
    m_worker = std::thread(
        [this, input = std::move(input), &sink, lookup = std::move(lookup), ended = std::move(ended)] {
            const PingStats stats = RunPing(m_socket, input, m_loopActive, sink, lookup);
            // Cleared before the callback, so that ended already sees LoopActive as false.
            m_loopActive = false;
            ended(stats);
        });
}

void ToolSession::StartTrace(TraceRunInput input, ToolRowSink& sink, ReverseLookup lookup, TraceEnded ended)
{
    Join();
    m_loopActive = true;
    m_worker = std::thread(
        [this, input = std::move(input), &sink, lookup = std::move(lookup), ended = std::move(ended)] {
            const TraceEnd end = RunTrace(m_socket, input, m_loopActive, sink, lookup);
            m_loopActive = false;
            ended(end);
        });
}

void ToolSession::Stop()
{
    // The flag goes first, so that a worker woken by the event finds it cleared.
    m_loopActive = false;
    m_socket.SetNetworkEvent();
}

void ToolSession::Join()
{
    // A thread cannot join itself, so ended must not call this.
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace corvale
