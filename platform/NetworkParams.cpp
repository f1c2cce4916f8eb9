// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetworkParams.h"

#include "platform/AtomicFile.h"
#include "platform/LinuxIpHelper.h"
#include "platform/RegFile.h"
#include "platform/TextScan.h"

#include <arpa/inet.h>
#include <cerrno>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

namespace corvale {

namespace {

// The C library's resolver uses this many name servers of resolv.conf and ignores the rest.
constexpr size_t kResolverMaxServers = 3;

// systemd-resolved's local stub, which forwards to the servers of its own configuration.
constexpr std::string_view kResolvedStub = "127.0.0.53";

// Configuration files are a few lines; a far larger one is not read whole.
constexpr int64_t kMaxConfigFile = int64_t(1) << 20;

// Characters of an interface name after an IPv6 server's "%".
bool IsScopeText(std::string_view scope)
{
    if (scope.empty() || scope.size() >= IFNAMSIZ)
        return false;
    for (const char c : scope) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// The canonical text of a name server address, or false for text that is none.
bool ServerText(std::string_view word, std::string& text)
{
    const size_t percent = word.find('%');
    const std::string address(word.substr(0, percent));
    char buffer[INET6_ADDRSTRLEN];
    in_addr v4;
    in6_addr v6;
    if (percent == std::string_view::npos && inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        text = inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        return true;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return false;
    text = inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
    if (percent != std::string_view::npos) {
        const std::string_view scope = word.substr(percent + 1);
        if (!IsScopeText(scope))
            return false;
        text.append("%").append(scope);
    }
    return true;
}

// A file that may be missing: ENOENT gives an empty text.
int ReadOptionalFile(const std::filesystem::path& path, std::string& text)
{
    const int rc = ReadRegularFile(path, text, nullptr, nullptr, kMaxConfigFile);
    return rc == ENOENT ? 0 : rc;
}

// The domain of a full host name: what follows its first dot.
std::string DomainOf(std::string_view fullName)
{
    const size_t dot = fullName.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(fullName.substr(dot + 1));
}

// "0" or "1" and a newline, as the kernel writes a switch.
int ParseSwitch(std::string_view text, bool& on)
{
    std::string_view line = NextLine(text);
    const std::string_view word = NextWord(line);
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
        return EBADMSG;
    on = word.find_first_not_of('0') != std::string_view::npos;
    return 0;
}

} // namespace

ResolverConfig ParseResolvConf(std::string_view text)
{
    ResolverConfig config;
    while (!text.empty()) {
        // Keywords stand at the start of their lines; an indented line is none.
        std::string_view line = NextLine(text);
        if (line.empty() || IsBlank(line.front()))
            continue;
        const std::string_view keyword = NextWord(line);
        if (keyword.front() == '#' || keyword.front() == ';')
            continue;
        const std::string_view value = NextWord(line);
        if (value.empty())
            continue;
        if (keyword == "domain" || keyword == "search") {
            config.domain = value;
        } else if (keyword == "nameserver") {
            std::string server;
            if (ServerText(value, server))
                config.nameservers.push_back(std::move(server));
        }
    }
    return config;
}

std::string CanonicalHostName(std::string_view hostsText, std::string_view hostName)
{
    while (!hostsText.empty()) {
        std::string_view line = NextLine(hostsText);
        line = line.substr(0, line.find('#'));
        if (NextWord(line).empty()) // the address
            continue;
        const std::string_view canonical = NextWord(line);
        for (std::string_view name = canonical; !name.empty(); name = NextWord(line)) {
            if (EqualsNoCase(name, hostName))
                return std::string(canonical);
        }
    }
    return {};
}

int ReadNetworkParams(const NetworkParamsFiles& files, const std::string& nodeName, FixedInfo& info)
{
    info = {};
    std::string text;
    if (int rc = ReadOptionalFile(files.resolvConf, text))
        return rc;
    ResolverConfig resolver = ParseResolvConf(text);
    if (resolver.nameservers.size() > kResolverMaxServers)
        resolver.nameservers.resize(kResolverMaxServers);

    std::vector<std::string> servers = resolver.nameservers;
    for (const std::string& server : resolver.nameservers) {
        if (server != kResolvedStub)
            continue;
        // The stub's own servers; without its file the stub is all that can be said.
        std::string upstream;
        if (ReadRegularFile(files.resolvedUpstream, upstream, nullptr, nullptr, kMaxConfigFile) == 0)
            servers = ParseResolvConf(upstream).nameservers;
        break;
    }

    std::string domain = resolver.domain;
    if (domain.empty())
        domain = DomainOf(nodeName);
    if (domain.empty() && ReadOptionalFile(files.hosts, text) == 0)
        domain = DomainOf(CanonicalHostName(text, nodeName));

    bool routing = false;
    if (int rc = ReadKernelFile(files.ipForward, text, kMaxConfigFile))
        return rc;
    if (int rc = ParseSwitch(text, routing))
        return rc;

    info.hostName = nodeName;
    info.domainName = std::move(domain);
    for (std::string& server : servers)
        info.dnsServerList.push_back({std::move(server), std::string()});
    info.enableRouting = routing;
    return 0;
}

int LinuxIpHelper::GetNetworkParams(FixedInfo& info)
{
    utsname names;
    if (uname(&names) != 0) {
        info = {};
        return errno;
    }
    return ReadNetworkParams(NetworkParamsFiles(), names.nodename, info);
}

} // namespace corvale
