// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/RowColourResolver.h"

#include "core/shared/SettingsTable.h"

#include <algorithm>
#include <variant>

namespace corvale {

namespace {

// Collects the row colours of a settings table and maps a stored colour pair to the pair a list
// shows. ColourRoleOf picks the entries by name, StoredColours joins the address of each live
// value with its default, and the resolver compares the two to learn which values were chosen.
// Resolve and IsChosen call Refresh first, so an edited settings variable is noticed without any
// notification.
constexpr std::string_view kColourPrefix = "Color.";
constexpr std::string_view kTextSuffix = "text";
constexpr std::string_view kBackSuffix = "back";
// A view shows a handful of pairs; a bound keeps a stream of odd ones from growing the cache.
constexpr size_t kCacheLimit = 256;

bool Contains(const std::vector<COLORREF>& values, COLORREF value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

std::optional<ColourRole> ColourRoleOf(std::string_view valueName)
{
    if (!valueName.starts_with(kColourPrefix))
        return std::nullopt;
    // The names end in " text", ".text", " back" or ".back".
    const std::string_view rest = valueName.substr(kColourPrefix.size());
    const auto separated = [&](std::string_view suffix) {
        // The size test makes sure a character stands before the suffix. "Color.text" leaves just
        // "text" and gives no role; "Color.UDP.back" leaves "UDP.back", with the '.' at index 3.
        return rest.size() > suffix.size() && rest.ends_with(suffix) &&
               (rest[rest.size() - suffix.size() - 1] == ' ' || rest[rest.size() - suffix.size() - 1] == '.');
    };
    if (separated(kTextSuffix))
        return ColourRole::Text;
    if (separated(kBackSuffix))
        return ColourRole::Back;
    return std::nullopt;
}

std::vector<StoredColour> StoredColours(const SettingsTable& table)
{
    std::vector<StoredColour> colours;
    const auto entries = table.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::optional<ColourRole> role = ColourRoleOf(entries[i].name);
        // The pointer kept here leads to the live settings variable, so it is valid just as long
        // as that variable.
        const auto* value = std::get_if<uint32_t*>(&entries[i].value);
        const auto* initial = std::get_if<uint32_t>(&table.DefaultOf(i));
        if (role && value != nullptr && initial != nullptr)
            colours.push_back({*role, *value, *initial});
    }
    return colours;
}

void RowColourResolver::SetPalette(const ListPalette& palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    m_cache.clear();
}

void RowColourResolver::SetColours(std::vector<StoredColour> colours)
{
    m_colours = std::move(colours);
    m_seen.clear();
    Refresh();
}

void RowColourResolver::Refresh()
{
    bool same = m_seen.size() == m_colours.size();
    for (size_t i = 0; same && i < m_colours.size(); ++i)
        same = *m_colours[i].value == m_seen[i];
    if (same)
        return;
    m_seen.clear();
    m_chosenText.clear();
    m_chosenBack.clear();
    for (const StoredColour& colour : m_colours) {
        m_seen.push_back(*colour.value);
        // A colour set back to its default drops out of the lists here and follows the palette
        // again.
        if (*colour.value != colour.defaultValue)
            (colour.role == ColourRole::Text ? m_chosenText : m_chosenBack).push_back(*colour.value);
    }
    // Cached pairs were resolved with the old choice, so they go with it.
    m_cache.clear();
}

bool RowColourResolver::IsChosen(ColourRole role, COLORREF value)
{
    Refresh();
    return Contains(role == ColourRole::Text ? m_chosenText : m_chosenBack, value);
}

ItemColors RowColourResolver::Resolve(ItemColors stored)
{
    Refresh();
    // Text fills the upper 32 bits and back the lower, so the pair (1, 2) gives 0x100000002 and
    // differs from (2, 1).
    const uint64_t key = (uint64_t(stored.text) << 32) | stored.back;
    if (const auto found = m_cache.find(key); found != m_cache.end())
        return found->second;
    const RowColourChoice chosen{Contains(m_chosenText, stored.text), Contains(m_chosenBack, stored.back)};
    const ItemColors shown = ResolveRowColours(stored, chosen, m_palette);
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.emplace(key, shown);
    return shown;
}

} // namespace corvale
