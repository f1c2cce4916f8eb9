// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// The name of the interface with this index in the calling thread's network namespace ("eth0"),
// or the index in decimal when no interface has it (gone since the table was read).
std::string InterfaceName(uint32_t index);

// The index of the interface of that name, or of that index in decimal; 0 when there is none.
uint32_t InterfaceIndex(const std::string& name);

} // namespace corvale
