// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/IcmpEchoSocket.h"

#include "core/tools/IcmpDatagram.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

namespace corvale {

namespace {

// Sends ICMP echo requests through a platform socket and waits for an answer to them. Open sets up
// the socket and the time-out and SelectEvents arms the stop signal, after which EchoExchange does
// one request at a time. It calls SendEcho, then loops over wait, receive and parse until an
// answer, an error, a stop or the deadline ends it. SendEcho leaves the send tick and the wire
// identifier in members, and the loop needs both to time and recognise the answer.
constexpr uint32_t kLow16 = 0xFFFF;
// The longest wait that poll's int of milliseconds holds.
constexpr uint32_t kLongestWaitMs = static_cast<uint32_t>(std::numeric_limits<int>::max());

IcmpAddress SocketAddress(const IcmpTarget& target)
{
    IcmpAddress address;
    address.family = target.address.IsV6() ? IcmpFamily::V6 : IcmpFamily::V4;
    // The whole byte array is copied whatever the family, so address.bytes must have room for all
    // of it.
    std::copy(target.address.bytes.begin(), target.address.bytes.end(), address.bytes);
    address.scopeId = target.scopeId;
    return address;
}

std::string WithError(const char* format, int error)
{
    // snprintf cuts longer text to 63 characters and a terminator. The format must hold exactly
    // one %d; the longest one used here needs at most 35 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, error);
    return text;
}

EchoOutcome Failure(const char* format, int error)
{
    EchoOutcome outcome;
    outcome.kind = EchoOutcome::Kind::Failure;
    outcome.message = WithError(format, error);
    return outcome;
}

bool IsPermissionError(int error)
{
    return error == EPERM || error == EACCES;
}

std::string GroupList(const std::vector<uint32_t>& groups)
{
    std::string list;
    for (uint32_t group : groups)
        list += (list.empty() ? "" : ", ") + std::to_string(group);
    return list;
}

} // namespace

uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count starts again at 0 after about 49.7 days; only
    // differences between two ticks mean anything.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string IcmpOpenFailureText(const IcmpOpenFailure& failure)
{
    // The permission advice fits only when both attempts failed with EPERM or EACCES. If either
    // had another cause, both system texts are given instead.
    if (!IsPermissionError(failure.rawError) || !IsPermissionError(failure.datagramError))
        return "Neither ICMP socket can be opened. Raw socket: " + FormatSystemError(failure.rawError) +
               ". Datagram socket: " + FormatSystemError(failure.datagramError) + ".";
    const std::string groups = GroupList(failure.groups);
    const std::string range = failure.rangeKnown ? ", now \"" + std::to_string(failure.rangeLow) + " " +
                                                       std::to_string(failure.rangeHigh) + "\","
                                                 : "";
    // The first group serves as both ends of the suggested range, so group 1000 gives "1000 1000";
    // without groups the word GROUP stands in.
    const std::string group =
        failure.groups.empty() ? std::string("GROUP") : std::to_string(failure.groups[0]);
    return "Neither ICMP socket can be opened. A raw ICMP socket needs the CAP_NET_RAW capability, which "
           "this process does not have, and ICMP datagram sockets are open only to the groups in "
           "net.ipv4.ping_group_range" +
           range + " which holds none of this process's groups (" + groups +
           "). An administrator can widen that range to take in one of them (for example sysctl "
           "net.ipv4.ping_group_range=\"" +
           group + " " + group + "\"), or start the program with the CAP_NET_RAW capability.";
}

bool IcmpEchoSocket::Open(IpFamily family, uint32_t replyTimeoutMs, int ttl, bool dontFragment)
{
    m_family = family;
    if (!m_socket.Open(family == IpFamily::V6 ? IcmpFamily::V6 : IcmpFamily::V4, m_openFailure)) {
        // Only the datagram error fits here; the raw socket's error stays in m_openFailure.
        m_lastError = m_openFailure.datagramError;
        return false;
    }
    m_socket.SetTtl(ttl);
    m_socket.SetDontFragment(dontFragment);
    m_waitTimeoutMs = replyTimeoutMs;
    m_wireIdentifier = 0;
    return true;
}

bool IcmpEchoSocket::SetTtl(int ttl)
{
    m_lastError = m_socket.SetTtl(ttl);
    return m_lastError == 0;
}

int IcmpEchoSocket::SelectEvents()
{
    m_lastError = m_socket.ArmStop();
    return m_lastError == 0 ? 0 : -1;
}

bool IcmpEchoSocket::Pause(uint32_t ms)
{
    // Without the limit, 4294967295 would become -1 as an int, which poll takes as a wait without
    // end.
    const int timeoutMs = ms > kLongestWaitMs ? static_cast<int>(kLongestWaitMs) : static_cast<int>(ms);
    bool stopped = false;
    // An error shows only in m_lastError; the result stays false unless WaitForStop set it.
    if (const int error = m_socket.WaitForStop(timeoutMs, stopped); error != 0)
        m_lastError = error;
    return stopped;
}

int IcmpEchoSocket::SendEcho(const IcmpTarget& target, uint32_t dataSize)
{
    if (target.address.family != m_family) {
        m_lastError = EAFNOSUPPORT;
        return -1;
    }
    // The identifier is set after Open, so the datagram socket learns it at the first request.
    const int bound = m_socket.UseIdentifier(static_cast<uint16_t>(m_identifier & kLow16), m_wireIdentifier);
    if (bound != 0) {
        m_lastError = bound;
        return -1;
    }
    std::vector<uint8_t> buffer(kEchoHeaderSize + dataSize);
    const auto build = m_family == IpFamily::V6 ? BuildEcho6 : BuildEcho;
    build(buffer.data(), buffer.size(), static_cast<uint16_t>(m_identifier & kLow16),
          static_cast<uint16_t>(m_sequence & kLow16), m_ticks());
    // Raised before the send, so a request that Send refuses uses up its number too, while the
    // early returns above use none. Only the low 16 bits go out: 65536 is sent as 0.
    ++m_sequence;
    // Taken after the request is built and before Send, so that the round trip leaves out the
    // building but covers the whole send.
    m_sendTick = m_ticks();
    size_t sent = 0;
    m_lastError = m_socket.Send(SocketAddress(target), buffer.data(), buffer.size(), sent);
    m_lastDataSize = dataSize;
    return m_lastError == 0 ? static_cast<int>(sent) : -1;
}

EchoOutcome IcmpEchoSocket::EchoExchange(const IcmpTarget& target, uint32_t dataSize)
{
    using Clock = std::chrono::steady_clock;
    if (SendEcho(target, dataSize) < 0)
        return Failure("SendEcho failed. Error: %d", m_lastError);
    // The deadline is fixed once, so passing over foreign messages does not lengthen the wait:
    // with 1000 ms, one that arrives after 400 leaves 600.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_waitTimeoutMs);
    std::vector<uint8_t> buffer(kReceiveBufferSize);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than 1 ms left already counts as timed out. The empty
        // braces give the default kind, Timeout.
        if (left.count() <= 0)
            return {};
        IcmpWait wait = IcmpWait::TimedOut;
        if (const int error = m_socket.Wait(static_cast<int>(left.count()), wait); error != 0) {
            m_lastError = error;
            return Failure("Select failed. Error: %d", error);
        }
        if (wait == IcmpWait::TimedOut || wait == IcmpWait::Stopped)
            return {};
        // On a raw socket the loop just goes back to waiting; on a datagram socket the error queue
        // is read by the Receive below, with its third argument true.
        if (wait == IcmpWait::ErrorQueue && m_socket.Kind() == IcmpSocketKind::Raw) {
            // The report behind the error is read as a message of its own.
            m_socket.PendingError();
            continue;
        }
        IcmpReceived received;
        const int error =
            m_socket.Receive(buffer.data(), buffer.size(), wait == IcmpWait::ErrorQueue, received);
        // Nothing was there to read after all, which is no failure: wait again for the time that
        // is left.
        if (error == EAGAIN)
            continue;
        if (error != 0) {
            m_lastError = error;
            EchoOutcome outcome;
            outcome.kind = EchoOutcome::Kind::Mismatch;
            return outcome;
        }
        const uint32_t now = m_ticks();
        // A message that does not parse as an answer for this identifier falls through to the next
        // round.
        if (const auto answer = ParseReceived(received, buffer.data(), m_wireIdentifier)) {
            EchoOutcome outcome;
            outcome.kind = EchoOutcome::Kind::Reply;
            // Unsigned subtraction stays right across a wrap of the tick count: sent at 0xFFFFFFFE
            // and answered at 5 gives 7 ms.
            outcome.reply = {answer->type, answer->code, now - m_sendTick, answer->source};
            return outcome;
        }
    }
}

} // namespace corvale
