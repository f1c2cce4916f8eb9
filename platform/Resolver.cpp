// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Resolver.h"

#include "platform/ServicesFile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvale {
namespace {

// The reentrant look-ups answer ERANGE while their scratch buffer is too small.
constexpr size_t kFirstBufferSize = 1024;
constexpr size_t kMaxBufferSize = size_t(1) << 20;

// The services file spells protocol names in lower case, and look-ups compare them exactly.
std::string LowerCase(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

// Runs call(buffer, size) -> errno-style result with a growing buffer; true once it reports a
// found entry through found().
template <class Call> bool CallWithBuffer(Call call)
{
    // The entry that a call fills in points into this buffer, which dies on return, so the
    // callback must copy out what it needs before it returns.
    std::vector<char> buffer(kFirstBufferSize);
    for (;;) {
        bool found = false;
        const int rc = call(buffer.data(), buffer.size(), found);
        // Sizes double from 1024, so the tenth doubling reaches 1048576. An ERANGE at that size is
        // no longer retried and ends as not found.
        if (rc == ERANGE && buffer.size() < kMaxBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && found;
    }
}

// The first address of the family (AF_UNSPEC for either) that getaddrinfo gives for the name.
bool FirstAddress(const std::string& name, int family, HostAddress& addr)
{
    addrinfo hints{};
    hints.ai_family = family;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    bool found = false;
    for (const addrinfo* ai = list; ai && !found; ai = ai->ai_next) {
        if (!ai->ai_addr)
            continue;
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            // Copying into a local of the right type avoids reading the generic sockaddr through a
            // cast pointer.
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            // Clears what the caller left in addr, since an IPv4 address fills just the first four
            // bytes.
            addr = HostAddress{};
            std::memcpy(addr.bytes.data(), &sin.sin_addr, sizeof sin.sin_addr);
            found = true;
        } else if (ai->ai_family == AF_INET6 && ai->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 sin6{};
            std::memcpy(&sin6, ai->ai_addr, sizeof sin6);
            addr.v6 = true;
            std::memcpy(addr.bytes.data(), &sin6.sin6_addr, addr.bytes.size());
            found = true;
        }
    }
    ::freeaddrinfo(list);
    return found;
}

} // namespace

uint32_t ParseDottedAddress(const char* text)
{
    // The result is in network byte order. Text that does not parse gives INADDR_NONE, the same
    // value as 255.255.255.255.
    return ::inet_addr(text);
}

bool ParseDottedAddress(const char* text, uint32_t& addr)
{
    in_addr parsed{};
    if (::inet_aton(text, &parsed) == 0)
        return false;
    addr = parsed.s_addr;
    return true;
}

bool LookupServiceByPort(uint16_t netPort, const std::string& protocol, std::string& name)
{
    // Holding the table here keeps it alive until the name behind the bare pointer has been
    // copied.
    const std::shared_ptr<const ServicesTable> services = ServicesFile::System().Current();
    const std::string* found = services->Name(ntohs(netPort), LowerCase(protocol));
    if (found)
        name = *found;
    return found != nullptr;
}

bool LookupServiceByName(const std::string& name, const std::string& protocol, uint16_t& netPort)
{
    const std::string proto = LowerCase(protocol);
    return CallWithBuffer([&](char* buffer, size_t size, bool& found) {
        servent entry{};
        servent* result = nullptr;
        const int rc = ::getservbyname_r(name.c_str(), proto.c_str(), &entry, buffer, size, &result);
        if (rc == 0 && result) {
            // s_port is an int that holds the port already in network order, so it is narrowed
            // without a swap.
            netPort = uint16_t(result->s_port);
            found = true;
        }
        return rc;
    });
}

bool LookupHostByAddress(uint32_t addr, std::string& name)
{
    in_addr address{};
    address.s_addr = addr;
    return CallWithBuffer([&](char* buffer, size_t size, bool& found) {
        hostent entry{};
        hostent* result = nullptr;
        int hostError = 0;
        const int rc =
            ::gethostbyaddr_r(&address, sizeof address, AF_INET, &entry, buffer, size, &result, &hostError);
        if (rc == 0 && result && result->h_name) {
            name = result->h_name;
            found = true;
        }
        return rc;
    });
}

bool LookupHostByAddress(const std::array<uint8_t, 16>& addr, std::string& name)
{
    sockaddr_in6 sin6{};
    sin6.sin6_family = AF_INET6;
    std::memcpy(&sin6.sin6_addr, addr.data(), addr.size());
    char host[NI_MAXHOST];
    // NI_NAMEREQD: no numeric text in place of a missing name, so that failure reads as the IPv4
    // look-up's does.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sin6), sizeof sin6, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return false;
    name = host;
    return true;
}

bool LookupHostByName(const std::string& name, uint32_t& addr)
{
    HostAddress found;
    if (!FirstAddress(name, AF_INET, found))
        return false;
    std::memcpy(&addr, found.bytes.data(), sizeof addr);
    return true;
}

bool LookupHostByName(const std::string& name, HostAddress& addr)
{
    return FirstAddress(name, AF_UNSPEC, addr);
}

bool GetLocalHostName(std::string& name)
{
    // gethostname need not terminate a name it cuts short. The zeroed last byte, kept out of the
    // size passed, does so.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    name = buffer;
    return true;
}

} // namespace corvale
