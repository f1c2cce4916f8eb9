// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/SettingsStore.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {

// The remembered host texts of a tool pane, newest first, as its drop-down list shows them.
class HostHistory
{
public:
    static constexpr size_t kNotFound = static_cast<size_t>(-1);
    // Entries stored; the list may hold more while the program runs.
    static constexpr size_t kSavedEntries = 8;

    const std::vector<std::string>& Entries() const { return m_entries; }
    size_t Size() const { return m_entries.size(); }

    // The first entry that begins with text, ignoring ASCII case, searched from the second entry
    // on and ending with the first (as a drop-down list's prefix search from its first entry).
    size_t FindPrefix(const std::string& text) const;
    // The entry found by prefix, else text appended as the last entry: its index.
    size_t FindOrAdd(const std::string& text);
    // A started run's text goes to the top: the entry it prefixes, if any, makes way for it.
    void MoveToTop(const std::string& text);

    // "Recent.0" to "Recent.7" of key: each non-empty text that reads is added with FindOrAdd.
    void Load(Registry& reg, const std::string& key);
    // The first kSavedEntries entries as "Recent.N", each its text's length without a zero.
    void Save(Registry& reg, const std::string& key) const;

private:
    std::vector<std::string> m_entries;
};

} // namespace corvale
