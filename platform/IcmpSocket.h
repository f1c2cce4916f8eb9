#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvale {

// Why neither ICMP socket could be opened, with what decides it: the process's groups against the
// range of groups that may open ICMP datagram sockets.
struct IcmpOpenFailure
{
    int rawError = 0;             // errno of socket(SOCK_RAW, IPPROTO_ICMP)
    int datagramError = 0;        // errno of socket(SOCK_DGRAM, IPPROTO_ICMP)
    std::vector<uint32_t> groups; // effective group first, then the supplementary ones
    bool rangeKnown = false;      // net.ipv4.ping_group_range could be read
    uint32_t rangeLow = 0;
    uint32_t rangeHigh = 0;
};

enum class IcmpSocketKind
{
    None,
    Raw,      // every ICMP message the host receives, IP header included
    Datagram, // the kernel's ping socket: own echo replies, error reports on the error queue
};

// One message taken from the socket, in the form the socket's kind gives it; its bytes are in the
// caller's buffer.
struct IcmpReceived
{
    enum class Form
    {
        IpDatagram,  // a whole IP datagram (raw socket)
        IcmpMessage, // an ICMP message without IP header (datagram socket)
        ErrorReport, // an ICMP error report; the bytes are the start of the message it answers
        LocalError,  // an error the host itself queued (such as a message too big to send)
    };
    Form form = Form::IpDatagram;
    size_t length = 0;
    uint32_t source = 0; // IPv4, network order: the sender, or the report's offender
    uint8_t type = 0;    // ErrorReport: the report's type and code
    uint8_t code = 0;
};

enum class IcmpWait
{
    Readable,   // a message is queued
    ErrorQueue, // an error report is queued (datagram socket) or an error is pending (raw socket)
    TimedOut,
    Stopped, // the stop signal was set
};

// An IPv4 ICMP socket: raw where the process may open one, else the unprivileged datagram socket
// with error reports (IP_RECVERR); and a stop signal (an eventfd) that ends a wait from any thread.
// Calls answer 0 or an errno value.
class IcmpSocket
{
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // Raw first, then datagram. On failure of both, failure says why.
    bool Open(IcmpOpenFailure& failure);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    IcmpSocketKind Kind() const { return m_kind; }

    int SetTtl(int ttl);
    int SetDontFragment(bool on);

    // The identifier that goes on the wire. A raw socket sends what it is given; the datagram socket
    // puts its own port there, so it is bound to the wanted one, or to any free one when that is
    // taken; used receives the bytes that the kernel will write.
    int UseIdentifier(uint16_t wanted, uint16_t& used);

    // Sends one ICMP message to an IPv4 address (network order); sent receives the bytes sent.
    int Send(uint32_t address, const uint8_t* bytes, size_t length, size_t& sent);

    // Makes the stop signal (once) and clears it: a stop set before this is forgotten.
    int ArmStop();
    // Sets the stop signal; safe from any thread while the object lives.
    void SignalStop();

    // Waits at most timeoutMs for a message, an error or the stop signal (which wins).
    int Wait(int timeoutMs, IcmpWait& result);

    // Takes one message without waiting (EAGAIN when none); fromErrorQueue reads the error queue.
    int Receive(uint8_t* buffer, size_t size, bool fromErrorQueue, IcmpReceived& received);

    // The socket's pending error (SO_ERROR), cleared by the reading.
    int PendingError();

private:
    int m_fd = -1;
    int m_stopFd = -1;
    IcmpSocketKind m_kind = IcmpSocketKind::None;
};

} // namespace corvale
