// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysRowWriter.h"

#include "core/sys/SysValueText.h"

namespace corvale {

// Appends labelled rows to a section's row list, giving each the writer's current colours.
void SysRowWriter::Add(SysText label, std::string value, int number)
{
    m_rows.push_back({number, SysTexts()[label], std::move(value), m_colors});
}

void SysRowWriter::AddFailure(SysText label, std::string value)
{
    // The error colours stay set, so normal rows after a failure need SetColors again.
    m_colors = kSysErrorColors;
    Add(label, std::move(value));
}

void SysRowWriter::AddAddressPair(const IpAddrString& entry, int number)
{
    Add(SysText::ListIpAddress, OrNotAvailable(entry.ipAddress), number);
    Add(SysText::ListSubnetMask, OrNotAvailable(entry.ipMask), number);
}

const std::vector<IpAddrString>& SysRowWriter::EntriesOf(const std::vector<IpAddrString>& list)
{
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<IpAddrString> kOneEmpty(1);
    return list.empty() ? kOneEmpty : list;
}

} // namespace corvale
