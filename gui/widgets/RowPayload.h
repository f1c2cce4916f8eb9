// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvale {

// The opaque bytes a list row carries for its owner (e.g. the key of the item it shows). Wide
// enough for a connection key with two IPv6 addresses; every row pays for it, so it stays a few words.
struct RowPayload
{
    static constexpr size_t kWords = 6;
    std::array<uint64_t, kWords> words{};
    bool operator==(const RowPayload&) const = default;
};

} // namespace corvale
