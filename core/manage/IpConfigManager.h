// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/manage/ManageLog.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvale {

// The item value of "All adapters"; an adapter's entry carries its index.
inline constexpr int64_t kAllAdaptersValue = -1;

// One entry of the adapter list.
struct AdapterChoice
{
    std::string text;
    int64_t value = kAllAdaptersValue;
};

enum class LeaseChange
{
    Renew,
    Release
};

// What the IP configuration manager shows and does: the adapter and interface lists read when it
// opens, and the leases of the entries the selection picks.
class IpConfigManager
{
public:
    IpConfigManager(IpHelper& ip, ManageLog& log) : m_ip(ip), m_log(log) {}

    // Reads both lists and logs each failing read; false when either failed, and the dialog can
    // then only show its log.
    bool Open();
    // "All adapters" and each adapter by its description, in list order; empty when the adapter
    // read failed.
    const std::vector<AdapterChoice>& Choices() const { return m_choices; }
    // The entries of the interface list that the item value picks, in order: all for "All
    // adapters" (or no selection), else the one with that adapter index; none for an adapter
    // that has no entry.
    IpInterfaceInfo Targets(int64_t value) const;

private:
    IpHelper& m_ip;
    ManageLog& m_log;
    std::vector<AdapterChoice> m_choices;
    IpInterfaceInfo m_interfaces;
};

// Releases or renews the lease of each target in order, logging each failure with the selected
// list text ("Renew IP address of All adapters is failed with error:"); successes are not
// logged. Each call may wait up to kDhcpTimeoutMs, so this runs on a thread of its own: it touches
// nothing but its arguments, and stops before the next target once wanted answers false.
void ChangeLeases(IpHelper& ip, LeaseChange change, const IpInterfaceInfo& targets,
                  const std::string& selectedText, ManageLog& log, const std::function<bool()>& wanted);

} // namespace corvale
