// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// What a DHCP client's lease file says about an IPv4 lease. Addresses in network byte order, 0 when
// the file does not say; times in seconds since 1970 (UTC), 0 when unknown or never.
struct DhcpLease
{
    uint32_t address = 0;
    uint32_t server = 0;
    int64_t obtained = 0;
    int64_t expires = 0;
};

// The lease files' formats, each bytes in, leases out. Files are outside input: a cut or garbled
// one gives the leases it holds whole, or none.

// dhclient's lease file: the "lease { ... }" blocks in file order, each with the interface it
// names. The file keeps no start time: obtained is the expiry less the lease time when it has both.
struct NamedDhcpLease
{
    std::string interfaceName;
    DhcpLease lease;
};
std::vector<NamedDhcpLease> ParseDhclientLeases(std::string_view text);

// dhcpcd's lease file, the server's DHCP reply kept as it came; dhcpcd takes the file's time as the
// time the lease was obtained, and so does this. False for bytes that are no DHCP reply.
bool ParseDhcpcdLease(std::span<const uint8_t> message, int64_t written, DhcpLease& lease);

// The KEY=VALUE lease of systemd-networkd and of NetworkManager's own client (ADDRESS,
// SERVER_ADDRESS, LIFETIME in seconds), obtained at the file's time. False without an ADDRESS.
bool ParseKeyValueLease(std::string_view text, int64_t written, DhcpLease& lease);

// Where each client keeps its leases; tests point them at folders of their own.
struct DhcpLeaseDirs
{
    std::filesystem::path dhclient = "/var/lib/dhcp";                 // *.leases
    std::filesystem::path dhcpcd = "/var/lib/dhcpcd";                 // IFNAME.lease, IFNAME-SSID.lease
    std::filesystem::path networkd = "/run/systemd/netif/leases";     // IFINDEX
    std::filesystem::path networkManager = "/var/lib/NetworkManager"; // *-UUID-IFNAME.lease
};

// The leases of every client that left files, read once for all links.
class DhcpLeases
{
public:
    static DhcpLeases Read(const DhcpLeaseDirs& dirs);

    // The lease of the link, from whichever client's files have one for it. A lease counts only
    // while its address is on the link (addresses in network order): files outlive the clients
    // that wrote them. Of several, the one written last. False when the link has none.
    bool Find(const std::string& ifName, uint32_t ifIndex, const std::vector<uint32_t>& addresses,
              DhcpLease& lease) const;

    struct Entry
    {
        std::string ifName;          // empty for a lease kept by index
        bool nameStartsOnly = false; // dhcpcd's name may carry "-SSID" after the link's name
        uint32_t ifIndex = 0;
        int64_t written = 0; // the file's modification time in nanoseconds
        DhcpLease lease;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace corvale
