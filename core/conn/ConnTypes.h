// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/shared/ItemColors.h"

#include <cstdint>

namespace corvale {

// One row of a TCP or UDP table snapshot, and the identity of a connection item. IPv4 keys hold
// their addresses in the 32-bit fields and leave the IPv6 ones zero; IPv6 keys the other way round.
struct ConnKey
{
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
    uint32_t state = 0; // UDP rows carry 2; 0 once the item has vanished
    uint8_t udp = 0;
    IpFamily family = IpFamily::V4;
    // The interface of a socket bound to one (link-local IPv6): two sockets with the same
    // endpoints on two interfaces are two connections.
    uint32_t scopeId = 0;
    Ip6Bytes localAddr6{};
    Ip6Bytes remoteAddr6{};

    bool IsV6() const { return family == IpFamily::V6; }
};

// The address fields as values of either family.
IpAddress KeyLocalAddress(const ConnKey& key);
IpAddress KeyRemoteAddress(const ConnKey& key);
// Zeroes the remote address and port of either family.
void ClearRemote(ConnKey& key);

// UDP keys compare by local endpoint only; TCP keys by both endpoints and the state. Keys of two
// families never compare equal. Inline: the refresh calls it for every row.
inline bool KeysEqual(const ConnKey& a, const ConnKey& b)
{
    if (a.udp != b.udp || a.localAddr != b.localAddr || a.localPort != b.localPort || a.family != b.family)
        return false;
    if (a.IsV6() && (a.localAddr6 != b.localAddr6 || a.scopeId != b.scopeId))
        return false;
    if (a.udp)
        return true;
    if (a.IsV6() && a.remoteAddr6 != b.remoteAddr6)
        return false;
    return a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort && a.state == b.state;
}

struct ConnItem
{
    uint32_t removedAge = 0;
    uint32_t newAge = 0;
    bool closed = false;
    bool isNew = true;
    bool visible = false;
    bool monitored = false;
    ConnKey key;
};

// The eight colours of the connections view, COLORREF values.
struct ConnColors
{
    COLORREF tcpText = 0x000000;
    COLORREF tcpBack = 0xFFFFFF;
    COLORREF udpText = 0x702020;
    COLORREF udpBack = 0xFFFFFF;
    COLORREF spyText = 0x000000;
    COLORREF spyBack = 0xA0FFA5;
    COLORREF newBack = 0xE1EDCB;
    COLORREF removedBack = 0x8060F8;

    COLORREF ProtocolText(bool udp) const { return udp ? udpText : tcpText; }
    COLORREF ProtocolBack(bool udp) const { return udp ? udpBack : tcpBack; }
};

// The settings that the model reads (General, Filter and Monitor values of the view).
struct ConnSettings
{
    bool showTcp = true;        // General.TCP
    bool showUdp = true;        // General.UDP
    bool convertPorts = true;   // General.Convert Ports
    bool autoRefresh = true;    // General.Auto Refresh
    uint32_t refreshTime = 1;   // General.Refresh Time, seconds
    uint32_t leaveTime = 3;     // General.Leave Time, seconds
    bool soundPlay = true;      // General.Sound Play
    bool showIpv6 = true;       // General.IPv6
    bool filterEnabled = true;  // Filter.Enabled
    bool monitorEnabled = true; // Monitor.Enabled
    bool notify = false;        // Monitor.Notify: alarms also as desktop notifications
};

// Column indices of the connections list.
enum ConnColumn : int
{
    ColProtocol = 0,
    ColLocalAddress = 1,
    ColLocalPort = 2,
    ColRemoteAddress = 3,
    ColRemotePort = 4,
    ColStatus = 5,
    ConnColumnCount = 6, // the columns every list has
    // Owner and traffic, shown only when switched on; their indices follow the six.
    ColPid = 6,
    ColProcess = 7,
    ColUser = 8,
    ColSent = 9,
    ColReceived = 10,
    ColRate = 11,
    ConnListColumnCount = 12,
};

} // namespace corvale
