// SPDX-License-Identifier: GPL-3.0-or-later
// The settings hive's text: whatever parses, written back and parsed again, gives the same keys and
// values, and every key and value is found again by its name.
#include "FuzzCheck.h"
#include "platform/RegFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RegParseResult parsed = ParseRegFile(text);
    FUZZ_CHECK(parsed.damaged == (parsed.firstBadLine != 0));

    const std::string written = FormatRegFile(parsed.hive);
    const RegParseResult again = ParseRegFile(written);
    FUZZ_CHECK(!again.damaged);
    FUZZ_CHECK(again.hive == parsed.hive);
    FUZZ_CHECK(FormatRegFile(again.hive) == written);

    for (const RegKey& key : parsed.hive.keys) {
        FUZZ_CHECK(parsed.hive.FindKey(key.path) == &key);
        FUZZ_CHECK(parsed.hive.KeyExists(key.path));
        for (const RegValue& value : key.values)
            FUZZ_CHECK(key.FindValue(value.name) == &value);
    }
    return 0;
}
