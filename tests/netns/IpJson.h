// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::test {

// A value of the JSON that `ip -j` prints: enough of JSON to read iproute2's output, numbers kept
// as their text so that 64-bit counters stay exact.
struct Json
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // a string's value or a number's digits
    std::vector<Json> items;
    std::vector<std::string> names; // an object's member names, beside their values
    std::vector<Json> values;

    // A member's value, or a null value when there is none (or this is no object).
    const Json& operator[](std::string_view name) const;
    bool Has(std::string_view name) const;
    // A whole number's value, or fallback when this is none.
    uint64_t Number(uint64_t fallback = 0) const;
    // Whether this is an array holding the string.
    bool Contains(std::string_view value) const;
};

// Reads one JSON document; false when the text is not one.
bool ParseJson(std::string_view text, Json& out);

} // namespace corvale::test
