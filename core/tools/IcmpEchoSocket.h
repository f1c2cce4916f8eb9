#pragma once

#include "platform/IcmpSocket.h"

#include <cstdint>
#include <string>

namespace corvale {

// What an exchange accepted, handed to the tools.
struct EchoReply
{
    uint8_t type = 0;
    uint8_t code = 0;
    uint32_t roundTripMs = 0;
    uint32_t source = 0; // IPv4, network order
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

// One tool pane's ICMP echo socket: sends echo requests, waits for readability or the stop signal,
// and picks the answer to its own request out of what the socket receives. Opened for a run and
// closed by the run's worker; the sequence keeps counting across runs.
class IcmpEchoSocket
{
public:
    using TickSource = uint32_t (*)();
    static constexpr uint32_t kDefaultWaitTimeoutMs = 1000;
    static constexpr uint32_t kReceiveBufferSize = 4096;

    explicit IcmpEchoSocket(TickSource ticks = TickCount) : m_ticks(ticks) {}

    // Opens the socket for a run; options that the system refuses pass silently. On false,
    // OpenFailure() says why.
    bool Open(uint32_t replyTimeoutMs, int ttl, bool dontFragment);
    const IcmpOpenFailure& OpenFailure() const { return m_openFailure; }
    IcmpSocketKind Kind() const { return m_socket.Kind(); }

    bool SetTtl(int ttl);

    // Arms the stop signal for the run (a stop given before is forgotten): 0, or -1 with
    // LastError().
    int SelectEvents();
    // Ends a pending wait at once; any thread may call it while the object lives.
    void SetNetworkEvent() { m_socket.SignalStop(); }

    // Sends one request of 12 + dataSize bytes: the bytes sent, or -1 with LastError().
    int SendEcho(uint32_t address, uint32_t dataSize);

    // One request and its answer: the step both tools run once per request. It keeps reading
    // within the time-out until it accepts a message, passing over what is not ours.
    EchoOutcome EchoExchange(uint32_t address, uint32_t dataSize);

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
    uint32_t m_sequence = 1;
    uint32_t m_identifier = 1;
    uint32_t m_lastDataSize = 0;
    uint32_t m_sendTick = 0;
    uint32_t m_waitTimeoutMs = kDefaultWaitTimeoutMs;
    uint16_t m_wireIdentifier = 0; // what the socket puts on the wire for m_identifier
    int m_lastError = 0;
};

} // namespace corvale
