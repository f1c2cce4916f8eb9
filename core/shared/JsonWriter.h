// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Appends text to out as a JSON string, quotes included. Quotes, backslashes and control characters
// are escaped; bytes that are not UTF-8 (a stray byte, an overlong form, a surrogate, a code point
// past U+10FFFF) each become U+FFFD, so that names from anybody's DNS or /proc come out valid.
void AppendJsonString(std::string& out, std::string_view text);

// A JSON document built in one string, compact, without a line end. The caller pairs the Begin and
// End calls and names each member of an object with Key before its value; the commas are the
// writer's.
class JsonWriter
{
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Number(uint64_t value);
    JsonWriter& Number(int32_t value) { return Number(int64_t(value)); }
    JsonWriter& Number(uint32_t value) { return Number(uint64_t(value)); }
    JsonWriter& Null();
    JsonWriter& Bool(bool value);
    // The number, or null when there is none.
    template <class T> JsonWriter& Number(const std::optional<T>& value)
    {
        return value ? Number(*value) : Null();
    }

    const std::string& Text() const { return m_text; }

private:
    void BeforeValue();

    std::string m_text;
    std::vector<bool> m_first; // per open object or array: no member yet
    bool m_afterKey = false;
};

} // namespace corvale
