// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// Link speeds as the drivers report them through ethtool, asked on a socket of the caller's network
// namespace: the same value /sys/class/net/NAME/speed shows, but for the links of the namespace the
// calling thread is in, where sysfs shows those of the namespace it was mounted from.
class LinkSpeedReader
{
public:
    LinkSpeedReader() = default;
    ~LinkSpeedReader();
    LinkSpeedReader(const LinkSpeedReader&) = delete;
    LinkSpeedReader& operator=(const LinkSpeedReader&) = delete;

    // 0 or the errno of making the socket.
    int Open();

    // Bits per second; 0 when the driver reports no speed or an unknown one, or the link is gone.
    uint64_t BitsPerSecond(const std::string& name);

private:
    int m_fd = -1;
    int m_maskWords = 0; // the kernel's size of a link-mode mask in 32-bit words, once asked
};

} // namespace corvale
