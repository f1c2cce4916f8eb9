// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/HostHistory.h"

#include <algorithm>

namespace corvale {
namespace {

constexpr const char* kRecentPrefix = "Recent.";
// The buffer the history values are read with; a longer text is not read.
constexpr uint32_t kRecentBufferSize = 256;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool BeginsWith(const std::string& entry, const std::string& text)
{
    return entry.size() >= text.size() && std::equal(text.begin(), text.end(), entry.begin(),
                                                     [](char a, char b) { return Lower(a) == Lower(b); });
}

std::string RecentName(size_t n)
{
    return kRecentPrefix + std::to_string(n);
}

} // namespace

size_t HostHistory::FindPrefix(const std::string& text) const
{
    const size_t count = m_entries.size();
    for (size_t step = 1; step <= count; ++step) {
        const size_t i = step % count;
        if (BeginsWith(m_entries[i], text))
            return i;
    }
    return kNotFound;
}

size_t HostHistory::FindOrAdd(const std::string& text)
{
    if (const size_t found = FindPrefix(text); found != kNotFound)
        return found;
    m_entries.push_back(text);
    return m_entries.size() - 1;
}

void HostHistory::MoveToTop(const std::string& text)
{
    if (const size_t found = FindPrefix(text); found != kNotFound)
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(found));
    m_entries.insert(m_entries.begin(), text);
}

void HostHistory::Load(Registry& reg, const std::string& key)
{
    for (size_t n = 0; n < kSavedEntries; ++n) {
        char buffer[kRecentBufferSize];
        uint32_t type = 0;
        uint32_t size = sizeof buffer;
        if (reg.QueryValue(key, RecentName(n), &type, buffer, &size) != 0 || size == 0)
            continue;
        // A stored zero ends the text, as the list would cut it.
        const std::string text(buffer, std::find(buffer, buffer + size, '\0'));
        if (!text.empty())
            FindOrAdd(text);
    }
}

void HostHistory::Save(Registry& reg, const std::string& key) const
{
    const size_t count = std::min(m_entries.size(), kSavedEntries);
    for (size_t n = 0; n < count; ++n)
        reg.SetValue(key, RecentName(n), REG_SZ, m_entries[n].data(),
                     static_cast<uint32_t>(m_entries[n].size()));
}

} // namespace corvale
