// SPDX-License-Identifier: GPL-3.0-or-later
// The services file: no more entries than lines, and a name found by protocol text is the one found
// by the protocol's number.
#include "FuzzCheck.h"
#include "platform/ServicesFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ServicesTable table = ServicesTable::Parse(text);
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    FUZZ_CHECK(table.Size() <= lines);

    for (const char* protocol : {"tcp", "udp", "ddp", ""}) {
        const int index = table.ProtocolIndex(protocol);
        for (const uint16_t port : {0, 1, 7, 21, 53, 80, 443, 65535}) {
            const std::string* byText = table.Name(port, protocol);
            FUZZ_CHECK(byText == (index < 0 ? nullptr : table.Name(port, index)));
            FUZZ_CHECK(!byText || !byText->empty());
        }
    }
    return 0;
}
