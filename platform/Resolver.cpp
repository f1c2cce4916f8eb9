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
    std::vector<char> buffer(kFirstBufferSize);
    for (;;) {
        bool found = false;
        const int rc = call(buffer.data(), buffer.size(), found);
        if (rc == ERANGE && buffer.size() < kMaxBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && found;
    }
}

} // namespace

uint32_t ParseDottedAddress(const char* text)
{
    return ::inet_addr(text);
}

bool LookupServiceByPort(uint16_t netPort, const std::string& protocol, std::string& name)
{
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

bool LookupHostByName(const std::string& name, uint32_t& addr)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    bool found = false;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            addr = sin.sin_addr.s_addr;
            found = true;
            break;
        }
    }
    ::freeaddrinfo(list);
    return found;
}

bool GetLocalHostName(std::string& name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    name = buffer;
    return true;
}

} // namespace corvale
