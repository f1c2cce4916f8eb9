// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvale {

// The settings hive in memory. Key paths are full ("HKEY_CURRENT_USER\\Software"); key paths and
// value names compare without regard to ASCII case, and keep the spelling they were first given.
struct RegValue
{
    std::string name; // empty: the key's default value, "@" in the file
    uint32_t type = 0;
    std::vector<uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// Look-ups by name go through indexes that the members keep; the vectors may also be appended to
// directly (the indexes take new entries in at the next look-up), but any other change goes through
// the members. Look-ups update the indexes: a hive is not to be read from two threads at once.
struct RegKey
{
    std::string path;
    std::vector<RegValue> values; // in file order

    RegValue* FindValue(std::string_view name);
    const RegValue* FindValue(std::string_view name) const;
    // Adds the value at the end or replaces the one of that name; true when anything changed.
    bool SetValue(std::string_view name, uint32_t type, const std::vector<uint8_t>& data);
    // True when there was such a value.
    bool EraseValue(std::string_view name);
    bool operator==(const RegKey& other) const { return path == other.path && values == other.values; }

private:
    // Folded name -> position in values, for values[0, m_indexed).
    mutable std::unordered_map<std::string, size_t> m_index;
    mutable size_t m_indexed = 0;
};

struct RegHive
{
    std::vector<RegKey> keys; // in file order

    RegKey* FindKey(std::string_view path);
    const RegKey* FindKey(std::string_view path) const;
    // True for a key of its own and for a key that only its subkeys imply.
    bool KeyExists(std::string_view path) const;
    // Adds the key and its missing parents (below the top-level root), each after its parent's
    // subtree. *created tells whether anything was added.
    RegKey& CreateKey(std::string_view path, bool* created = nullptr);
    bool operator==(const RegHive& other) const { return keys == other.keys; }

private:
    void Index() const;
    void IndexKey(size_t position) const;
    void Unindex() const;

    // Folded path -> position in keys, and the folded paths of every key and its ancestors, for
    // keys[0, m_indexed).
    mutable std::unordered_map<std::string, size_t> m_index;
    mutable std::unordered_set<std::string> m_implied;
    mutable size_t m_indexed = 0;
};

struct RegParseResult
{
    RegHive hive;
    // Some of the text does not follow the format; hive holds everything around it that did.
    bool damaged = false;
    size_t firstBadLine = 0; // 1-based; 0 when not damaged
};

bool EqualsNoCase(std::string_view a, std::string_view b);

// Whether a key path or value name can stand in the file (no line breaks, no NUL).
bool IsStorableName(std::string_view name);

// REGEDIT4 text: CR LF or LF lines, ';' comments, "@" default values, "[-key]" and "name"=- deletions,
// values continued over lines with a trailing backslash. Never fails; damage is reported.
RegParseResult ParseRegFile(std::string_view text);

// REGEDIT4 text as regedit writes it: CR LF lines, a blank line after each key, hex data wrapped at
// 80 columns. Texts that cannot be quoted (line breaks, NUL) are written as hex(1).
std::string FormatRegFile(const RegHive& hive);

} // namespace corvale
