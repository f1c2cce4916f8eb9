#pragma once

#include "core/shared/ItemColors.h"

#include <cstdint>

namespace corvale {

// One row of a TCP or UDP table snapshot, and the identity of a connection item.
struct ConnKey
{
    uint32_t localAddr = 0;
    uint32_t localPort = 0;
    uint32_t remoteAddr = 0;
    uint32_t remotePort = 0;
    uint32_t state = 0; // UDP rows carry 2; 0 once the item has vanished
    uint8_t udp = 0;
};

// UDP keys compare by local endpoint only; TCP keys by both endpoints and the state.
bool KeysEqual(const ConnKey& a, const ConnKey& b);

struct ConnItem
{
    uint32_t removedAge = 0;
    bool closed = false;
    uint32_t newAge = 0;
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
    bool filterEnabled = true;  // Filter.Enabled
    bool monitorEnabled = true; // Monitor.Enabled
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
    ConnColumnCount = 6,
};

} // namespace corvale
