// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/IpJson.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvale::test {

namespace {

// Reads the JSON text that ip prints in one forward pass and answers lookups on the result.
// ParseJson empties the caller's value and hands it to a Reader, whose Value calls itself for
// members and items while m_pos moves on through the text. A false from a nested step ends the
// whole reading, and the output may then be part filled. Lookups on Json do not fail: a missing
// member gives a null value, an unfit number the fallback.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // Nothing but whitespace may follow the value: "[] x" stops at position 3 of 4 and is refused.
    bool Document(Json& out)
    {
        if (!Value(out))
            return false;
        Space();
        return m_pos == m_text.size();
    }

private:
    void Space()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    bool Take(char c)
    {
        Space();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Skips no whitespace itself and checks no word end: "trueish" matches "true", and the "ish"
    // left over makes a later check fail.
    bool Word(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // iproute2 escapes quotes, backslashes and control characters; \u escapes of non-ASCII text are
    // kept as they stand, which names of links never need.
    bool String(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                out += "\\u";
                break;
            default:
                out += e;
            }
        }
        return false;
    }

    bool Value(Json& out)
    {
        Space();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '{') {
            out.kind = Json::Kind::Object;
            ++m_pos;
            if (Take('}'))
                return true;
            do {
                std::string name;
                Json value;
                if (!String(name) || !Take(':') || !Value(value))
                    return false;
                // Both are added only once the value was read, so names[i] and values[i] stay a
                // pair.
                out.names.push_back(std::move(name));
                out.values.push_back(std::move(value));
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            out.kind = Json::Kind::Array;
            ++m_pos;
            if (Take(']'))
                return true;
            do {
                Json value;
                if (!Value(value))
                    return false;
                out.items.push_back(std::move(value));
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            out.kind = Json::Kind::String;
            return String(out.text);
        }
        if (Word("true") || Word("false")) {
            out.kind = Json::Kind::Bool;
            // c was read before Word moved m_pos, so it still tells true from false.
            out.boolean = c == 't';
            return true;
        }
        // out is left as it came, which is null only because callers pass a fresh Json.
        if (Word("null"))
            return true;
        const size_t start = m_pos;
        // Collects the characters without checking their order; Json::Number judges the text
        // later.
        while (m_pos < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) ||
                std::string_view("+-.eE").find(m_text[m_pos]) != std::string_view::npos))
            ++m_pos;
        if (m_pos == start)
            return false;
        out.kind = Json::Kind::Number;
        out.text = std::string(m_text.substr(start, m_pos - start));
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

// A miss gives a reference to one shared null value, so chains like link["stats64"]["rx"] need no
// checks. Of duplicate names the first wins.
const Json& Json::operator[](std::string_view name) const
{
    static const Json none;
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? none : values[static_cast<size_t>(found - names.begin())];
}

bool Json::Has(std::string_view name) const
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// from_chars must use up the whole text: "1.5" stops at the point, "-1" has no valid start and
// 18446744073709551616 overflows, so these give fallback.
uint64_t Json::Number(uint64_t fallback) const
{
    uint64_t value = 0;
    if (kind != Kind::Number)
        return fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Compares whole strings, so an array holding only "LOWER_UP" does not contain "UP".
bool Json::Contains(std::string_view value) const
{
    for (const Json& item : items) {
        if (item.kind == Kind::String && item.text == value)
            return true;
    }
    return false;
}

bool ParseJson(std::string_view text, Json& out)
{
    out = Json();
    return Reader(text).Document(out);
}

} // namespace corvale::test
