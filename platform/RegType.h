// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace corvale {

// Value types, numbered as the REGEDIT4 format knows them.
enum RegType : uint32_t
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

} // namespace corvale
