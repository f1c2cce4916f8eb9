// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/manage/ManageFields.h"
#include "platform/IpHelper.h"

#include <cstdint>
#include <vector>

namespace corvale {

// One address of an interface, either family, as the managers find an interface by its address.
// An IPv4 address keeps its bytes in network order, so that prefixes count the same for both.
struct InterfaceAddress
{
    IpAddress addr;
    uint32_t index = 0;
    uint32_t prefix = 0;
};

// The address table of the family, sorted, as the managers' look-ups read it: 0 or the read's
// error (rows empty).
int ReadInterfaceAddresses(IpHelper& ip, IpFamily family, std::vector<InterfaceAddress>& rows);
// The first row with that address; null when none.
const InterfaceAddress* FindInterfaceAddress(const std::vector<InterfaceAddress>& rows,
                                             const IpAddress& addr);
// The interface through which the system would send to the address, as its route look-up finds
// it; 0 or the look-up's reason.
int BestInterface(IpHelper& ip, const IpAddress& dest, uint32_t& index);
// The texts of both address tables for an interface drop-down list, IPv4 first; a failing read
// adds nothing.
void AddInterfaceTexts(IpHelper& ip, UniqueTexts& list);

// The prefix length of a contiguous IPv4 mask (network order); false for any other mask.
bool MaskPrefix4(uint32_t mask, uint32_t& prefix);
// The number of leading ones of the mask, as the kernel's masks are.
uint32_t LeadingOnes4(uint32_t mask);

} // namespace corvale
