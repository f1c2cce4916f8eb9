// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/TextCatalogs.h"
#include "core/sys/SysTypes.h"
#include "platform/SystemTables.h"

#include <string>
#include <vector>

namespace corvale {

// Appends the rows of one section, each in the colours set last.
class SysRowWriter
{
public:
    explicit SysRowWriter(SysRows& rows) : m_rows(rows) {}

    void SetColors(ItemColors colors) { m_colors = colors; }
    void Add(SysText label, std::string value, int number = SysRow::kNoNumber);
    // A failure row: the label and value in the error colours, no number.
    void AddFailure(SysText label, std::string value);
    // An "    IP Address" and a "    Subnet Mask" row, "N/A" for an empty text.
    void AddAddressPair(const IpAddrString& entry, int number);

    // The entries of an address list. An empty list has one empty entry, as a list whose first
    // entry is part of its record does.
    static const std::vector<IpAddrString>& EntriesOf(const std::vector<IpAddrString>& list);

private:
    SysRows& m_rows;
    ItemColors m_colors;
};

} // namespace corvale
