#pragma once

#include <cstdint>

namespace corvale {

// The opaque 16 bytes a list row carries for its owner (e.g. the key of the item it shows).
struct RowPayload
{
    uint64_t a = 0, b = 0;
    bool operator==(const RowPayload&) const = default;
};

} // namespace corvale
