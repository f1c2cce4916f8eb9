// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/IpConfigManager.h"

#include "core/manage/ManageTexts.h"

namespace corvale {

using namespace manage_text;

bool IpConfigManager::Open()
{
    m_choices.clear();
    IpAdapterInfoList adapters;
    const int adaptersResult = m_ip.GetAdaptersInfo(adapters);
    if (adaptersResult != 0) {
        m_log.LogMessage(kAdaptersFailed, adaptersResult);
    } else {
        m_choices.push_back({kAllAdapters, kAllAdaptersValue});
        for (const IpAdapterInfo& adapter : adapters)
            m_choices.push_back({adapter.description, int64_t(adapter.index)});
    }
    const int interfacesResult = m_ip.GetInterfaceInfo(m_interfaces);
    if (interfacesResult != 0) {
        m_interfaces.clear();
        m_log.LogMessage(kInterfacesFailed, interfacesResult);
    }
    return adaptersResult == 0 && interfacesResult == 0;
}

IpInterfaceInfo IpConfigManager::Targets(int64_t value) const
{
    IpInterfaceInfo targets;
    for (const IpAdapterIndexMap& entry : m_interfaces) {
        if (value == kAllAdaptersValue || value == int64_t(entry.index))
            targets.push_back(entry);
    }
    return targets;
}

void ChangeLeases(IpHelper& ip, LeaseChange change, const IpInterfaceInfo& targets,
                  const std::string& selectedText, ManageLog& log, const std::function<bool()>& wanted)
{
    const bool renew = change == LeaseChange::Renew;
    const std::string failure =
        (renew ? kRenewFailedStart : kReleaseFailedStart) + selectedText + kLeaseFailedEnd;
    for (const IpAdapterIndexMap& entry : targets) {
        if (!wanted())
            return;
        const int result = renew ? ip.IpRenewAddress(entry) : ip.IpReleaseAddress(entry);
        if (result != 0)
            log.LogMessage(failure, result);
    }
}

} // namespace corvale
