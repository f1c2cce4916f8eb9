// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetnsRoutes.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace corvale::bench {
namespace {

// The values one octet can take, so the prefix part of an address runs from 0 to 255.
constexpr size_t kPrefixesPerBlock = 256;

} // namespace

bool IpBatch(const test::NetnsFixture& ns, const std::vector<std::string>& lines)
{
    // Has to be a writable array, because mkstemp puts the real name over the X characters.
    char path[] = "/tmp/corvale-bench-routes-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // A short write counts as a failure, and ip is then not run on a cut-off batch.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    int status = -1;
    if (written)
        test::NetnsFixture::Run({"ip", "-n", ns.Name(), "-batch", path}, &status);
    unlink(path);
    return status == 0;
}

bool NetnsRoutes::Link()
{
    // Both ends are set up because a veth end has no carrier while its peer is down. With nodad
    // the IPv6 address is usable at once, without waiting for duplicate address detection.
    return IpBatch(m_ns, {"link add a0 type veth peer name b0", "link set a0 up", "link set b0 up",
                          "addr add 10.1.0.1/24 dev a0", "addr add 2001:db8:1::1/64 dev a0 nodad"});
}

bool NetnsRoutes::GrowTo(size_t count)
{
    std::vector<std::string> lines;
    for (; m_count < count; ++m_count) {
        const size_t block = 2 + m_count / kPrefixesPerBlock;
        const size_t prefix = m_count % kPrefixesPerBlock;
        lines.push_back("route add 10." + std::to_string(block) + "." + std::to_string(prefix) +
                        ".0/24 via 10.1.0.2 metric 10");
        char v6[64];
        std::snprintf(v6, sizeof v6, "2001:db8:%zx:%zx::/64", block, prefix);
        lines.push_back(std::string("route add ") + v6 + " via 2001:db8:1::2 metric 10");
    }
    return lines.empty() || IpBatch(m_ns, lines);
}

} // namespace corvale::bench
