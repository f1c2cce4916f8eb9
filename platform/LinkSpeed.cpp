// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinkSpeed.h"

#include <cerrno>
#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {

namespace {

constexpr uint64_t kBitsPerMegabit = 1000000;

// The mask size is a signed byte in the request; three masks follow the settings.
constexpr int kMaxMaskWords = 127;
constexpr int kMasks = 3;

// The settings and room for the masks the kernel writes after them.
struct LinkSettings
{
    alignas(ethtool_link_settings)
        uint8_t bytes[sizeof(ethtool_link_settings) + kMasks * kMaxMaskWords * sizeof(uint32_t)];
};

// Asks for the settings with a mask size of `words`; base receives what the kernel answered.
int Ask(int fd, const std::string& name, int words, ethtool_link_settings& base)
{
    ifreq request{};
    if (name.size() >= sizeof request.ifr_name)
        return ENODEV;
    std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
    LinkSettings settings{};
    base = {};
    base.cmd = ETHTOOL_GLINKSETTINGS;
    base.link_mode_masks_nwords = static_cast<int8_t>(words);
    std::memcpy(settings.bytes, &base, sizeof base);
    request.ifr_data = reinterpret_cast<char*>(settings.bytes);
    if (ioctl(fd, SIOCETHTOOL, &request) != 0)
        return errno;
    std::memcpy(&base, settings.bytes, sizeof base);
    return 0;
}

} // namespace

LinkSpeedReader::~LinkSpeedReader()
{
    if (m_fd >= 0)
        close(m_fd);
}

int LinkSpeedReader::Open()
{
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return m_fd >= 0 ? 0 : errno;
}

uint64_t LinkSpeedReader::BitsPerSecond(const std::string& name)
{
    ethtool_link_settings base;
    if (Ask(m_fd, name, m_maskWords, base) != 0)
        return 0;
    // A request with a mask size the kernel does not use is answered with its own size, negated,
    // and nothing else: the request is made again with it.
    if (base.link_mode_masks_nwords <= 0) {
        const int words = -base.link_mode_masks_nwords;
        if (words <= 0 || words > kMaxMaskWords)
            return 0;
        m_maskWords = words;
        if (Ask(m_fd, name, m_maskWords, base) != 0 || base.link_mode_masks_nwords != m_maskWords)
            return 0;
    }
    if (base.speed == 0 || base.speed == static_cast<uint32_t>(SPEED_UNKNOWN))
        return 0;
    return base.speed * kBitsPerMegabit;
}

} // namespace corvale
