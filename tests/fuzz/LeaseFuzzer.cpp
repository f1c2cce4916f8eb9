// SPDX-License-Identifier: GPL-3.0-or-later
// The DHCP clients' lease files: no more leases than blocks, a lease never obtained after it
// expires, and a lease read from a reply or a KEY=VALUE file always has its address and file time.
#include "FuzzCheck.h"
#include "platform/DhcpLeases.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using namespace corvale;

namespace {

constexpr int64_t kWritten = 1797633600;

void CheckTimes(const DhcpLease& lease)
{
    FUZZ_CHECK(lease.obtained >= 0 && lease.expires >= 0);
    FUZZ_CHECK(lease.expires == 0 || lease.obtained <= lease.expires);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto leases = ParseDhclientLeases(text);
    FUZZ_CHECK(leases.size() <= size_t(std::count(text.begin(), text.end(), '{')));
    for (const NamedDhcpLease& named : leases)
        CheckTimes(named.lease);

    DhcpLease lease;
    if (ParseDhcpcdLease(std::span(data, size), kWritten, lease)) {
        FUZZ_CHECK(lease.address != 0 && lease.obtained == kWritten);
        CheckTimes(lease);
    }
    if (ParseKeyValueLease(text, kWritten, lease)) {
        FUZZ_CHECK(lease.address != 0 && lease.obtained == kWritten);
        CheckTimes(lease);
    }
    return 0;
}
