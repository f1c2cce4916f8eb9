// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/RowColourResolver.h"

#include "TestNames.h"
#include "core/shared/SettingsTable.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// Checks how colours in a settings table are recognised as row text or background, and how a
// resolver turns a row's stored pair into the pair to show. The table reads the registry into the
// fixture's m_values through pointers but keeps the values it was built with as defaults.
// StoredColours hands the resolver both the live pointer and the default, and a live value that
// differs from its default counts as the user's choice. Tests therefore change m_values directly
// and see the next Resolve react, without calling SetColours again.
constexpr ListPalette kDark{RGB(42, 42, 42), RGB(255, 255, 255)};
constexpr const char* kKey = "Software\\Brimwell\\Corvale\\Test\\";

struct RoleCase
{
    const char* name;
    std::optional<ColourRole> role;
};

class ColourRoleTest : public ::testing::TestWithParam<RoleCase>
{
};

TEST_P(ColourRoleTest, ComesFromTheValueName)
{
    EXPECT_EQ(ColourRoleOf(GetParam().name), GetParam().role);
}

// A role needs the "Color." prefix, a name, a space or dot, and then "text" or "back" at the very
// end. "Color.text" has no name between prefix and role, and "Color.TCPback" has no separator, so
// both give nullopt.
INSTANTIATE_TEST_SUITE_P(Names, ColourRoleTest,
                         ::testing::Values(RoleCase{"Color.TCP text", ColourRole::Text},
                                           RoleCase{"Color.Removed back", ColourRole::Back},
                                           RoleCase{"Color.UDP.text", ColourRole::Text},
                                           RoleCase{"Color.ICMP.back", ColourRole::Back},
                                           RoleCase{"Color.text", std::nullopt},
                                           RoleCase{"Color.TCP textual", std::nullopt},
                                           RoleCase{"Color.TCPback", std::nullopt},
                                           RoleCase{"General.TCP text", std::nullopt},
                                           RoleCase{"ListCtrl.Column width", std::nullopt}),
                         [](const auto& info) { return test::TestNameOf(info.param.name); });

// A view's section in small: two colours, a flag and the widths.
struct Section
{
    COLORREF text = 0x702020;
    COLORREF back = 0xE1EDCB;
    bool flag = true;
    std::vector<int32_t> widths = {60, 110};
};

class RowColourResolverTest : public ::testing::Test
{
protected:
    // Must stay declared before m_table: members are initialised in this order, and the table
    // takes its defaults from these values while it is being built.
    Section m_values;
    SettingsTable m_table{kKey,
                          {{"Color.UDP text", REG_BINARY, &m_values.text},
                           {"Color.New back", REG_BINARY, &m_values.back},
                           {"General.UDP", REG_BINARY, &m_values.flag},
                           {kColumnWidthValue, REG_BINARY, &m_values.widths}}};
};

TEST_F(RowColourResolverTest, TheTableKeepsTheValuesItWasMadeWithAsDefaults)
{
    test::TempDir dir;
    Registry reg(dir.Path() / "registry.reg");
    const uint32_t red = 0x0000FF;
    const int32_t widths[] = {70, 90};
    ASSERT_EQ(reg.SetValue(kKey, "Color.UDP text", REG_BINARY, &red, sizeof red), 0);
    ASSERT_EQ(reg.SetValue(kKey, kColumnWidthValue, REG_BINARY, widths, sizeof widths), 0);
    // Overwrites the live values through the pointers; the checks below show that the defaults
    // stay behind.
    m_table.Read(reg);
    ASSERT_EQ(m_values.text, red);
    ASSERT_EQ(m_values.widths, (std::vector<int32_t>{70, 90}));

    // The index is the entry's position in the list given to the table, so 0 is "Color.UDP text".
    EXPECT_EQ(std::get<uint32_t>(m_table.DefaultOf(0)), 0x702020u);
    EXPECT_EQ(m_table.DefaultWidths(), (std::vector<int32_t>{60, 110}));
    const std::vector<StoredColour> colours = StoredColours(m_table);
    ASSERT_EQ(colours.size(), 2u) << "the flag and the widths are no row colours";
    EXPECT_EQ(colours[0].role, ColourRole::Text);
    // The address of the live field, not of a copy: this is what lets a resolver notice later
    // changes.
    EXPECT_EQ(colours[0].value, &m_values.text);
    EXPECT_EQ(colours[0].defaultValue, 0x702020u);
    EXPECT_EQ(colours[1].role, ColourRole::Back);
    EXPECT_EQ(colours[1].defaultValue, 0xE1EDCBu);

    // A table without a width entry gives an empty list rather than failing.
    const SettingsTable noWidths(kKey, {{"General.UDP", REG_BINARY, &m_values.flag}});
    EXPECT_TRUE(noWidths.DefaultWidths().empty());
}

TEST_F(RowColourResolverTest, FollowsTheLiveValuesAndThePalette)
{
    RowColourResolver resolver;
    resolver.SetColours(StoredColours(m_table));
    const ItemColors row{m_values.text, m_values.back};
    // Nothing has set a palette on the resolver yet, so it starts out with the reference one.
    EXPECT_EQ(resolver.Resolve(row), row) << "the reference palette shows the stored defaults";

    resolver.SetPalette(kDark);
    const ItemColors dark = resolver.Resolve(row);
    EXPECT_EQ(dark, ResolveRowColours(row, {}, kDark));
    EXPECT_NE(dark.back, row.back);

    // The user picks a text colour: rows that carry it keep it, their default background follows.
    m_values.text = 0x00FF00;
    // The live text 0x00FF00 now differs from its default 0x702020 and equals this row's text, so
    // it is kept, while the background still matches its default and follows the palette.
    const ItemColors chosen = resolver.Resolve({0x00FF00, row.back});
    EXPECT_EQ(chosen.text, 0x00FF00u);
    EXPECT_TRUE(resolver.IsChosen(ColourRole::Text, 0x00FF00));
    EXPECT_FALSE(resolver.IsChosen(ColourRole::Back, 0x00FF00)) << "a choice counts for its own role";
    EXPECT_GE(ContrastRatio(chosen.text, chosen.back), kReadableContrast);

    // Back at its default, the value follows the palette again.
    m_values.text = 0x702020;
    EXPECT_EQ(resolver.Resolve(row), dark);
    // No stored colour holds 0x00FF00 any more, so the same value no longer counts as chosen.
    EXPECT_FALSE(resolver.IsChosen(ColourRole::Text, 0x00FF00));

    resolver.SetPalette(kReferencePalette);
    EXPECT_EQ(resolver.Resolve(row), row);
}

TEST_F(RowColourResolverTest, AUsersValueIsKeptWhereverARowShowsIt)
{
    RowColourResolver resolver;
    resolver.SetColours(StoredColours(m_table));
    resolver.SetPalette(kDark);
    // Fixed colours that no stored value holds (failure rows, tool rows) follow the palette.
    const ItemColors fixed{0x000000, 0xA0A0E0};
    EXPECT_EQ(resolver.Resolve(fixed), ResolveRowColours(fixed, {}, kDark));
    // The user's background is a value another row also carries: both keep it as chosen.
    m_values.back = 0xA0A0E0;
    // Choices are matched by role and value, not by row. The live background 0xA0A0E0 differs from
    // its default 0xE1EDCB, so this fixed row keeps it too, and its black text is the part that
    // must adapt.
    EXPECT_EQ(resolver.Resolve(fixed).back, 0xA0A0E0u);
    EXPECT_GE(ContrastRatio(resolver.Resolve(fixed).text, 0xA0A0E0), kReadableContrast);
}

} // namespace
} // namespace corvale
