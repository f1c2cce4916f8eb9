// SPDX-License-Identifier: GPL-3.0-or-later
// resolv.conf and hosts texts: every name server read is an address text that reads back as itself,
// and a canonical host name is one of the text's words.
#include "FuzzCheck.h"
#include "platform/NetworkParams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ResolverConfig config = ParseResolvConf(text);
    for (const std::string& server : config.nameservers) {
        FUZZ_CHECK(!server.empty());
        const ResolverConfig again = ParseResolvConf("nameserver " + server + "\n");
        FUZZ_CHECK(again.nameservers.size() == 1 && again.nameservers[0] == server);
    }
    FUZZ_CHECK(config.domain.find_first_of(" \t\n") == std::string::npos);

    const std::string canonical = CanonicalHostName(text, "box");
    FUZZ_CHECK(canonical.empty() || text.find(canonical) != std::string_view::npos);
    return 0;
}
