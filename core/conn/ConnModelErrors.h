// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvale {

// The internal-error texts that the connections view shows in a message box.
std::string RemoveProtocolErrorText(bool udp, int64_t nBeg, int64_t nEnd, int64_t nVis, uint32_t udpOffset,
                                    size_t itemCount);
std::string SetItemColorErrorText(int listIndex, int rowCount);

// Close Connection's answer for one connection: closed (0) or already gone (ENOENT) is no failure.
bool IsCloseRefusal(int error);
// The status-bar text for a refusal of Close Connection; empty when there was none.
std::string CloseRefusalText(int error);

} // namespace corvale
