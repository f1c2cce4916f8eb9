// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// Why neither ICMP socket could be opened, with what decides it: the process's groups against the
// range of groups that may open ICMP datagram sockets.
struct IcmpOpenFailure
{
    int rawError = 0;             // errno of socket(SOCK_RAW, IPPROTO_ICMP or IPPROTO_ICMPV6)
    int datagramError = 0;        // errno of socket(SOCK_DGRAM, the same protocol)
    std::vector<uint32_t> groups; // effective group first, then the supplementary ones
    bool rangeKnown = false;      // net.ipv4.ping_group_range could be read
    uint32_t rangeLow = 0;
    uint32_t rangeHigh = 0;
};

enum class IcmpSocketKind
{
    None,
    Raw,      // every ICMP message the host receives (IPv4: IP header included)
    Datagram, // the kernel's ping socket: own echo replies, error reports on the error queue
};

enum class IcmpFamily : uint8_t
{
    V4,
    V6,
};

// An address as the socket takes and gives it: IPv4 in the first four bytes (network order), or
// IPv6 with the interface of a scoped (link-local) address.
struct IcmpAddress
{
    IcmpFamily family = IcmpFamily::V4;
    uint8_t bytes[16] = {};
    uint32_t scopeId = 0;
};

// One message taken from the socket, in the form the socket's kind gives it; its bytes are in the
// caller's buffer.
struct IcmpReceived
{
    enum class Form
    {
        IpDatagram,  // a whole IPv4 datagram (raw IPv4 socket)
        IcmpMessage, // an ICMP or ICMPv6 message without IP header (datagram socket, raw IPv6 socket)
        ErrorReport, // an ICMP error report; the bytes are the start of the message it answers
        LocalError,  // an error the host itself queued (such as a message too big to send)
    };
    Form form = Form::IpDatagram;
    size_t length = 0;
    IcmpAddress source; // the sender, or the report's offender
    uint8_t type = 0;   // ErrorReport: the report's type and code, in its family's numbering
    uint8_t code = 0;
};

enum class IcmpWait
{
    Readable,   // a message is queued
    ErrorQueue, // an error report is queued (datagram socket) or an error is pending (raw socket)
    TimedOut,
    Stopped, // the stop signal was set
};

// An ICMP socket of either family: raw where the process may open one, else the unprivileged
// datagram socket with error reports (IP_RECVERR, IPV6_RECVERR); and a stop signal (an eventfd)
// that ends a wait from any thread. Calls answer 0 or an errno value.
class IcmpSocket
{
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // Raw first, then datagram. On failure of both, failure says why.
    bool Open(IcmpFamily family, IcmpOpenFailure& failure);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    IcmpSocketKind Kind() const { return m_kind; }
    IcmpFamily Family() const { return m_family; }

    // IP_TTL, or the IPv6 hop limit.
    int SetTtl(int ttl);
    int SetDontFragment(bool on);

    // The identifier that goes on the wire. A raw socket sends what it is given; the datagram socket
    // puts its own port there, so it is bound to the wanted one, or to any free one when that is
    // taken; used receives the bytes that the kernel will write.
    int UseIdentifier(uint16_t wanted, uint16_t& used);

    // Sends one ICMP message; sent receives the bytes sent. An address of the other family gives
    // EAFNOSUPPORT.
    int Send(const IcmpAddress& to, const uint8_t* bytes, size_t length, size_t& sent);

    // Makes the stop signal (once) and clears it: a stop set before this is forgotten.
    int ArmStop();
    // Sets the stop signal; safe from any thread while the object lives, and from a signal handler.
    void SignalStop();

    // Waits at most timeoutMs for a message, an error or the stop signal (which wins).
    int Wait(int timeoutMs, IcmpWait& result);
    // Waits timeoutMs, or less when the stop signal is set (stopped then true). The signal stays set.
    int WaitForStop(int timeoutMs, bool& stopped);

    // Takes one message without waiting (EAGAIN when none); fromErrorQueue reads the error queue.
    int Receive(uint8_t* buffer, size_t size, bool fromErrorQueue, IcmpReceived& received);

    // The socket's pending error (SO_ERROR), cleared by the reading.
    int PendingError();

private:
    int m_fd = -1;
    // Read by SignalStop on other threads and in signal handlers.
    std::atomic<int> m_stopFd = -1;
    IcmpSocketKind m_kind = IcmpSocketKind::None;
    IcmpFamily m_family = IcmpFamily::V4;
};

} // namespace corvale
