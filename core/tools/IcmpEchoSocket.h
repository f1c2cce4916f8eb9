// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/tools/IcmpTarget.h"
#include "platform/IcmpSocket.h"

#include <cstdint>
#include <string>

namespace corvale {

// What an exchange accepted, handed to the tools. Type and code are in ICMPv4 numbering for IPv6
// answers too (Icmp6AsIcmp4), so that the message texts and the tracer's end test serve both.
struct EchoReply
{
    uint8_t type = 0;
    uint8_t code = 0;
    uint32_t roundTripMs = 0;
    IpAddress source;
};

struct EchoOutcome
{
    enum class Kind
    {
        Reply,    // reply holds the answer
        Mismatch, // the receive failed
        Timeout,  // no answer within the time-out, or the wait was stopped
        Failure,  // message says why; the run ends
    };
    Kind kind = Kind::Timeout;
    EchoReply reply;
    std::string message;
};

// A monotonic millisecond tick count that wraps at 2^32.
uint32_t TickCount();

// The plain words for a failed Open: why neither ICMP socket could be opened, and what an
// administrator can change when it is a matter of permission.
std::string IcmpOpenFailureText(const IcmpOpenFailure& failure);

// One tool pane's ICMP echo socket of either family: sends echo requests, waits for readability or
// the stop signal, and picks the answer to its own request out of what the socket receives. Opened
// for a run and closed by the run's worker; the sequence keeps counting across runs.
class IcmpEchoSocket
{
public:
    using TickSource = uint32_t (*)();
    static constexpr uint32_t kDefaultWaitTimeoutMs = 1000;
    static constexpr uint32_t kReceiveBufferSize = 4096;

    explicit IcmpEchoSocket(TickSource ticks = TickCount) : m_ticks(ticks) {}

    // Opens the socket of the family for a run; options that the system refuses pass silently. On
    // false, OpenFailure() says why.
    bool Open(IpFamily family, uint32_t replyTimeoutMs, int ttl, bool dontFragment);
    IpFamily Family() const { return m_family; }
    const IcmpOpenFailure& OpenFailure() const { return m_openFailure; }
    IcmpSocketKind Kind() const { return m_socket.Kind(); }

    // The time-to-live, or the hop limit of an IPv6 socket.
    bool SetTtl(int ttl);

    // Arms the stop signal for the run (a stop given before is forgotten): 0, or -1 with
    // LastError().
    int SelectEvents();
    // Ends a pending wait or Pause at once; any thread may call it while the object lives, and so
    // may a signal handler.
    void SetNetworkEvent() { m_socket.SignalStop(); }
    // Waits ms, or less when the stop signal is set: true when stopped. The stop stays set until
    // the next SelectEvents, so a Pause after a stop returns at once.
    bool Pause(uint32_t ms);

    // Sends one request of 12 + dataSize bytes: the bytes sent, or -1 with LastError() (a target
    // of the other family: EAFNOSUPPORT).
    int SendEcho(const IcmpTarget& target, uint32_t dataSize);

    // One request and its answer: the step both tools run once per request. It keeps reading
    // within the time-out until it accepts a message, passing over what is not ours.
    EchoOutcome EchoExchange(const IcmpTarget& target, uint32_t dataSize);

    void Close() { m_socket.Close(); }

    uint32_t Identifier() const { return m_identifier; }
    void SetIdentifier(uint32_t identifier) { m_identifier = identifier; }
    uint32_t Sequence() const { return m_sequence; }
    uint32_t LastDataSize() const { return m_lastDataSize; }
    uint32_t WaitTimeoutMs() const { return m_waitTimeoutMs; }
    int LastError() const { return m_lastError; }

private:
    IcmpSocket m_socket;
    TickSource m_ticks;
    IcmpOpenFailure m_openFailure;
    IpFamily m_family = IpFamily::V4;
    uint32_t m_sequence = 1;
    uint32_t m_identifier = 1;
    uint32_t m_lastDataSize = 0;
    uint32_t m_sendTick = 0;
    uint32_t m_waitTimeoutMs = kDefaultWaitTimeoutMs;
    uint16_t m_wireIdentifier = 0; // what the socket puts on the wire for m_identifier
    int m_lastError = 0;
};

} // namespace corvale
