// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/manage/ManageLog.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The ARP cache manager's fields as the user left them when a button was pressed.
struct ArpFields
{
    std::string address;
    std::string hardware;
    std::string interface;
};

// The drop-down lists: the addresses of the neighbour caches and the interface addresses, IPv4
// first, each text once.
struct ArpLists
{
    std::vector<std::string> addresses;
    std::vector<std::string> interfaces;
};

// The answer of a Detect request: 0 and the hardware address, or the system's error.
struct DetectAnswer
{
    int result = 0;
    std::vector<uint8_t> hardware;
};

// What the ARP cache manager's buttons do. Every field is checked before the system is asked for
// anything, and every outcome goes to the log. An IPv6 address makes an entry of the IPv6
// neighbour cache, on an interface found among the IPv6 interface addresses.
class ArpManager
{
public:
    ArpManager(IpHelper& ip, ManageLog& log) : m_ip(ip), m_log(log) {}

    // A failing read leaves its list empty, without a message.
    ArpLists ReadLists();
    // A static entry on the interface whose address the interface field names, or on the one
    // through which the system would send to the entry's address when that field is empty.
    void Add(const ArpFields& fields);
    void Delete(const ArpFields& fields);

    // Detect in three steps, of which the request may take seconds and runs on a thread of its
    // own: the address checked here (false, and the reason logged, when there is nothing to ask),
    // then RunDetect, then FinishDetect here with its answer.
    bool StartDetect(const std::string& addressText, IpAddress& target);
    // Logs the answer; true and the hardware address text for the MAC field on success.
    bool FinishDetect(const DetectAnswer& answer, std::string& hardwareText);

private:
    // The interface index of a new or deleted entry; logs why when there is none.
    bool FindEntryInterface(const IpAddress& addr, const std::string& interfaceText, const char* failure,
                            uint32_t& index);

    IpHelper& m_ip;
    ManageLog& m_log;
};

// Asks the link for the hardware address of an IPv4 target, waiting at most kSendArpTimeoutMs.
// Safe on any thread: it touches nothing but the IpHelper.
DetectAnswer RunDetect(IpHelper& ip, const IpAddress& target);

} // namespace corvale
