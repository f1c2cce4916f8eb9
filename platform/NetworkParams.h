// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemTables.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// What the C library's resolver takes from a resolv.conf text: its default domain (the last
// "domain" line, or the first name of the last "search" line, whichever comes later) and its name
// servers in order (IPv4 and IPv6, an IPv6 one with its "%interface"), as canonical address texts.
// Lines it would not understand are skipped.
struct ResolverConfig
{
    std::string domain;
    std::vector<std::string> nameservers;
};
ResolverConfig ParseResolvConf(std::string_view text);

// The canonical name of the host in a hosts file text: the first name of the first entry that
// lists the host name among its names (compared without regard to case); empty when none does.
std::string CanonicalHostName(std::string_view hostsText, std::string_view hostName);

// Where the network parameters come from; tests point them at files of their own.
struct NetworkParamsFiles
{
    std::filesystem::path resolvConf = "/etc/resolv.conf";
    // What systemd-resolved forwards to, when resolv.conf names its local stub.
    std::filesystem::path resolvedUpstream = "/run/systemd/resolve/resolv.conf";
    std::filesystem::path hosts = "/etc/hosts";
    // Of the calling thread's network namespace.
    std::filesystem::path ipForward = "/proc/sys/net/ipv4/ip_forward";
};

// The network parameters of a host with the given node name (uname's): the host name; the domain
// from the resolver, else the part of the host's full name after its first dot (the node name when
// it has a dot, else its canonical name in the hosts file; no name server is asked), else empty;
// the name servers the resolver uses, with empty mask texts; routing from ip_forward. There is no
// NetBIOS: node type 0, no scope, proxy and DNS resolution off. A missing resolv.conf names no
// server; 0 or the errno of a file that cannot be read (EBADMSG for an ip_forward that holds no
// number).
int ReadNetworkParams(const NetworkParamsFiles& files, const std::string& nodeName, FixedInfo& info);

} // namespace corvale
