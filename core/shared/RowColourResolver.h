// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/shared/ItemColors.h"
#include "core/shared/PaletteColours.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvale {

class SettingsTable;

enum class ColourRole
{
    Text,
    Back,
};

// One stored row colour of a view: where its live value is held and the default it was made with.
struct StoredColour
{
    ColourRole role;
    const COLORREF* value;
    COLORREF defaultValue;
};

// The role that a stored value's name gives ("Color.TCP text", "Color.UDP.back"); none for a value
// that is no row colour.
std::optional<ColourRole> ColourRoleOf(std::string_view valueName);
// The row colours among a table's values, each with the value the table was made with as its default.
std::vector<StoredColour> StoredColours(const SettingsTable& table);

// Turns the colours that rows store into the colours a list shows under a palette (ResolveRowColours).
// A row's colour counts as the user's when a stored colour of its role holds that value and differs
// from its default; every other value (defaults, and the fixed colours a view keeps) follows the
// palette. The stored colours are watched, not copied: a change of one takes effect at the next call.
class RowColourResolver
{
public:
    void SetPalette(const ListPalette& palette);
    const ListPalette& Palette() const { return m_palette; }
    // The live values must outlive the resolver's use.
    void SetColours(std::vector<StoredColour> colours);

    ItemColors Resolve(ItemColors stored);
    // Whether the user chose that value for a colour of that role.
    bool IsChosen(ColourRole role, COLORREF value);

private:
    void Refresh();

    ListPalette m_palette;
    std::vector<StoredColour> m_colours;
    std::vector<COLORREF> m_seen; // the live values the chosen lists were made from
    std::vector<COLORREF> m_chosenText;
    std::vector<COLORREF> m_chosenBack;
    std::unordered_map<uint64_t, ItemColors> m_cache; // by stored pair, for this palette and choice
};

} // namespace corvale
